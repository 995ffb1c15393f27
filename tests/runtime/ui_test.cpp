// The Ui interface through the scripted Ui: dialogs, popup menus, pointer,
// external functions and the controls' user input.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/controls.h"
#include "runtime/core/external_functions.h"
#include "runtime/core/menu.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/core/window.h"

namespace {

// ui must be declared after app: it is a reference into app's scripted Ui, and members are built
// in declaration order.
class UiTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
};

// Each queued answer is used up by one MessageBox. Every argument is recorded as text, in call
// order, so the two-argument call shows its defaults as "1", "0", "1".
TEST_F(UiTest, MessageBoxesAreRecordedAndAnsweredFromTheQueue) {
  ui.answer_message(2);
  EXPECT_EQ(rt::MessageBox("删除确认", "是否删除类别:电脑", rt::icon::Question, rt::buttons::YesNo, 2), 2);
  EXPECT_EQ(rt::MessageBox("提示", "保存成功"), 1);  // queue empty: the first button
  ASSERT_EQ(ui.calls("MessageBox").size(), 2u);
  EXPECT_EQ(ui.calls()[0].args, (std::vector<std::string>{"删除确认", "是否删除类别:电脑", "2", "4", "2"}));
  EXPECT_EQ(ui.calls()[1].args, (std::vector<std::string>{"提示", "保存成功", "1", "0", "1"}));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"是否删除类别:电脑", "保存成功"}));
}

// With nothing queued the dialog counts as cancelled: it returns 0 and leaves path and file as
// they were. A queued {1, path, file} returns 1 and writes both.
TEST_F(UiTest, FileDialogsFillPathAndFileOnlyWhenChosen) {
  std::string path = "start", file = "";
  EXPECT_EQ(rt::GetFileSaveName("导出", path, file, "xls", "Excel文件(*.xls),*.xls"), 0);
  EXPECT_EQ(path, "start");
  ui.answer_file({1, "/data/类别.xls", "类别.xls"});
  EXPECT_EQ(rt::GetFileOpenName("选择文件", path, file, "JPG", "图片文件(*.JPG),*.JPG"), 1);
  EXPECT_EQ(path, "/data/类别.xls");
  EXPECT_EQ(file, "类别.xls");
  ASSERT_NE(ui.last("GetFileSaveName"), nullptr);
  EXPECT_EQ(ui.last("GetFileSaveName")->args[4], "Excel文件(*.xls),*.xls");
  EXPECT_EQ(ui.last("GetFileOpenName")->args[0], "选择文件");
}

// The cases show the rules: commas split the text into description and pattern pairs, and spaces
// after a comma are dropped. A semicolon stays inside one pattern, a lone description gets "*.*",
// and an empty text gives no filters.
TEST(FileFilter, ParsesDescriptionPatternPairs) {
  using F = std::vector<rt::FileFilter>;
  struct Case {
    const char* text;
    F expected;
  };
  const Case cases[] = {
      {"Excel文件(*.xls),*.xls", F{{"Excel文件(*.xls)", "*.xls"}}},
      {"JPG(.JPG),*.JPG, All (*.*), *.*", F{{"JPG(.JPG)", "*.JPG"}, {"All (*.*)", "*.*"}}},
      {"Pictures,*.jpg;*.bmp", F{{"Pictures", "*.jpg;*.bmp"}}},
      {"Only a description", F{{"Only a description", "*.*"}}},
      {"", F{}},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::parse_file_filter(c.text), c.expected) << c.text;
}

// The class name set here is the first recorded argument of every PopMenu call on this menu.
class m_popup : public rt::Menu {
 public:
  explicit m_popup(std::vector<std::string>* log) {
    set_class_name("m_popup");
    m_1 = add_item("m_1", "新增类别");
    m_2 = add_item("m_2", "修改类别");
    m_3 = add_item("m_3", "删除类别");
    // The handler copies m, the pointer itself, so each handler logs its own item and holds no
    // reference to the loop variable.
    for (rt::Menu* m : {m_1, m_2, m_3}) m->on("clicked", [log, m] { log->push_back(m->name()); });
  }
  rt::Menu *m_1, *m_2, *m_3;
};

TEST_F(UiTest, PopupMenuRunsTheChosenItemsClicked) {
  m_popup menu(&log);
  menu.m_2->Enabled = false;
  ui.answer_popup("删除类别");  // by text
  ui.answer_popup("m_2");       // disabled: cannot be chosen
  ui.answer_popup("");          // dismissed
  ui.answer_popup("m_1");       // by name
  // Five pops use four answers: one by text, a refused disabled item, a dismissal, and one by
  // name. The fifth finds the queue empty. Every pop returns 1, but only the enabled choices run
  // clicked.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(menu.PopMenu(100, 200), 1);  // the last one: queue empty
  EXPECT_EQ(log, (std::vector<std::string>{"m_3", "m_1"}));
  const auto popups = ui.calls("PopMenu");
  ASSERT_EQ(popups.size(), 5u);
  EXPECT_EQ(popups[0].args,
            (std::vector<std::string>{"m_popup", "100", "200", "新增类别", "修改类别 (disabled)", "删除类别"}));
  EXPECT_EQ(popups[0].answer, "m_3");
  // The refused disabled choice is recorded as an empty answer, like a dismissal.
  EXPECT_EQ(popups[1].answer, "");
  // Item counts from 1, and it gives null past the last item.
  EXPECT_EQ(menu.Item(3), menu.m_3);
  EXPECT_EQ(menu.Item(4), nullptr);
}

// The test expects ue_dwset, which is posted from the item's clicked, to run only after the
// rbuttondown handler has returned and the menu is gone.
TEST_F(UiTest, PopupChoiceThatPostsRunsAfterTheMenuIsGone) {
  rt::Window sheet;
  sheet.on("ue_dwset", [&] { log.push_back("ue_dwset"); });
  sheet.on("rbuttondown", [&] {
    auto menu = std::make_unique<rt::Menu>();
    rt::Menu* item = menu->add_item("m_dwset", "表格设置");
    item->on("clicked", [&] { sheet.PostEvent("ue_dwset"); });
    ui.answer_popup("m_dwset");
    menu->PopMenu(sheet.PointerX(), sheet.PointerY());
    menu.reset();
    log.push_back("menu destroyed");
  });
  app.user_event(sheet, "rbuttondown");
  EXPECT_EQ(log, (std::vector<std::string>{"menu destroyed", "ue_dwset"}));
}

TEST_F(UiTest, PointerIsRelativeToTheControl) {
  class w_host : public rt::Window {
   public:
    w_host() {
      uo = add_control<rt::UserObject>("uo");
      tv = uo->add_control<rt::Control>("tv");
      uo->Move(100, 50);
      tv->Move(10, 5);
    }
    rt::UserObject* uo;
    rt::Control* tv;
  };
  auto* w = rt::Open<w_host>();
  ui.set_pointer(300, 200);
  EXPECT_EQ(w->PointerX(), 300);
  // The pointer is taken off each enclosing control's offset in turn: 300 - 100 - 10 = 190 and 200
  // - 50 - 5 = 145.
  EXPECT_EQ(w->tv->PointerX(), 190);
  EXPECT_EQ(w->tv->PointerY(), 145);
  // The popup position a script computes: the control's X plus its PointerX.
  EXPECT_EQ(w->tv->window_x() + w->tv->PointerX(), 300);
}

TEST_F(UiTest, ExternalFunctionsAreCalledByLibraryAndName) {
  rt::register_external("MakeQRBarcode.dll", "Make", [](const std::vector<rt::Value>& args) {
    return rt::Value(static_cast<long>(args.size()));
  });
  // The library and function names are registered in one case and found in another. The handler
  // returns its argument count, here 2.
  EXPECT_EQ(rt::CallExternal("makeqrbarcode.DLL", "make", {"data", "file.bmp"}).to_long(), 2);
  rt::Object card;
  card.on("clicked", [&] {
    rt::CallExternal("ChgCommDlg.dll", "StartChgCommDlg");
    log.push_back("not reached");
  });
  // Calling a function that was never registered ends the handler at that call: "not reached" is
  // never logged, TriggerEvent gives -1, and the recorded error names the function.
  EXPECT_EQ(card.TriggerEvent("clicked"), -1);
  EXPECT_TRUE(log.empty());
  EXPECT_NE(app.last_script_error()->message.find("StartChgCommDlg"), std::string::npos);
}

TEST_F(UiTest, AMenuPictureIsAFileUnlessTheProgramsHookReadsItsName) {
  rt::Menu item;
  EXPECT_EQ(item.picture_file(), "");
  item.ToolbarItemName = "ico\\add.ico";
  EXPECT_EQ(item.picture_file(), "ico\\add.ico");
  rt::set_menu_picture_hook([](std::string_view name) {
    return name == "library.dll:5" ? std::string("/pictures/library_5.png") : std::string();
  });
  // Once a hook is set, its answer is used even when it is empty, so a plain file name now gives
  // "".
  EXPECT_EQ(item.picture_file(), "");
  item.ToolbarItemName = "library.dll:5";
  EXPECT_EQ(item.picture_file(), "/pictures/library_5.png");
  rt::set_menu_picture_hook({});
  // Clearing the hook makes the name itself the picture file again.
  EXPECT_EQ(item.picture_file(), "library.dll:5");
}

TEST_F(UiTest, UserInputReachesOnlyUsableControls) {
  class w_form : public rt::Window {
   public:
    w_form() {
      cb_1 = add_control<rt::CommandButton>("cb_1");
      cbx_1 = add_control<rt::CheckBox>("cbx_1");
      ddlb = add_control<rt::DropDownListBox>("ddlb");
      for (const char* s : {"显示全部资产", "不显示报废资产", "只显示报废资产"}) ddlb->AddItem(s);
    }
    rt::CommandButton* cb_1;
    rt::CheckBox* cbx_1;
    rt::DropDownListBox* ddlb;
  };
  auto* w = rt::Open<w_form>();
  w->cb_1->on("clicked", [&] { log.push_back("clicked"); });
  w->cbx_1->on("clicked", [&] { log.push_back(w->cbx_1->Checked ? "checked" : "unchecked"); });
  w->ddlb->on("selectionchanged", [&](const rt::EventArgs& a) { log.push_back("item " + a.text_at(0)); });

  w->cb_1->Enabled = false;
  // A disabled button, or any control in a hidden window, refuses the click with -1 and raises
  // nothing.
  EXPECT_EQ(w->cb_1->click(), -1);
  w->cb_1->Enabled = true;
  w->Visible = false;
  EXPECT_EQ(w->cb_1->click(), -1);
  w->Visible = true;
  w->cb_1->click();
  w->cbx_1->click();
  // The check box flips Checked before clicked runs, so two clicks log "checked" and then
  // "unchecked".
  w->cbx_1->click();
  // A script's SelectItem raises nothing; the user's choice does.
  EXPECT_EQ(w->ddlb->SelectItem("不显示报废资产", 1), 2);
  EXPECT_EQ(w->ddlb->Text.get(), "不显示报废资产");
  // A text that is not found answers 0 and keeps the current selection at 2.
  EXPECT_EQ(w->ddlb->SelectItem("不存在", 1), 0);
  EXPECT_EQ(w->ddlb->SelectedIndex(), 2);
  w->ddlb->user_select(3);
  EXPECT_EQ(log, (std::vector<std::string>{"clicked", "checked", "unchecked", "item 3"}));
}

}  // namespace
