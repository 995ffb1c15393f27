// The free-form form: the repair entry form and the asset card's form drawn
// with an editor per column by its edit style, writing typed values into
// the row through the control's edit path, and following Modify at once.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/values/gbk.h"
#include "ui/units.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

class w_form : public rt::Window {
 public:
  explicit w_form(const char* data_object) {
    set_class_name("w_form");
    Kind = rt::WindowType::Child;
    Width = 3400;
    Height = 2200;
    dw_1 = add_control<rt::DataWindow>("dw_1");
    dw_1->Resize(3300, 2100);
    dw_1->DataObject = data_object;
    dw_1->on("itemchanged", [this](const rt::EventArgs& a) { log.push_back("itemchanged" + ui_test::join(a)); });
  }
  rt::DataWindow* dw_1;
  Log log;
};

class FormTest : public ui_test::UiTest {
 protected:
  QWidget* form_of(rt::Window& w) { return find<QWidget>(qt_ui_.renderer().window_widget(w), "dw_1_form"); }

  // Types into a text box as the user does, then leaves it with Tab.
  static void type_into(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    type_text(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST_F(FormTest, RepairFormWritesTypedValuesAndRadioChoicesIntoItsRow) {
  auto* w = rt::Open<w_form>("d_product_fixed_repair_add");
  ASSERT_NE(w, nullptr);
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  QWidget* form = form_of(*w);
  ASSERT_NE(form, nullptr);

  // Editors stand where the layout puts the columns.
  auto* qty = find<QLineEdit>(form, "p_qty");
  ASSERT_NE(qty, nullptr);
  EXPECT_EQ(qty->geometry(), QRect(ui::px_x(430), ui::px_y(492), ui::px_x(416), ui::px_y(84)));
  // The two dates take no typing: they are painted, not edited.
  EXPECT_EQ(find<QWidget>(form, "mdate"), nullptr);
  // The boxes of several lines are framed like the others: the user sees
  // where the fault, the repair and the remark are typed.
  for (const char* column : {"reason", "p_content1", "p_content2"}) {
    auto* box = find<QPlainTextEdit>(form, column);
    ASSERT_NE(box, nullptr) << column;
    EXPECT_NE(box->frameShape(), QFrame::NoFrame) << column;
  }
  EXPECT_TRUE(qty->hasFrame());

  // A whole number and a decimal typed into their boxes.
  type_into(qty, "3");
  auto* price = find<QLineEdit>(form, "p_price");
  ASSERT_NE(price, nullptr);
  type_into(price, "12.5");
  EXPECT_EQ(w->dw_1->GetItemNumber(1, "p_qty").to_long(), 3);
  EXPECT_EQ(w->dw_1->GetItemDecimal(1, "p_price").to_decimal().to_string(), "12.5");
  ASSERT_GE(w->log.size(), 2u);
  EXPECT_EQ(w->log[0], "itemchanged 1 p_qty 3");
  EXPECT_EQ(w->log[1], "itemchanged 1 p_price 12.5");

  // Text that is not a number stays out of a number column, and pending:
  // the form cannot be left until it is put right.
  const QStringList& told = watch_messages();
  type_into(qty, "abc");
  EXPECT_EQ(w->dw_1->GetItemNumber(1, "p_qty").to_long(), 3);
  EXPECT_TRUE(w->dw_1->has_pending_edit());
  EXPECT_EQ(told.size(), 1);
  type_into(qty, "4");
  EXPECT_EQ(w->dw_1->GetItemNumber(1, "p_qty").to_long(), 4);

  // The repair state: option buttons storing the code table's data.
  QRadioButton* repaired = nullptr;
  for (auto* b : form->findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("已修好")) repaired = b;
  ASSERT_NE(repaired, nullptr);
  repaired->click();
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_repairstates").to_text(), "1");
  EXPECT_EQ(w->log.back(), "itemchanged 1 p_repairstates 1");
  EXPECT_TRUE(repaired->isChecked());

  // A script's SetItem shows at once, and raises nothing.
  const auto events = w->log.size();
  w->dw_1->SetItem(1, "p_repairstates", rt::Value("0"));
  for (auto* b : form->findChildren<QRadioButton*>())
    EXPECT_EQ(b->isChecked(), b->text() == QStringLiteral("维修中"));
  EXPECT_EQ(w->log.size(), events);
}

// The documents form carries the file type in a hidden column placed far to
// the right: it takes no room, so the form does not scroll to an empty strip.
TEST_F(FormTest, AHiddenColumnTakesNoRoomInTheForm) {
  auto* w = rt::Open<w_form>("d_product_fixed_files_add");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  QWidget* form = form_of(*w);
  ASSERT_NE(form, nullptr);
  EXPECT_NEAR(form->minimumWidth(), ui::px_x(393 + 1499), 1);
}

TEST_F(FormTest, AssetFormDropDownsStoreDataAndFollowModify) {
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('所有类别', 'TOP', 1)"), 0);
  ASSERT_EQ(sqlca_.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values ('办公设备', '所有类别', 2)"), 0);
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  QWidget* form = form_of(*w);
  ASSERT_NE(form, nullptr);

  // A list of fixed values.
  auto* addtype = find<QComboBox>(form, "p_addtype");
  ASSERT_NE(addtype, nullptr);
  ASSERT_EQ(addtype->count(), 4);
  const int own = addtype->findText(QStringLiteral("自购"));
  ASSERT_GE(own, 0);
  emit addtype->activated(own);
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_addtype").to_text(), "自购");
  EXPECT_EQ(w->log.back(), "itemchanged 1 p_addtype 自购");

  // A drop-down of another definition: the categories, in their order.
  auto* sort = find<QComboBox>(form, "p_sort");
  ASSERT_NE(sort, nullptr);
  ASSERT_EQ(sort->count(), 2);
  EXPECT_EQ(sort->itemText(1), QStringLiteral("办公设备"));
  emit sort->activated(1);
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_sort").to_text(), "办公设备");

  // The scrapped flag, two option buttons.
  for (auto* b : form->findChildren<QRadioButton*>())
    if (b->text() == QStringLiteral("是")) b->click();
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_stop").to_text(), "是");

  // The number's limit counts GBK bytes: 30 Chinese characters do not fit
  // into 50 bytes.
  auto* id = find<QLineEdit>(form, "p_id");
  ASSERT_NE(id, nullptr);
  type_into(id, QString(30, QChar(0x8D44)));  // 资 x 30
  const std::string stored = w->dw_1->GetItemString(1, "p_id").to_text();
  EXPECT_EQ(rt::gbk_length(stored), 50);

  // Modify: protect makes the box read-only, visible=0 takes it away.
  ASSERT_EQ(w->dw_1->Modify("p_name.protect=1"), "");
  auto* name = find<QLineEdit>(form, "p_name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->isReadOnly());
  ASSERT_EQ(w->dw_1->Modify("p_supplier.visible=0"), "");
  EXPECT_EQ(find<QLineEdit>(form, "p_supplier"), nullptr);
}

// A drop-down that takes typed text keeps what is typed, a prefix of an
// entry included, within the column's limit; one that offers its list only
// takes no typing.
TEST_F(FormTest, TypedTextDropDownsKeepWhatIsTypedWithinTheirLimit) {
  ASSERT_EQ(sqlca_.Execute("insert into brands (pname) values ('联想')"), 0);
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  QWidget* form = form_of(*w);
  ASSERT_NE(form, nullptr);
  for (const char* column : {"p_int", "p_brand", "p_savedepartment", "p_saveperson", "p_useperson", "p_sort"}) {
    auto* combo = find<QComboBox>(form, column);
    ASSERT_NE(combo, nullptr) << column;
    EXPECT_EQ(combo->lineEdit()->isReadOnly(), std::string(column) == "p_sort") << column;
  }

  // The card's defaults, written after the row came, redraw the row and
  // with it the lists read meanwhile.
  w->dw_1->SetItem(1, "p_qty", rt::Value(1L));
  auto* brand = find<QComboBox>(form, "p_brand");
  ASSERT_EQ(brand->count(), 1);
  type_into(brand->lineEdit(), QStringLiteral("联"));
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_brand").to_text(), "联");
  EXPECT_EQ(w->log.back(), "itemchanged 1 p_brand 联");
  auto* department = find<QComboBox>(form, "p_savedepartment");
  type_into(department->lineEdit(), QStringLiteral("研发部"));
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_savedepartment").to_text(), "研发部");

  // 30 Chinese characters do not fit into 50 bytes: typing stops at 25.
  type_into(brand->lineEdit(), QString(30, QChar(0x8D44)));  // 资 x 30
  EXPECT_EQ(brand->currentText(), QString(25, QChar(0x8D44)));
  EXPECT_EQ(rt::gbk_length(w->dw_1->GetItemString(1, "p_brand").to_text()), 50);
  EXPECT_FALSE(w->dw_1->has_pending_edit());
}

// Typing into a list that offers matching values, then clicking another field
// or pressing Tab moves on at once: the next typing lands in the next field,
// and the typed text stays the first field's value.
TEST_F(FormTest, AClickOrTabAfterTypingIntoAListMovesToTheNextField) {
  ASSERT_EQ(sqlca_.Execute("insert into brands (pname) values ('联想')"), 0);
  ASSERT_EQ(sqlca_.Execute("insert into brands (pname) values ('联想电脑')"), 0);
  for (const bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "Tab" : "click");
    auto* w = rt::Open<w_form>("d_product_fixedadd");
    w->dw_1->SetTransObject(sqlca_);
    ASSERT_EQ(w->dw_1->InsertRow(0), 1);
    w->dw_1->SetItem(1, "p_qty", rt::Value(1L));  // as the card's defaults: the row is drawn with its lists
    QWidget* form = form_of(*w);
    QApplication::setActiveWindow(form->window());
    auto* brand = find<QComboBox>(form, "p_brand");
    ASSERT_NE(brand, nullptr);
    brand->lineEdit()->setFocus();
    QApplication::processEvents();
    // The field the user goes to: the one Tab reaches, or the name above
    // (the popup below the brand covers the fields under it).
    QLineEdit* next = find<QLineEdit>(form, "p_name");
    if (by_tab) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QApplication::processEvents();
      next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(next, nullptr);
      brand->lineEdit()->setFocus();
      QApplication::processEvents();
    }

    type_text(QApplication::focusWidget(), QStringLiteral("联"));
    QApplication::processEvents();
    if (by_tab) QTest::keyClick(form->window()->windowHandle(), Qt::Key_Tab);
    else click_from_system(next, next->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), next);
    type_text(QApplication::focusWidget(), QStringLiteral("甲"));
    QTest::keyClick(form->window()->windowHandle(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(brand->currentText(), QStringLiteral("联"));
    EXPECT_EQ(w->dw_1->GetItemString(1, "p_brand").to_text(), "联");
    EXPECT_EQ(next->text(), QStringLiteral("甲"));
    rt::Close(*w);
    QApplication::processEvents();
  }
}

// A form with a button beside it, as the card has its 保存 beside its fields.
class w_form_and_button : public w_form {
 public:
  w_form_and_button() : w_form("d_product_fixedadd") {
    Height = 2600;
    cb_save = add_control<rt::CommandButton>("cb_save");
    cb_save->Text = "保存";
    cb_save->Move(100, 2200);
    cb_save->Resize(400, 100);
    cb_save->on("clicked", [this] {
      dw_1->AcceptText();
      log.push_back("clicked, brand " + dw_1->GetItemString(1, "p_brand").to_text());
    });
  }
  rt::CommandButton* cb_save;
};

// A click on a button right after typing into a list presses the button
// once, with the typed text already the list's value.
TEST_F(FormTest, AClickOnAButtonAfterTypingIntoAListPressesIt) {
  ASSERT_EQ(sqlca_.Execute("insert into brands (pname) values ('联想')"), 0);
  auto* w = rt::Open<w_form_and_button>();
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  w->dw_1->SetItem(1, "p_qty", rt::Value(1L));
  QWidget* form = form_of(*w);
  QApplication::setActiveWindow(form->window());
  auto* brand = find<QComboBox>(form, "p_brand");
  ASSERT_NE(brand, nullptr);
  auto* save = find<QPushButton>(qt_ui_.renderer().window_widget(*w), "cb_save");
  ASSERT_NE(save, nullptr);
  brand->lineEdit()->setFocus();
  QApplication::processEvents();

  type_text(QApplication::focusWidget(), QStringLiteral("联"));
  QApplication::processEvents();
  ASSERT_TRUE(brand->completer()->popup()->isVisible()) << "the list offers its values";
  w->log.clear();
  click_from_system(save, save->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(w->log, Log({"itemchanged 1 p_brand 联", "clicked, brand 联"}));
  EXPECT_FALSE(save->isDown()) << "the button does not stay pressed";
}

// An entry form with a date column (its mask takes only real days) and a
// number column, each under its label.
const rt::DwDefinition& d_test_entry() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_entry";
    d.style = Style::FreeForm;
    d.bands = {.header = 0, .detail = 400};
    d.columns = {
        char_column("p_indate", 10).mask("yyyy-mm-dd").tab(10).at(400, 20, 500, 80),
        long_column("p_qty").tab(20).at(400, 140, 500, 80),
    };
    d.objects = {text("p_indate_t", "入账日期：").at(20, 20, 360, 60), text("p_qty_t", "数量：").at(20, 140, 360, 60)};
    return d;
  }();
  return def;
}

TEST_F(FormTest, AValueTheColumnCannotHoldIsToldAndKeptUntilItIsRightOrEsc) {
  rt::dw::register_definition("d_test_entry", &d_test_entry);
  auto* w = rt::Open<w_form>("d_test_entry");
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  QWidget* top = qt_ui_.renderer().window_widget(*w);
  auto* date = find<QLineEdit>(form_of(*w), "p_indate");
  auto* qty = find<QLineEdit>(form_of(*w), "p_qty");
  ASSERT_NE(date, nullptr);
  ASSERT_NE(qty, nullptr);
  const QStringList& told = watch_messages();

  // A day that does not exist, and Tab: told, by the column's label and the
  // value; the field keeps the text and the focus, the row its value.
  date->setFocus();
  type_text(date, QStringLiteral("2023-02-30"));
  QTest::keyClick(date, Qt::Key_Tab);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].startsWith(QStringLiteral("“入账日期”不能取值“2023-02-30”"))) << told[0].toStdString();
  EXPECT_EQ(date->text(), QStringLiteral("2023-02-30"));
  EXPECT_EQ(top->focusWidget(), date);
  EXPECT_TRUE(w->dw_1->GetItemString(1, "p_indate").is_null());
  EXPECT_EQ(w->log, Log{});

  // Nor can a click into the next field take the user away.
  click(qty, qty->rect().center());
  EXPECT_EQ(told.size(), 2);
  EXPECT_EQ(w->dw_1->GetColumnName(), "p_indate");

  // Esc: the old (empty) value again, nothing pending; the next field opens.
  QTest::keyClick(date, Qt::Key_Escape);
  EXPECT_EQ(date->text(), QString());
  EXPECT_FALSE(w->dw_1->has_pending_edit());
  click(qty, qty->rect().center());
  qty->setFocus();
  EXPECT_EQ(w->dw_1->GetColumnName(), "p_qty");
  EXPECT_EQ(told.size(), 2);

  // Letters in the number, then put right; and a real day, written the
  // program's way.
  type_into(qty, "abc");
  EXPECT_EQ(told.size(), 3);
  EXPECT_TRUE(told[2].startsWith(QStringLiteral("“数量”不能取值“abc”"))) << told[2].toStdString();
  type_into(qty, "5");
  type_into(date, "2024-2-29");
  EXPECT_EQ(told.size(), 3);
  EXPECT_EQ(w->dw_1->GetItemNumber(1, "p_qty").to_long(), 5);
  EXPECT_EQ(w->dw_1->GetItemString(1, "p_indate").to_text(), "2024-02-29");
  EXPECT_EQ(date->text(), QStringLiteral("2024-02-29"));
  EXPECT_EQ(w->log, (Log{"itemchanged 1 p_qty 5", "itemchanged 1 p_indate 2024-2-29"}));
}

// A number field takes no more decimals than its edit mask shows, so what
// the field shows is what it holds.
TEST_F(FormTest, AMaskedNumberTakesTheDecimalsItsMaskShows) {
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  w->dw_1->set_attribute("p_price", "editmask.mask", "###,##0.00");
  w->dw_1->set_attribute("p_oldrate", "editmask.mask", "###,##0.##");
  QWidget* form = form_of(*w);
  struct Case {
    const char* column;
    QString typed;
    std::string held;
  } cases[] = {
      {"p_price", "12.3456", "12.34"},
      {"p_price", "1,234.5", "1234.5"},
      {"p_oldrate", "5.125", "5.12"},
      {"p_qty", "40000", "40000"},  // no mask: a whole number as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    auto* edit = find<QLineEdit>(form, c.column);
    ASSERT_NE(edit, nullptr);
    type_into(edit, c.typed);
    EXPECT_EQ(w->dw_1->GetItem(1, c.column).to_decimal().normalized().to_string(), c.held);
  }
}

// A field's change whose script sends the user back to it (a warning, then
// SetColumn) keeps the cursor in that field: the Tab that left it goes no
// further.
TEST_F(FormTest, AScriptThatSendsTheUserBackToAFieldKeepsTheCursorThere) {
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  w->dw_1->on("itemchanged", [w](const rt::EventArgs& a) {
    if (a.text_at(1) == "p_id" && a.text_at(2) == "A1") {
      rt::MessageBox("提示", "编号重复");
      w->dw_1->SetFocus();
      w->dw_1->SetColumn("p_id");
    }
    return 0L;
  });
  QWidget* form = form_of(*w);
  auto* id = find<QLineEdit>(form, "p_id");
  ASSERT_NE(id, nullptr);
  const QStringList& told = watch_messages();
  QApplication::setActiveWindow(id->window());
  id->setFocus();
  type_text(id, "A1");
  QTest::keyClick(id, Qt::Key_Tab);
  // The message box has gone; the window is the active one again.
  QApplication::setActiveWindow(id->window());
  QApplication::processEvents();
  EXPECT_EQ(told, QStringList{QStringLiteral("编号重复")});
  EXPECT_EQ(QApplication::focusWidget(), id);
  EXPECT_EQ(w->dw_1->GetColumnName(), "p_id");

  // Another number: the Tab goes on to the next field as ever.
  id->selectAll();
  type_text(id, "A2");
  QTest::keyClick(id, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(told.size(), 1);
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>(form, "p_name"));
}

// The Tab key takes the user through the fields in their tab order, not in
// the order the form lists its columns (the card's life and residual rate
// come after the remarks), and passes a protected field by.
TEST_F(FormTest, TabFollowsTheFieldsTabOrder) {
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  ASSERT_EQ(w->dw_1->Modify("p_oldtotal.protect=1"), "");
  QWidget* form = form_of(*w);
  QApplication::setActiveWindow(form->window());
  auto* qty = find<QLineEdit>(form, "p_qty");
  ASSERT_NE(qty, nullptr);
  qty->setFocus();
  QApplication::processEvents();
  std::vector<std::string> visited;
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    visited.push_back(w->dw_1->GetColumnName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"p_price", "p_content1", "p_content2", "p_content3", "p_content4",
                                               "p_maxyear", "p_oldrate"}));
}

// In a box of several lines Tab and Shift+Tab go on through the fields as
// from any other field, and no tab is typed into the text; Enter starts a
// new line.
TEST_F(FormTest, TabAndShiftTabLeaveABoxOfSeveralLinesAndEnterStartsANewLine) {
  struct Case {
    const char* form;
    const char* box;
    const char* after_tab;
    const char* after_shift_tab;  // nullptr: the form's first field is left
  } cases[] = {
      {"d_product_fixed_repair_add", "reason", "p_qty", nullptr},
      {"d_product_fixed_repair_add", "p_content2", "p_repairstates", "p_content1"},
      {"d_product_fixed_append_add", "p_content", "p_name", "p_price"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.box);
    auto* w = rt::Open<w_form>(c.form);
    w->dw_1->SetTransObject(sqlca_);
    ASSERT_EQ(w->dw_1->InsertRow(0), 1);
    QWidget* form = form_of(*w);
    QApplication::setActiveWindow(form->window());
    auto* box = find<QPlainTextEdit>(form, c.box);
    ASSERT_NE(box, nullptr);
    const auto key_in_box = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      box->setFocus();
      QApplication::processEvents();
      QTest::keyClick(box, key, modifiers);
      QApplication::processEvents();
    };

    box->setFocus();
    type_text(box, QStringLiteral("漏墨"));
    key_in_box(Qt::Key_Return);
    type_text(box, QStringLiteral("屏幕闪烁"));
    key_in_box(Qt::Key_Tab);
    EXPECT_EQ(w->dw_1->GetColumnName(), c.after_tab);
    EXPECT_EQ(w->dw_1->GetItemString(1, c.box).to_text(), "漏墨\n屏幕闪烁");

    key_in_box(Qt::Key_Backtab, Qt::ShiftModifier);
    if (c.after_shift_tab != nullptr) {
      EXPECT_EQ(w->dw_1->GetColumnName(), c.after_shift_tab);
    } else {
      EXPECT_NE(QApplication::focusWidget(), box) << "the form's first field";
    }
    EXPECT_EQ(box->toPlainText(), QStringLiteral("漏墨\n屏幕闪烁"));
    rt::Close(*w);
  }
}

// The form control's focus goes to its first field the user can type into:
// a locked asset number is passed by for the name.
TEST_F(FormTest, FocusOnTheFormGoesToItsFirstOpenField) {
  auto* w = rt::Open<w_form>("d_product_fixedadd");
  w->dw_1->SetTransObject(sqlca_);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  ASSERT_EQ(w->dw_1->Modify("p_id.protect=1"), "");
  QWidget* form = form_of(*w);
  QApplication::setActiveWindow(form->window());
  w->dw_1->SetFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>(form, "p_name"));
}

// The rows of a widget's picture that hold text: the first and the last.
std::pair<int, int> ink_rows(QWidget* w) {
  const QImage image = w->grab().toImage();
  int first = -1, last = -1;
  // The frame's few pixels at each edge are left out.
  for (int y = 3; y < image.height() - 3; ++y)
    for (int x = 6; x < image.width() - 6; ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST_F(FormTest, AFieldOfSeveralLinesStartsItsTextAtTheTopAOneLineFieldCentresIt) {
  auto* w = rt::Open<w_form>("d_product_fixed_change_add");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->dw_1->InsertRow(0), 1);
  w->dw_1->SetItem(1, "reason", rt::Value("部门调整"));
  w->dw_1->SetItem(1, "p_addressend", rt::Value("二号楼"));
  QApplication::processEvents();
  QWidget* form = form_of(*w);
  struct Case {
    const char* column;
    bool from_top;
  } cases[] = {{"reason", true}, {"p_addressend", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    auto* edit = find<QLineEdit>(form, c.column);
    ASSERT_NE(edit, nullptr);
    const auto [first, last] = ink_rows(edit);
    ASSERT_GE(first, 0) << "no text drawn";
    const double middle = (first + last) / 2.0;
    if (c.from_top) {
      EXPECT_LT(middle, edit->height() / 3.0) << first << ".." << last << " of " << edit->height();
    } else {
      EXPECT_NEAR(middle, edit->height() / 2.0, 3) << first << ".." << last << " of " << edit->height();
    }
  }
}

}  // namespace
