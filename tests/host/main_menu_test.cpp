// The main window's menu and its closing: the screens the program registers
// appear under their top menus after the system menu, an entry opens its
// window class as a sheet under its key (once) or as a window, "退出" closes
// the main window, and a sheet that refuses to close keeps the main window
// and the sheets not yet asked open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "host_test_support.h"
#include "runtime/core/application.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"

namespace {

using host_test::Log;
using host_test::w_test_sheet;

// A sheet whose closequery refuses while `keep` is set.
class w_keeping_sheet : public w_test_sheet {
 public:
  explicit w_keeping_sheet(Log* log, bool* keep) : w_test_sheet(log) {
    set_class_name("w_keeping_sheet");
    on("closequery", [keep]() -> long { return *keep ? 1 : 0; });
  }
};

class w_tool : public rt::Window {
 public:
  w_tool() {
    set_class_name("w_tool");
    Kind = rt::WindowType::Popup;
  }
};

std::vector<std::string> texts(const rt::Menu& menu) {
  std::vector<std::string> out;
  for (const rt::Menu* item : menu.items()) out.push_back(item->Text.get());
  return out;
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::reset_globals();
    host::clear_menu_entries();
    host::register_window_class("w_test_sheet", [this] { return std::make_unique<w_test_sheet>(&log); });
    host::register_window_class("w_keeping_sheet", [this] { return std::make_unique<w_keeping_sheet>(&log, &keep); });
    host::register_window_class<w_tool>("w_tool");
  }
  void TearDown() override {
    host::clear_menu_entries();
    for (const char* c : {"w_test_sheet", "w_keeping_sheet", "w_tool"}) host::unregister_window_class(c);
  }

  rt::Menu* item(const std::string& top, const std::string& text) {
    for (rt::Menu* t : main->m_main->items())
      if (t->Text.get() == top)
        for (rt::Menu* i : t->items())
          if (i->Text.get() == text) return i;
    return nullptr;
  }

  Log log;
  bool keep = false;
  rt::Application app;
  host::MainWindow* main = nullptr;
};

TEST_F(MainMenuTest, EntriesAppearUnderTheirTopMenusAfterTheSystemMenu) {
  host::register_menu_entry({"固定资产(&F)", "甲表", "w_test_sheet", "甲"});
  host::register_menu_entry({"固定资产(&F)", "工具", "w_tool", ""});
  main = host::open_main_window();
  ASSERT_NE(main, nullptr);
  // Registered once the window is open: it shows at once.
  host::register_menu_entry({"其他", "乙表", "w_test_sheet", "乙"});
  // The same place again replaces the entry instead of adding a second item.
  host::register_menu_entry({"固定资产(&F)", "工具", "w_tool", "工具表"});

  EXPECT_EQ(texts(*main->m_main), (std::vector<std::string>{host::kSystemMenuText, "固定资产(&F)", "其他"}));
  EXPECT_EQ(texts(*main->m_main->Item(1)), (std::vector<std::string>{host::kExitItemText}));
  EXPECT_EQ(texts(*main->m_main->Item(2)), (std::vector<std::string>{"甲表", "工具"}));
  EXPECT_EQ(host::menu_entries().size(), 3u);
  EXPECT_EQ(host::menu_entries()[1].sheet_key, "工具表");
  rt::Close(*main);
}

TEST_F(MainMenuTest, SheetEntryOpensItsSheetOnceAndWindowEntryOpensAWindow) {
  host::register_menu_entry({"固定资产(&F)", "甲表", "w_test_sheet", "甲"});
  host::register_menu_entry({"固定资产(&F)", "工具", "w_tool", ""});
  main = host::open_main_window();

  ASSERT_NE(item("固定资产(&F)", "甲表"), nullptr);
  item("固定资产(&F)", "甲表")->click();
  rt::Window* sheet = host::find_sheet("甲");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Kind.get(), rt::WindowType::Sheet);
  EXPECT_EQ(sheet->Title.get(), "甲表");
  item("固定资产(&F)", "甲表")->click();
  EXPECT_EQ(main->u_tabstrip->inv_struct.of_items().size(), 1u);

  item("固定资产(&F)", "工具")->click();
  EXPECT_NE(app.find_window("w_tool"), nullptr);

  // "退出" closes the frame, its sheets with it; a closed window is gone, so
  // it is asked after by reference.
  const rt::ObjectRef<host::MainWindow> frame(main);
  item(host::kSystemMenuText, host::kExitItemText)->click();
  main = nullptr;
  EXPECT_FALSE(frame);
  EXPECT_EQ(host::find_sheet("甲"), nullptr);
}

TEST_F(MainMenuTest, ASheetThatRefusesToCloseKeepsTheMainWindowOpen) {
  main = host::open_main_window();
  rt::Window* first = main->wf_open_sheet("w_test_sheet", "甲", "甲");
  rt::Window* keeper = main->wf_open_sheet("w_keeping_sheet", "乙", "乙");
  rt::Window* last = main->wf_open_sheet("w_test_sheet", "丙", "丙");
  ASSERT_TRUE(first && keeper && last);

  keep = true;
  EXPECT_EQ(rt::Close(*main), -1);
  EXPECT_TRUE(main->is_open());
  EXPECT_EQ(host::find_sheet("甲"), nullptr);  // asked before the refusal: closed
  EXPECT_EQ(host::find_sheet("乙"), keeper);
  EXPECT_EQ(host::find_sheet("丙"), last);

  keep = false;
  EXPECT_EQ(rt::Close(*main), 1);
  EXPECT_TRUE(app.open_windows().empty());
}

}  // namespace
