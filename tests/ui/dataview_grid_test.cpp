// The grid: the asset list and the category grid drawn from the engine's
// buffer, with their masks, zebra rows, selection, clicks, keys and edits
// going back to the control as the runtime's events.
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableView>

#include "host/services/w_dw_set.h"
#include "runtime/dataview/datawindow.h"
#include "ui/units.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

class w_list : public rt::Window {
 public:
  explicit w_list(const char* data_object) {
    set_class_name("w_list");
    Width = 4000;
    Height = 1600;
    dw_1 = add_control<rt::DataWindow>("dw_1");
    dw_1->Move(20, 20);
    dw_1->Resize(3900, 1500);
    dw_1->DataObject = data_object;
    cb_1 = add_control<rt::CommandButton>("cb_1");
    cb_1->Text = "删除";
    cb_1->Move(20, 1530);
    cb_1->Resize(400, 60);
    cb_1->on("clicked", [this] { log.push_back("cb_1 clicked"); });
    for (const char* e : {"clicked", "rowfocuschanged", "itemchanged", "ue_key"})
      dw_1->on(e, [this, e](const rt::EventArgs& a) {
        log.push_back(e + ui_test::join(a));
        return 0;
      });
  }
  rt::DataWindow* dw_1;
  rt::CommandButton* cb_1;
  Log log;
};

class GridTest : public ui_test::UiTest {
 protected:
  // Makes a window the active one, so the focus moves as the user sees it:
  // false when it did not become active.
  static bool activate(QWidget* top) {
    top->activateWindow();
    return QTest::qWaitForWindowActive(top);
  }
  QTableView* grid_of(rt::Window& w) {
    return find<QTableView>(qt_ui_.renderer().window_widget(w), "dw_1_grid");
  }
  void add_asset(const char* id, const char* name, const char* price) {
    ASSERT_EQ(sqlca_.Execute("insert into Product_fixed (p_id, p_name, p_price, p_stop) values (?, ?, ?, ?)",
                             {rt::Value(id), rt::Value(name), rt::Value(rt::Decimal::parse(price).value()),
                              rt::Value("否")}),
              0);
  }
};

TEST_F(GridTest, AssetListShowsHeadersMasksAndZebraRowsFromTheBuffer) {
  add_asset("A-1", "台式电脑", "1234.5");
  add_asset("A-2", "打印机", "80");
  add_asset("A-3", "投影仪", "0.126");
  auto* w = rt::Open<w_list>("d_product_fixed");
  ASSERT_NE(w, nullptr);
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->set_attribute("p_price", "editmask.mask", "###,##0.00"), "");
  ASSERT_EQ(w->dw_1->Retrieve(), 3);

  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  QAbstractItemModel* m = grid->model();
  ASSERT_EQ(m->rowCount(), 3);

  // Columns in the order of their x position: the row number, the number,
  // the name ... with the header band's texts over them.
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("资产编号"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("资产名称"));
  EXPECT_EQ(grid->columnWidth(1), ui::px_x(439));

  int price = -1;
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("单价")) price = c;
  ASSERT_GE(price, 0);
  struct Case {
    int row;
    const char* text;
    QColor background;
  };
  const Case cases[] = {
      {0, "1,234.50", QColor(255, 255, 255)},
      {1, "80.00", QColor(245, 251, 254)},
      {2, "0.13", QColor(255, 255, 255)},  // half away from zero
  };
  for (const auto& c : cases) {
    const QModelIndex idx = m->index(c.row, price);
    EXPECT_EQ(idx.data(Qt::DisplayRole).toString(), QString::fromUtf8(c.text)) << c.row;
    EXPECT_EQ(idx.data(Qt::BackgroundRole).value<QBrush>().color(), c.background) << c.row;
  }
  // The computed row number and the check box column.
  EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("3"));

  // A selected row shows as highlighted; clearing it restores the zebra.
  w->dw_1->SelectRow(2, true);
  EXPECT_EQ(m->index(1, price).data(Qt::BackgroundRole).value<QBrush>().color(),
            QApplication::palette().color(QPalette::Highlight));
  w->dw_1->SelectRow(0, false);
  EXPECT_EQ(m->index(1, price).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(245, 251, 254));

  // The engine's own changes show without a copy: a new value, a deleted row.
  w->dw_1->SetItem(3, "p_price", rt::Value(rt::Decimal::parse("7").value()));
  EXPECT_EQ(m->index(2, price).data().toString(), QStringLiteral("7.00"));
  w->dw_1->DeleteRow(1);
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("A-2"));
  EXPECT_EQ(m->index(0, price).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 255));
}

// A register of a hundred thousand assets numbers its rows to 100000: the
// row-number column shows six digits whole, not cut short with "…".
TEST_F(GridTest, AssetListShowsSixDigitRowNumbersWhole) {
  add_asset("A-1", "台式电脑", "1");
  auto* w = rt::Open<w_list>("d_product_fixed");
  ASSERT_NE(w, nullptr);
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->Retrieve(), 1);
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  const QModelIndex number = grid->model()->index(0, 0);
  ASSERT_EQ(number.data().toString(), QStringLiteral("1"));
  const QVariant font = number.data(Qt::FontRole);
  const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
  // What a cell keeps free on each side of its text.
  const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  EXPECT_GE(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("100000")) + margins);
}

TEST_F(GridTest, ClicksAndArrowKeysReachTheControlAsItsEvents) {
  add_asset("A-1", "台式电脑", "1");
  add_asset("A-2", "打印机", "2");
  add_asset("A-3", "投影仪", "3");
  auto* w = rt::Open<w_list>("d_product_fixed");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->Retrieve(), 3);
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  w->log.clear();

  // A click on the name of row 2.
  const QRect cell = grid->visualRect(grid->model()->index(1, 2));
  click(grid->viewport(), cell.center());
  ASSERT_GE(w->log.size(), 2u);
  EXPECT_EQ(w->log[0].rfind("clicked", 0), 0u);
  EXPECT_NE(w->log[0].find(" 2 p_name"), std::string::npos) << w->log[0];
  EXPECT_EQ(w->log[1], "rowfocuschanged 2");
  EXPECT_EQ(w->dw_1->GetRow(), 2);

  // Below the last row: row 0, no object.
  w->log.clear();
  click(grid->viewport(), QPoint(5, grid->viewport()->height() - 2));
  ASSERT_FALSE(w->log.empty());
  EXPECT_NE(w->log[0].find(" 0 "), std::string::npos) << w->log[0];

  // The arrow key: the key event with the runtime's code, then the row moves.
  w->log.clear();
  QTest::keyClick(grid, Qt::Key_Down);
  ASSERT_EQ(w->log.size(), 2u);
  EXPECT_EQ(w->log[0], "ue_key 40 0");
  EXPECT_EQ(w->log[1], "rowfocuschanged 3");
  QTest::keyClick(grid, Qt::Key_Down);  // at the last row: only the key
  EXPECT_EQ(w->log.back(), "ue_key 40 0");
  EXPECT_EQ(w->dw_1->GetRow(), 3);
}

TEST_F(GridTest, AKeyScriptThatPlacesTheCurrentRowHasAnsweredTheArrowKey) {
  add_asset("A-1", "台式电脑", "1");
  add_asset("A-2", "打印机", "2");
  add_asset("A-3", "投影仪", "3");
  auto* w = rt::Open<w_list>("d_product_fixed");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->Retrieve(), 3);
  // The script keeps a row of its own and places the current row on it.
  long own_row = 1;
  w->dw_1->on("ue_key", [&](const rt::EventArgs& a) {
    if (a.long_at(0) == 40 && own_row < 3) w->dw_1->ScrollToRow(++own_row);
  });
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(w->dw_1->GetRow(), 1);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(w->dw_1->GetRow(), 2) << "not moved on past the script's row";
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(w->dw_1->GetRow(), 3);
}

TEST_F(GridTest, TypingIntoTheCategoryGridWritesThroughItemChanged) {
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('所有类别', 'TOP', 1)"), 0);
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('电脑', '所有类别', 2)"), 0);
  auto* w = rt::Open<w_list>("d_product_sort_fixed");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->Retrieve(), 2);
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  QAbstractItemModel* m = grid->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("类别名称"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("排序码"));
  // Only the order code takes typing (tab order 0 elsewhere).
  EXPECT_FALSE(m->flags(m->index(1, 0)) & Qt::ItemIsEditable);
  ASSERT_TRUE(m->flags(m->index(1, 2)) & Qt::ItemIsEditable);

  // The user clicks the order code of row 2, types 15 and presses Enter.
  w->log.clear();
  click(grid->viewport(), grid->visualRect(m->index(1, 2)).center());
  auto* editor = open_editor(grid);
  ASSERT_NE(editor, nullptr);
  retype(editor, QStringLiteral("15"));
  ASSERT_GE(w->log.size(), 2u);
  EXPECT_EQ(w->log[w->log.size() - 2], "ue_key 13 0");  // the control hears the key too
  EXPECT_EQ(w->log.back(), "itemchanged 2 sort 15");
  EXPECT_EQ(w->dw_1->GetItemNumber(2, "sort").to_long(), 15);
  EXPECT_EQ(m->index(1, 2).data().toString(), QStringLiteral("15"));

  // A refused value stays out of the row.
  w->dw_1->on("itemchanged", [] { return 1; });
  click(grid->viewport(), grid->visualRect(m->index(0, 2)).center());
  editor = open_editor(grid);
  ASSERT_NE(editor, nullptr);
  retype(editor, QStringLiteral("99"));
  EXPECT_EQ(w->dw_1->GetItemNumber(1, "sort").to_long(), 1);
}

TEST_F(GridTest, AValueTheColumnCannotHoldIsToldAndTheUserStaysInTheCellUntilItIsRightOrEsc) {
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('所有类别', 'TOP', 1)"), 0);
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('电脑', '所有类别', 2)"), 0);
  auto* w = rt::Open<w_list>("d_product_sort_fixed");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->Retrieve(), 2);
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  auto* button = find<QPushButton>(qt_ui_.renderer().window_widget(*w), "cb_1");
  ASSERT_NE(button, nullptr);
  QWidget* top = qt_ui_.renderer().window_widget(*w);
  ASSERT_TRUE(activate(top));
  QAbstractItemModel* m = grid->model();
  const QStringList& told = watch_messages();

  // Letters typed into the order code: the user is told, naming the column
  // and the value; the row keeps its value and the cell the typed text.
  click(grid->viewport(), grid->visualRect(m->index(1, 2)).center());
  QLineEdit* editor = open_editor(grid);
  ASSERT_NE(editor, nullptr);
  w->log.clear();
  retype(editor, QStringLiteral("abc"));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("排序码"))) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("“abc”"))) << told[0].toStdString();
  EXPECT_EQ(w->dw_1->GetItemNumber(2, "sort").to_long(), 2);
  EXPECT_EQ(open_editor(grid), editor);
  EXPECT_EQ(editor->text(), QStringLiteral("abc"));

  // Leaving for another cell or a button: told again, and nothing else
  // happens there; the user is still in the cell.
  w->log.clear();
  click(grid->viewport(), grid->visualRect(m->index(0, 2)).center());
  EXPECT_EQ(told.size(), 2);
  click_from_system(button, button->rect().center());
  EXPECT_EQ(told.size(), 3);
  EXPECT_EQ(w->log, Log{}) << "no click, no row change, no button";
  EXPECT_EQ(w->dw_1->GetRow(), 2);
  EXPECT_EQ(open_editor(grid), editor);
  EXPECT_EQ(w->dw_1->GetItemNumber(2, "sort").to_long(), 2);

  // Esc: the old value again, nothing pending, and the button works.
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(open_editor(grid), nullptr);
  EXPECT_FALSE(w->dw_1->has_pending_edit());
  EXPECT_EQ(m->index(1, 2).data().toString(), QStringLiteral("2"));
  click_from_system(button, button->rect().center());
  EXPECT_EQ(w->log, Log{"cb_1 clicked"});

  // Typed and left for the button at once, without Enter: the focus leaving
  // the cell hands the text over, the user is told once, the button stays up.
  click(grid->viewport(), grid->visualRect(m->index(1, 2)).center());
  editor = open_editor(grid);
  ASSERT_NE(editor, nullptr);
  // The offscreen screen gives the focus back to nobody once the boxes have gone.
  ASSERT_TRUE(activate(top));
  ASSERT_TRUE(editor->hasFocus());
  editor->selectAll();
  type_text(editor, QStringLiteral("x1"));
  w->log.clear();
  click_from_system(button, button->rect().center());
  EXPECT_EQ(told.size(), 4);
  EXPECT_EQ(w->log, Log{});
  EXPECT_EQ(open_editor(grid), editor);
  EXPECT_EQ(top->focusWidget(), editor) << "the window's focus stays in the cell";

  // Put right, it goes in.
  w->log.clear();
  retype(editor, QStringLiteral("7"));
  EXPECT_EQ(told.size(), 4);
  EXPECT_EQ(w->log.back(), "itemchanged 2 sort 7");
  EXPECT_EQ(w->dw_1->GetItemNumber(2, "sort").to_long(), 7);
  EXPECT_EQ(open_editor(grid), nullptr);
}

// A grid's summary band shows under the rows, each total under the column
// it sums, and follows the rows it totals.
TEST_F(GridTest, SummaryBandShowsTheTotalsUnderTheirColumns) {
  add_asset("A-1", "台式电脑", "1");
  ASSERT_EQ(sqlca_.Execute("update Product_fixed set p_total = 1234.5"), 0);
  auto* w = rt::Open<w_list>("d_product_fixed_report_old");
  ASSERT_NE(w, nullptr);
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->set_attribute("sumtotal", "format", "#,##0.00"), "");
  ASSERT_EQ(w->dw_1->Retrieve(), 1);
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  auto* strip = find<QWidget>(qt_ui_.renderer().window_widget(*w), "dw_1_summary");
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->height(), ui::px_y(96));
  EXPECT_GE(strip->y(), grid->y() + grid->height());

  // Ink only under the columns that have a total or the "合计" text.
  int name_section = -1, total_section = -1;
  QAbstractItemModel* m = grid->model();
  for (int c = 0; c < m->columnCount(); ++c) {
    if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("资产名称")) name_section = c;
    if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("资产原值")) total_section = c;
  }
  ASSERT_GE(name_section, 0);
  ASSERT_GE(total_section, 0);
  grid->horizontalScrollBar()->setValue(0);
  auto ink_under = [&](int section) {
    const QImage image = strip->grab().toImage();
    const int left = grid->viewport()->mapTo(strip->parentWidget(), QPoint(grid->columnViewportPosition(section), 0)).x() -
                     strip->x();
    int dark = 0;
    for (int x = std::max(0, left); x < std::min(image.width(), left + grid->columnWidth(section)); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
  };
  EXPECT_GT(ink_under(total_section), 0);
  EXPECT_EQ(ink_under(name_section), 0);
  EXPECT_EQ(w->dw_1->display_text(1, "sumtotal"), "1,234.50");
}

// The keys a user presses in a grid, each sent where the focus is (a cell's
// editor while one is open): a digit or letter is typed; ↓ ↑ ⇥ ⇤ ⏎ are Down,
// Up, Tab, Shift+Tab and Enter; a space is only there to read.
class GridKeysTest : public GridTest {
 protected:
  // Opens the category window's grid on categories without an order code,
  // its window active.
  w_list* open_categories(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      EXPECT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt) values (?, '所有类别')",
                               {rt::Value(name)}),
                0);
    }
    auto* w = rt::Open<w_list>("d_product_sort_fixed");
    w->dw_1->SetTransObject(sqlca_);
    EXPECT_EQ(w->dw_1->Retrieve(), static_cast<long>(names.size()));
    EXPECT_TRUE(activate(window_of(*w)));
    return w;
  }
  QWidget* window_of(rt::Window& w) { return qt_ui_.renderer().window_widget(w); }
  static void play(QWidget* grid, const QString& keys) {
    for (const QChar key : keys) {
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid;
      if (key == u'↓') QTest::keyClick(target, Qt::Key_Down);
      else if (key == u'↑') QTest::keyClick(target, Qt::Key_Up);
      else if (key == u'⇥') QTest::keyClick(target, Qt::Key_Tab);
      else if (key == u'⇤') QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
      else if (key == u'⏎') QTest::keyClick(target, Qt::Key_Return);
      else if (key != u' ') type_text(target, QString(key));
      QApplication::processEvents();  // Enter hands its text over from the loop
    }
  }
  // Each row's value of a column, "-" for none.
  static std::vector<std::string> column_values(const rt::DataWindow& dw, const char* column) {
    std::vector<std::string> out;
    for (long r = 1; r <= dw.RowCount(); ++r) {
      const rt::Value v = dw.GetItem(r, column);
      out.push_back(v.is_null() ? "-" : v.to_text());
    }
    return out;
  }
};

// In the category grid only the order code takes typing: what is typed
// before a key that moves on goes into the cell left, and the next typing
// into the cell moved to. Tab and Shift+Tab pass the name and the parent by.
TEST_F(GridKeysTest, KeysThatMoveOnWhileTheOrderCodeIsTypedInHandItOverFirst) {
  struct Case {
    const char* name;
    long start_row;
    const char* keys;
    std::vector<std::string> codes;
    long row_after;
  };
  const Case cases[] = {
      {"down row by row", 1, "1↓20↓30⏎", {"1", "20", "30", "-"}, 3},
      {"up goes back and stores", 1, "1↓20↑5⏎", {"5", "20", "-", "-"}, 1},
      {"down on the last row stores and stays", 4, "7↓", {"-", "-", "-", "7"}, 4},
      {"typing after it replaces", 4, "7↓8⏎", {"-", "-", "-", "8"}, 4},
      {"up on the first row stores and stays", 1, "3↑4⏎", {"4", "-", "-", "-"}, 1},
      {"tab to the next row's code", 1, "1⇥2⇥3⏎", {"1", "2", "3", "-"}, 3},
      {"shift tab to the previous row's code", 3, "3⇤2⇤1⏎", {"1", "2", "3", "-"}, 1},
      {"tab at the last code stores and stays", 4, "9⇥", {"-", "-", "-", "9"}, 4},
      {"shift tab at the first code stores and stays", 1, "5⇤", {"5", "-", "-", "-"}, 1},
      {"tab outside a cell", 1, "⏎⇥6⏎⇤7⏎", {"7", "6", "-", "-"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_list* w = open_categories({"电脑", "车辆", "家具", "工具"});
    QTableView* grid = grid_of(*w);
    ASSERT_NE(grid, nullptr);
    const QModelIndex start = grid->model()->index(static_cast<int>(c.start_row) - 1, 2);
    click(grid->viewport(), grid->visualRect(start).center());
    ASSERT_NE(open_editor(grid), nullptr);
    play(grid, QString::fromUtf8(c.keys));
    EXPECT_EQ(column_values(*w->dw_1, "sort"), c.codes);
    EXPECT_EQ(w->dw_1->GetRow(), c.row_after);
    EXPECT_EQ(w->dw_1->GetColumnName(), "sort");
    ASSERT_EQ(sqlca_.Execute("delete from product_sort_fixed"), 0);
    rt::Close(*w);
  }
}

// Down while typing raises what leaving the cell by a click raises, then
// what the arrow raises outside a cell. A text the column cannot hold is told
// and keeps the user in the cell with it; put right, it goes in and moves on.
TEST_F(GridKeysTest, DownHandsTheTextOverThenMovesAndARefusedTextStaysInTheCell) {
  w_list* w = open_categories({"电脑", "车辆"});
  QTableView* grid = grid_of(*w);
  ASSERT_NE(grid, nullptr);
  const QStringList& told = watch_messages();
  click(grid->viewport(), grid->visualRect(grid->model()->index(0, 2)).center());
  QLineEdit* editor = open_editor(grid);
  ASSERT_NE(editor, nullptr);
  w->log.clear();

  play(grid, QStringLiteral("abc↓"));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("排序码"))) << told[0].toStdString();
  EXPECT_EQ(w->log, Log{}) << "no itemchanged, no key, no row change";
  EXPECT_EQ(w->dw_1->GetRow(), 1);
  EXPECT_EQ(open_editor(grid), editor);
  EXPECT_EQ(editor->text(), QStringLiteral("abc"));

  // The offscreen screen gives the focus back to nobody once the box has gone.
  ASSERT_TRUE(activate(window_of(*w)));
  ASSERT_TRUE(editor->hasFocus());
  editor->selectAll();
  play(grid, QStringLiteral("4↓"));
  EXPECT_EQ(told.size(), 1);
  EXPECT_EQ(w->log, (Log{"itemchanged 1 sort 4", "ue_key 40 0", "rowfocuschanged 2"}));
  EXPECT_EQ(column_values(*w->dw_1, "sort"), (std::vector<std::string>{"4", "-"}));
  EXPECT_EQ(w->dw_1->GetRow(), 2);
  EXPECT_EQ(open_editor(grid), nullptr);
}

// The column settings grid: Tab goes from a width to the next row's check
// box and on to its width, Shift+Tab back, whatever is typed going in.
TEST_F(GridKeysTest, TabInTheColumnSettingsGoesFromWidthToCheckBoxToWidth) {
  auto* w = rt::Open<w_list>("d_product_sort_fixed");
  std::vector<std::string> widths;
  std::vector<std::string> visible;
  long row = 0;
  std::string column;
  later([&] {
    auto* settings = static_cast<host::w_dw_set*>(rt::Application::current().find_window("w_dw_set"));
    ASSERT_NE(settings, nullptr);
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* grid = find<QTableView>(dialog, "dw_cols_grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(activate(dialog));
    click(grid->viewport(), grid->visualRect(grid->model()->index(0, 2)).center());
    ASSERT_NE(open_editor(grid), nullptr);
    play(grid, QStringLiteral("100⇥"));
    EXPECT_EQ(settings->dw_cols->GetRow(), 2);
    EXPECT_EQ(settings->dw_cols->GetColumnName(), "col_visible");
    play(grid, QStringLiteral("⇥200⏎⇤⇤"));
    row = settings->dw_cols->GetRow();
    column = settings->dw_cols->GetColumnName();
    widths = column_values(*settings->dw_cols, "col_width");
    visible = column_values(*settings->dw_cols, "col_visible");
    dialog->findChild<QPushButton*>("cb_cancel")->click();
  });
  rt::OpenWithParm<host::w_dw_set>(rt::Parm(static_cast<rt::Object&>(*w->dw_1)));
  EXPECT_EQ(widths, (std::vector<std::string>{"100", "200", "288"}));
  EXPECT_EQ(visible, (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, "col_width");
}

}  // namespace
