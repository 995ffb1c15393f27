// The print menu: its two visible items at the frame's pointer, each posting
// its print to the sheet registered under the menu's key; the popup's menu is
// gone once the popup has closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/services/menus.h"
#include "register/m_product_fixed_print.h"
#include "runtime/core/menu.h"
#include "runtime/core/scripted_ui.h"
#include "support/print_sheet.h"

namespace {

// Uses PrintTest unchanged: its sheet, asset seeding, selection and the previewed_ record of each
// print; the tests below go through the sheet's ue_print event.
class PrintMenu : public fa_test::PrintTest {};

// A scripted Ui that also keeps a weak reference to the menu it popped up.
class MenuWatchingUi : public rt::ScriptedUi {
 public:
  // Stores the reference before delegating, so the answer still comes from the scripted base class
  // while the test can ask afterwards whether the menu object outlived its popup.
  rt::Menu* popup_menu(rt::Menu& menu, long x, long y) override {
    popped = rt::ObjectRef<rt::Menu>(menu);
    return ScriptedUi::popup_menu(menu, x, y);
  }
  rt::ObjectRef<rt::Menu> popped;
};

TEST_P(PrintMenu, ShowsItsTwoItemsAtTheFramePointerWithTheirPictures) {
  // Resetting gnv_coolmenu first makes loaded_menus below hold only the menu this one ue_print
  // loads.
  ui().set_pointer(320, 96);
  host::gnv_coolmenu.reset();
  EXPECT_EQ(sheet().TriggerEvent("ue_print"), 0);
  const rt::UiCall* popup = ui().last("PopMenu");
  ASSERT_NE(popup, nullptr);
  // The arguments are the menu's class name, the pointer's x and y, then the texts of the visible
  // items only, so the hidden 打印所有标签 does not appear.
  EXPECT_EQ(popup->args, (std::vector<std::string>{"m_product_fixed_print", "320", "96", "打印选中行标签",
                                                   "打印选中资产信息档案"}));
  EXPECT_EQ(host::gnv_coolmenu.loaded_menus(), std::vector<std::string>{"m_product_fixed_print"});

  // A fresh instance lists every item, hidden ones included, each with its Tag id and its picture
  // from ruvazuzed.dll.
  asset_register::m_product_fixed_print menu;
  std::vector<std::string> items;
  for (rt::Menu* item : menu.items())
    items.push_back(item->name() + " " + item->Tag.get() + " " + item->ToolbarItemName.get() +
                    (item->Visible ? "" : " hidden"));
  EXPECT_EQ(items, (std::vector<std::string>{"m_dwset id=133 ruvazuzed.dll:133",
                                             "m_打印所有标签 id=115 ruvazuzed.dll:115 hidden",
                                             "m_打印选中资产信息档案 id=147 ruvazuzed.dll:147"}));
}

TEST_P(PrintMenu, ItemsPostTheirPrintToTheRegisteredSheet) {
  add_asset("A1", {{"p_name", "打印机"}});
  select_asset("A1");
  struct Case {
    const char* item;
    const char* previewed;  // "" for nothing
  };
  for (const Case c : {Case{"打印选中行标签", "dw_print_label_one"}, Case{"打印选中资产信息档案", "dw_print_one"},
                       Case{"打印所有标签", ""}}) {
    SCOPED_TRACE(c.item);
    // Cleared for each case so the expectation below sees only this item's print.
    previewed_.clear();
    ui().answer_popup(c.item);
    sheet().TriggerEvent("ue_print");
    // Checked between TriggerEvent and drain: the print is posted to the sheet, and only the drain
    // runs it.
    EXPECT_TRUE(previewed_.empty()) << "posted, not run inside the click";
    app().drain();
    // The hidden 打印所有标签 previews nothing, which the empty string stands for.
    EXPECT_EQ(previewed_.empty() ? std::string() : previewed_[0].view, c.previewed);
  }
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(PrintMenu, WithoutARegisteredSheetAClickDoesNothing) {
  add_asset("A1");
  select_asset("A1");
  for (const char* item : {"打印选中行标签", "打印选中资产信息档案"}) {
    ui().answer_popup(item);
    // Called directly with a key under which no sheet is registered; the menu still pops up each
    // time, as the two PopMenu calls below show.
    asset_register::show_print_menu(sheet(), "折旧统计");  // nothing is registered there
    app().drain();
  }
  EXPECT_EQ(ui().calls("PopMenu").size(), 2u);
  EXPECT_TRUE(previewed_.empty());
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(PrintMenu, ThePoppedMenuIsReleasedAfterThePopup) {
  MenuWatchingUi watching;
  app().set_ui(&watching);
  sheet().TriggerEvent("ue_print");  // dismissed
  // Removed again before the stack-allocated Ui goes out of scope, so the application never keeps
  // a pointer to it.
  app().set_ui(nullptr);
  ASSERT_EQ(watching.calls("PopMenu").size(), 1u);
  // A null weak reference means the menu object was destroyed once the popup had returned.
  EXPECT_EQ(watching.popped.get(), nullptr);
}

FA_INSTANTIATE_ON_ENGINES(PrintMenu);

}  // namespace
