// Plain controls and sheets: what the user does to a text box, a drop-down
// list or a check box reaches the control as the runtime's events, what a
// script changes shows at once, and a sheet lives in the frame's tab strip.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ui/units.h"
#include "ui_fixture.h"

namespace {

using ui_test::Log;

// Child window with a label, a text box limited to 10, a three-item drop-down and a check box.
// Each handler appends a line to log, so the test compares the exact sequence of events.
class w_search : public rt::Window {
 public:
  w_search() {
    set_class_name("w_search");
    Kind = rt::WindowType::Child;
    Width = 2400;
    Height = 600;
    st_1 = add_control<rt::StaticText>("st_1");
    st_1->Text = "请输入编号\\名称查找：";
    st_1->Resize(590, 60);
    sle_id = add_control<rt::SingleLineEdit>("sle_id");
    sle_id->Move(600, 0);
    sle_id->Resize(800, 80);
    // The test counts this limit in GBK bytes: 资 and 产 take two each and A takes one.
    sle_id->Limit = 10;
    ddlb_type = add_control<rt::DropDownListBox>("ddlb_type");
    ddlb_type->Move(1500, 0);
    ddlb_type->Resize(571, 752);
    cbx_1 = add_control<rt::CheckBox>("cbx_1");
    cbx_1->Text = "展开/合并";
    cbx_1->Move(0, 200);
    cbx_1->Resize(343, 72);
    // The constructor event fills the list and selects 不显示报废资产, which the test reads back as the
    // combo's current text before any user choice.
    ddlb_type->on("constructor", [this] {
      for (const char* item : {"显示全部资产", "不显示报废资产", "只显示报废资产"}) ddlb_type->AddItem(item);
      ddlb_type->SelectItem("不显示报废资产", 1);
    });
    // Text is read when the event fires, so the log line holds the whole committed text, not the
    // last keystroke.
    sle_id->on("modified", [this] { log.push_back("modified " + sle_id->Text.get()); });
    sle_id->on("ue_keydown", [this](const rt::EventArgs& a) { log.push_back("ue_keydown" + ui_test::join(a)); });
    ddlb_type->on("selectionchanged", [this](const rt::EventArgs& a) { log.push_back("selectionchanged" + ui_test::join(a)); });
    // Checked is read inside the handler, after the toggle, so a click on an unchecked box logs
    // "clicked on".
    cbx_1->on("clicked", [this] { log.push_back(std::string("clicked ") + (cbx_1->Checked ? "on" : "off")); });
  }
  // These handles come from add_control. The test drives the runtime side through them and finds
  // the Qt widgets by the same object names.
  rt::StaticText* st_1;
  rt::SingleLineEdit* sle_id;
  rt::DropDownListBox* ddlb_type;
  rt::CheckBox* cbx_1;
  Log log;
};

class w_report : public rt::Window {
 public:
  w_report() {
    set_class_name("w_report");
    Tag = "折旧统计";
    cb_4 = add_control<rt::CommandButton>("cb_4");
    cb_4->Text = "打印预览";
    cb_4->Move(100, 100);
    // Returning 1 refuses the close and 0 allows it. The test flips keep_open between two close
    // requests to see both outcomes.
    on("closequery", [this] { return keep_open ? 1 : 0; });
  }
  rt::CommandButton* cb_4;
  bool keep_open = false;
};

// Two tab pages with a button each.
class w_pages : public rt::Window {
 public:
  w_pages() {
    set_class_name("w_pages");
    Kind = rt::WindowType::Child;
    Width = 2000;
    Height = 1200;
    tab_1 = add_control<rt::Tab>("tab_1");
    tab_1->Resize(1800, 1000);
    for (const char* name : {"first", "second"}) {
      rt::UserObject* page = tab_1->add_page(name, name);
      // Each page's button is named cb_ plus the page name, so the test can find cb_first and
      // cb_second under the window widget.
      auto* b = page->add_control<rt::CommandButton>(std::string("cb_") + name);
      b->Text = name;
      b->Move(20, 20);
    }
  }
  rt::Tab* tab_1;
};

// A box of several lines with a box of one line after it.
class w_note : public rt::Window {
 public:
  w_note() {
    set_class_name("w_note");
    Kind = rt::WindowType::Child;
    Width = 2000;
    Height = 800;
    mle_1 = add_control<rt::MultiLineEdit>("mle_1");
    mle_1->Resize(1200, 400);
    // sle_1 is the only other control, so Tab and Shift+Tab from mle_1 must both land on it.
    sle_1 = add_control<rt::SingleLineEdit>("sle_1");
    sle_1->Move(0, 500);
    sle_1->Resize(800, 80);
  }
  rt::MultiLineEdit* mle_1;
  rt::SingleLineEdit* sle_1;
};

class ControlsTest : public ui_test::UiTest {};

// Tab and Shift+Tab leave a box of several lines as any other box, and type
// no tab into its text; Enter starts a new line.
TEST_F(ControlsTest, TabLeavesABoxOfSeveralLinesAndEnterStartsANewLine) {
  auto* w = rt::Open<w_note>();
  QWidget* top = qt_ui_.renderer().window_widget(*w);
  // QApplication::focusWidget reports focus only in the active window, so the window is made
  // active before focus is checked.
  QApplication::setActiveWindow(top->window());
  auto* box = find<QPlainTextEdit>(top, "mle_1");
  auto* next = find<QLineEdit>(top, "sle_1");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(next, nullptr);
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    // The text is cleared on each pass, so both passes compare against the same two lines.
    w->mle_1->Text = "";
    box->setFocus();
    // The focus change is delivered before typing, so the keys reach the box.
    QApplication::processEvents();
    type_text(box, QStringLiteral("漏墨"));
    QTest::keyClick(box, Qt::Key_Return);
    type_text(box, QStringLiteral("屏幕闪烁"));
    QTest::keyClick(box, key, modifiers);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(w->mle_1->Text.get(), "漏墨\n屏幕闪烁");
  }
}

TEST_F(ControlsTest, OnlyTheSelectedTabPageShowsItsControls) {
  auto* w = rt::Open<w_pages>();
  QWidget* top = qt_ui_.renderer().window_widget(*w);
  ASSERT_NE(top, nullptr);
  auto* first = find<QPushButton>(top, "cb_first");
  auto* second = find<QPushButton>(top, "cb_second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first page is current at open, so only its button counts as visible relative to the window
  // widget.
  EXPECT_TRUE(first->isVisibleTo(top));
  EXPECT_FALSE(second->isVisibleTo(top));

  // SelectTab counts from 1: 2 is the second page.
  w->tab_1->SelectTab(2);
  EXPECT_FALSE(first->isVisibleTo(top));
  EXPECT_TRUE(second->isVisibleTo(top));
}

TEST_F(ControlsTest, UserInputReachesTheControlsAndScriptChangesShow) {
  auto* w = rt::Open<w_search>();
  QWidget* top = qt_ui_.renderer().window_widget(*w);
  ASSERT_NE(top, nullptr);
  auto* label = find<QLabel>(top, "st_1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("请输入编号\\名称查找："));
  // The expected size is the design size, 590 by 60, converted through ui::px_x and ui::px_y. The
  // origin is 0,0 because st_1 is never moved.
  EXPECT_EQ(label->geometry(), QRect(0, 0, ui::px_x(590), ui::px_y(60)));

  // Typing is the text at once; leaving the box with a change raises
  // `modified` once. The limit counts GBK bytes.
  auto* sle = find<QLineEdit>(top, "sle_id");
  ASSERT_NE(sle, nullptr);
  // 资产A is 2+2+1 = 5 GBK bytes of the limit of 10.
  type_text(sle, QStringLiteral("资产A"));
  EXPECT_EQ(w->sle_id->Text.get(), "资产A");
  type_text(sle, QStringLiteral("12345"));  // 5 + 5 bytes fit, the rest not
  EXPECT_EQ(w->sle_id->Text.get(), "资产A12345");
  // Another byte would make 11, so the 6 is refused and the text stays as it was.
  type_text(sle, QStringLiteral("6"));
  EXPECT_EQ(w->sle_id->Text.get(), "资产A12345");
  // Return logs ue_keydown first, with arguments 13 and 0, then modified when the changed text is
  // committed.
  QTest::keyClick(sle, Qt::Key_Return);
  EXPECT_EQ(w->log, (Log{"ue_keydown 13 0", "modified 资产A12345"}));
  QTest::keyClick(sle, Qt::Key_Return);
  EXPECT_EQ(w->log.back(), "ue_keydown 13 0");  // no change, no second `modified`

  // The drop-down shows the constructor's choice; the user's choice raises
  // selectionchanged with its index.
  auto* combo = find<QComboBox>(top, "ddlb_type");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), QStringLiteral("不显示报废资产"));
  // activated takes a 0-based index: 2 is the third item, which the runtime reports as 3.
  emit combo->activated(2);
  EXPECT_EQ(w->log.back(), "selectionchanged 3");
  EXPECT_EQ(w->ddlb_type->Text.get(), "只显示报废资产");

  // The check box toggles through the runtime.
  auto* check = find<QCheckBox>(top, "cbx_1");
  ASSERT_NE(check, nullptr);
  // The box starts unchecked, so one click checks it through the runtime.
  check->click();
  EXPECT_EQ(w->log.back(), "clicked on");
  EXPECT_TRUE(check->isChecked());

  // A script's changes.
  w->sle_id->Enabled = false;
  w->st_1->Text = "状态：";
  w->cbx_1->Checked = false;
  w->cbx_1->Visible = false;
  EXPECT_FALSE(sle->isEnabled());
  EXPECT_EQ(label->text(), QStringLiteral("状态："));
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(check->isHidden());
}

TEST_F(ControlsTest, ADisabledButtonShowsGreyedTextWhateverItsTextColour) {
  auto* sheet = rt::OpenSheet<w_report>();
  ASSERT_NE(sheet, nullptr);
  auto* button = find<QPushButton>(qt_ui_.renderer().window_widget(*sheet), "cb_4");
  ASSERT_NE(button, nullptr);
  sheet->cb_4->TextColor = 255;  // red
  sheet->cb_4->Enabled = false;
  // The palette is read after both changes. The active group carries the script's colour, while
  // the disabled group keeps its own greyed text.
  const QPalette& pal = button->palette();
  EXPECT_EQ(pal.color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_NE(pal.color(QPalette::Disabled, QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(ControlsTest, SheetIsATabOfTheFrameAndItsTabAsksBeforeClosing) {
  auto* sheet = rt::OpenSheet<w_report>();
  ASSERT_NE(sheet, nullptr);
  // Before any Title is set, the tab shows the window's Tag; setting Title renames the same tab.
  QTabWidget* tabs = qt_ui_.renderer().sheet_tabs();
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("折旧统计"));
  EXPECT_NE(find<QPushButton>(tabs->widget(0), "cb_4"), nullptr);
  sheet->Title = "折旧统计表";
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("折旧统计表"));

  sheet->keep_open = true;
  // The signal stands in for a click on the tab's close button. closequery returns 1 here, so the
  // sheet and its tab stay.
  emit tabs->tabCloseRequested(0);
  EXPECT_TRUE(sheet->is_open());
  EXPECT_EQ(tabs->count(), 1);
  sheet->keep_open = false;
  emit tabs->tabCloseRequested(0);
  // With keep_open false the close goes through: the window is gone from the application and its
  // tab from the strip.
  EXPECT_EQ(rt::Application::current().find_window("w_report"), nullptr);
  EXPECT_EQ(tabs->count(), 0);
}

}  // namespace
