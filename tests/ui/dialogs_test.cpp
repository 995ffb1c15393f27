// The Qt Ui's dialogs: a popup menu whose chosen item runs its script, a
// response window answering its opener through the modal loop, the message
// box's button numbers and the file filter's translation.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTreeView>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "host/spreadsheet/w_import.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/menu.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

// A popup menu in the manner of the module's: items post an event to the
// window that opened them.
class m_popup : public rt::Menu {
 public:
  explicit m_popup(rt::Object& target) {
    set_class_name("m_popup");
    auto* set = add_item("m_set", "列设置");
    auto* del = add_item("m_delete", "删除");
    del->Enabled = false;
    set->on("clicked", [&target] { target.PostEvent("ue_dwset"); });
    del->on("clicked", [&target] { target.PostEvent("ue_delete"); });
  }
};

class w_sheet : public rt::Window {
 public:
  w_sheet() {
    set_class_name("w_sheet");
    Kind = rt::WindowType::Child;
    Width = 1600;
    Height = 800;
    cb_menu = add_control<rt::CommandButton>("cb_menu");
    cb_menu->Text = "菜单";
    cb_menu->Resize(400, 100);
    cb_pick = add_control<rt::CommandButton>("cb_pick");
    cb_pick->Text = "选择";
    cb_pick->Move(500, 0);
    cb_pick->Resize(400, 100);
    on("ue_dwset", [this] { log.push_back("ue_dwset"); });
    on("ue_delete", [this] { log.push_back("ue_delete"); });
    cb_menu->on("clicked", [this] {
      m_popup menu(*this);
      menu.PopMenu(PointerX(), PointerY());
      log.push_back("popmenu returned");
    });
  }
  rt::CommandButton* cb_menu;
  rt::CommandButton* cb_pick;
  Log log;
};

// Popup menus placed as the module places them: from a control inside the
// window (its X plus the pointer inside it, as the category tree does) and
// from the window's own pointer (as the list's right button does).
class w_popup_places : public rt::Window {
 public:
  w_popup_places() {
    set_class_name("w_popup_places");
    Kind = rt::WindowType::Child;
    Width = 2000;
    Height = 1200;
    cb_control = add_control<rt::CommandButton>("cb_control");
    cb_control->Text = "控件";
    cb_control->Move(457, 300);
    cb_control->Resize(600, 200);
    cb_window = add_control<rt::CommandButton>("cb_window");
    cb_window->Text = "窗口";
    cb_window->Move(59, 700);
    cb_window->Resize(600, 200);
    cb_control->on("clicked", [this] {
      m_popup menu(*this);
      menu.PopMenu(cb_control->X + cb_control->PointerX(), cb_control->Y + cb_control->PointerY());
    });
    cb_window->on("clicked", [this] {
      m_popup menu(*this);
      menu.PopMenu(PointerX(), PointerY());
    });
  }
  rt::CommandButton* cb_control;
  rt::CommandButton* cb_window;
};

// A picker in the manner of the category picker: a response window that
// answers with a text.
class w_pick : public rt::Window {
 public:
  w_pick() {
    set_class_name("w_pick");
    Kind = rt::WindowType::Response;
    Title = "选择类别";
    Width = 1200;
    Height = 600;
    cb_ok = add_control<rt::CommandButton>("cb_ok");
    cb_ok->Text = "确定(&O)";
    cb_ok->Default = true;
    cb_cancel = add_control<rt::CommandButton>("cb_cancel");
    cb_cancel->Text = "取消(&C)";
    cb_cancel->Cancel = true;
    cb_cancel->Move(500, 0);
    on("open", [this] { opened_with = rt::message().StringParm; });
    on("closequery", [this] { return refuse_close ? 1 : 0; });
    cb_ok->on("clicked", [this] { rt::CloseWithReturn(*this, "办公设备:" + opened_with); });
    cb_cancel->on("clicked", [this] { rt::CloseWithReturn(*this, "cancel"); });
  }
  rt::CommandButton* cb_ok;
  rt::CommandButton* cb_cancel;
  std::string opened_with;
  bool refuse_close = false;
};

class DialogTest : public ui_test::UiTest {
 protected:
  QWidget* window_widget(rt::Window& w) { return qt_ui_.renderer().window_widget(w); }
};

TEST_F(DialogTest, PopupMenuRunsTheChosenItemWhoseEventIsPosted) {
  auto* w = rt::Open<w_sheet>();
  auto* button = find<QPushButton>(window_widget(*w), "cb_menu");
  ASSERT_NE(button, nullptr);
  QStringList shown;
  later([&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) shown << a->text() + (a->isEnabled() ? "" : " (disabled)");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  button->click();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("列设置"), QStringLiteral("删除 (disabled)")}));
  // The item's script posted the event; it ran once the click was over.
  EXPECT_EQ(w->log, (Log{"popmenu returned", "ue_dwset"}));

  // Dismissed with Esc: nothing runs.
  w->log.clear();
  later([] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) QTest::keyClick(menu, Qt::Key_Escape);
  });
  button->click();
  EXPECT_EQ(w->log, (Log{"popmenu returned"}));
}

// Also run with QT_SCALE_FACTOR set (see CMakeLists.txt).
TEST_F(DialogTest, PopupMenuOpensAtThePointer) {
  auto* w = rt::Open<w_popup_places>();
  QWidget* top = window_widget(*w);
  ASSERT_NE(top, nullptr);
  top->move(30, 20);
  for (const char* name : {"cb_control", "cb_window"}) {
    auto* button = find<QPushButton>(top, name);
    ASSERT_NE(button, nullptr);
    const QPoint pointer = button->mapToGlobal(QPoint(7, 9));
    QCursor::setPos(pointer);
    ASSERT_EQ(QCursor::pos(), pointer);
    QPoint shown(-1000, -1000);
    later([&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      shown = menu->pos();
      QTest::keyClick(menu, Qt::Key_Escape);
    });
    button->click();
    // Layout units round to whole pixels: within one pixel each way.
    EXPECT_LE(std::abs(shown.x() - pointer.x()), 1) << name << " x " << shown.x() << " pointer " << pointer.x();
    EXPECT_LE(std::abs(shown.y() - pointer.y()), 1) << name << " y " << shown.y() << " pointer " << pointer.y();
  }
}

TEST_F(DialogTest, ResponseWindowAnswersItsOpenerThroughTheModalLoop) {
  auto* w = rt::Open<w_sheet>();
  std::string answer;
  w->cb_pick->on("clicked", [&answer] {
    rt::OpenWithParm<w_pick>("modi");
    answer = rt::message().StringParm;  // read as soon as Open returns
  });
  auto* pick_button = find<QPushButton>(window_widget(*w), "cb_pick");
  ASSERT_NE(pick_button, nullptr);

  // The user presses the picker's OK button.
  later([] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择类别"));
    dialog->findChild<QPushButton*>("cb_ok")->click();
  });
  pick_button->click();
  EXPECT_EQ(answer, "办公设备:modi");
  EXPECT_EQ(rt::Application::current().find_window("w_pick"), nullptr);

  // Esc presses the cancel button.
  later([] {
    if (auto* dialog = QApplication::activeModalWidget()) QTest::keyClick(dialog, Qt::Key_Escape);
  });
  pick_button->click();
  EXPECT_EQ(answer, "cancel");

  // The title bar's close asks closequery: refused, the window stays until
  // the user answers with a button.
  later([] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* pick = static_cast<w_pick*>(rt::Application::current().find_window("w_pick"));
    ASSERT_NE(pick, nullptr);
    pick->refuse_close = true;
    dialog->close();
    EXPECT_TRUE(pick->is_open());
    EXPECT_TRUE(dialog->isVisible());
    pick->refuse_close = false;
    dialog->findChild<QPushButton*>("cb_ok")->click();
  });
  pick_button->click();
  EXPECT_EQ(answer, "办公设备:modi");
}

TEST_F(DialogTest, MessageBoxAnswersTheNumberOfTheButtonPressed) {
  struct Case {
    int set;
    int default_button;
    const char* press;  // a button's text, or "esc"
    int answer;
  };
  const Case cases[] = {
      {rt::buttons::YesNo, 2, "否(&N)", 2},
      {rt::buttons::YesNoCancel, 1, "取消", 3},
      {rt::buttons::OKCancel, 1, "esc", 2},
      {rt::buttons::OK, 1, "esc", 1},
  };
  for (const auto& c : cases) {
    QString default_text;
    later([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      default_text = box->defaultButton()->text();
      if (std::string(c.press) == "esc") {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8(c.press)) b->click();
    });
    EXPECT_EQ(rt::MessageBox("提示", "确定删除吗？", rt::icon::Question, c.set, c.default_button), c.answer) << c.press;
    EXPECT_EQ(default_text, ui::message_box_buttons(c.set)[static_cast<std::size_t>(c.default_button - 1)]);
  }
}

TEST_F(DialogTest, MessageBoxShowsNoProgramFileNameAndIsWideEnoughForItsTitle) {
  struct Case {
    const char* title;
    const char* text;
  };
  const Case cases[] = {{"", "已保存"}, {"固定资产卡片的折旧率与使用年限不一致，请核对", "是"}};
  for (const auto& c : cases) {
    QString title_given;
    int width = 0;
    QFont title_font;
    later([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // What the window system is handed: Qt replaces an empty title with
      // the program's file name.
      title_given = box->windowHandle()->title();
      width = box->width();
      title_font = QApplication::font("QMdiSubWindowTitleBar");
      box->buttons().front()->click();
    });
    rt::MessageBox(c.title, c.text);
    EXPECT_FALSE(title_given.isEmpty()) << c.title;
    EXPECT_EQ(title_given.trimmed(), QString::fromUtf8(c.title));
    title_font.setBold(true);
    EXPECT_GE(width, QFontMetrics(title_font).horizontalAdvance(QString::fromUtf8(c.title)) + 100) << c.title;
  }
}

// The import window explains the spreadsheet it wants in a text of several
// lines: each caption of the window shows whole, none cut off or wrapped out
// of its box.
TEST_F(DialogTest, ImportWindowShowsEveryCaptionWhole) {
  std::vector<std::string> cut;
  int labels = 0;
  later([&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisible()) continue;
      ++labels;
      if (label->heightForWidth(label->width()) > label->height()) cut.push_back(label->text().toStdString());
    }
    dialog->findChild<QPushButton*>("cb_close")->click();
  });
  rt::OpenWithParm<host::w_import>("fixed");
  EXPECT_EQ(labels, 2);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

TEST_F(DialogTest, FileDialogShowsFolderTypesSizesAndDatesInChinese) {
  const std::filesystem::path folder = db_->folder() / "export";
  std::filesystem::create_directories(folder / "2024");
  std::FILE* f = std::fopen((folder / "清单.xls").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("hello\n", f);
  std::fclose(f);
  QStringList headers, folder_row, file_row;
  later([&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* m = view->model();
    QTRY_COMPARE(m->rowCount(view->rootIndex()), 2);  // read from the disk in the background
    for (int c = 0; c < 4; ++c) headers << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < 2; ++r) {
      QStringList row;
      for (int c = 0; c < 4; ++c) row << m->index(r, c, view->rootIndex()).data().toString();
      (row[0] == QStringLiteral("2024") ? folder_row : file_row) = row;
    }
    dialog->reject();
  });
  std::string path, file;
  EXPECT_EQ(rt::GetFileSaveName("导出", path, file, "xls", "Excel文件(*.xls),*.xls", folder.string()), 0);

  const QLocale chinese(QLocale::Chinese, QLocale::China);
  const QFileInfo info(QString::fromStdString((folder / "清单.xls").string()));
  EXPECT_EQ(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                                  QStringLiteral("修改日期")}));
  ASSERT_EQ(folder_row.size(), 4);
  EXPECT_EQ(folder_row[2], QStringLiteral("文件夹"));
  ASSERT_EQ(file_row.size(), 4);
  EXPECT_EQ(file_row[1], chinese.formattedDataSize(6));
  EXPECT_EQ(file_row[3], chinese.toString(info.lastModified(), QLocale::ShortFormat));
  // Not a Latin letter in sizes, types and dates ("bytes", "Folder", "Dec").
  const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  for (const QString& cell : {file_row[1], folder_row[2], folder_row[3], file_row[3]})
    EXPECT_FALSE(cell.contains(latin)) << cell.toStdString();
}

TEST(FileFilter, RuntimeFiltersBecomeQtFilters) {
  struct Case {
    const char* runtime;
    const char* qt;
  };
  const Case cases[] = {
      {"Excel文件(*.xls),*.xls", "Excel文件(*.xls)"},
      {"Excel文件(*.xls),*.xlsx", "Excel文件(*.xls) (*.xlsx)"},
      {"图片(*.jpg;*.bmp),*.jpg;*.bmp,所有文件,*.*", "图片(*.jpg;*.bmp) (*.jpg *.bmp);;所有文件 (*)"},
      {"文档", "文档 (*)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::qt_file_filter(rt::parse_file_filter(c.runtime)), QString::fromUtf8(c.qt)) << c.runtime;
}

// A response window opens with the focus on its control of the lowest tab
// order: the box the user types into, not the button created before it.
TEST_F(DialogTest, AResponseWindowStartsOnItsFirstTabStop) {
  class w_number : public rt::Window {
   public:
    w_number() {
      set_class_name("w_number");
      Kind = rt::WindowType::Response;
      Width = 1800;
      Height = 400;
      cb_1 = add_control<rt::CommandButton>("cb_1");
      cb_1->Text = "修改";
      cb_1->TabOrder = 60;
      cb_1->Move(1400, 20);
      sle_id = add_control<rt::SingleLineEdit>("sle_id");
      sle_id->TabOrder = 50;
      sle_id->Move(300, 20);
      sle_id->Resize(1000, 90);
    }
    rt::CommandButton* cb_1;
    rt::SingleLineEdit* sle_id;
  };
  QString focused;
  later([&focused] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QWidget* f = dialog->focusWidget();
    focused = f != nullptr ? f->objectName() : QStringLiteral("none");
    dialog->close();
  });
  rt::Open<w_number>();
  EXPECT_EQ(focused, QStringLiteral("sle_id"));
}

}  // namespace
