// The register sheet's start-up: where it opens, its toolbar, the first
// query with gs_fast, the tree built after the start-up, the rights applied to
// the toolbar and to the pane's buttons, the user's saved list layout, and the
// theme change.
#include <string>
#include <vector>

#include "host/frame/rights.h"
#include "host/services/w_dw_set.h"
#include "register_fixture.h"

namespace register_test {
namespace {

// Seeds the six standard categories and two assets before each test; A2 carries the scrapped flag
// 是, so the default filter 不显示报废资产 hides it.
class StartupTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_standard_categories();
    add_asset({"A1", "电脑甲", "电脑"});
    add_asset({"A2", "报废车", "运输设备", "是"});
  }

  // The toolbar as "text:enabled" lines.
  std::vector<std::string> toolbar() {
    // Disabled items get " (off)" appended; the separator is listed as "-".
    std::vector<std::string> out;
    for (const auto& item : sheet().uo_toolbar->items())
      out.push_back(item.text + (item.enabled ? "" : " (off)"));
    return out;
  }
};

TEST_P(StartupTest, OpensInTheTabStripUnderItsKeyWithItsToolbar) {
  open_sheet();
  // The tab strip registers the sheet under kSheetKey, and find_sheet returns this very object.
  EXPECT_EQ(host::find_sheet<w_product_fixed>(asset_register::kSheetKey), &sheet());
  EXPECT_EQ(toolbar(), (std::vector<std::string>{"新增", "修改", "删除", "-", "打印", "导入", "导出", "排序设置",
                                                 "上移 (off)", "下移 (off)", "保存排序 (off)", "帮助", "关闭"}));
  EXPECT_EQ(sheet().uo_toolbar->items()[0].picture, host::gs_ico + "add.ico");
  EXPECT_EQ(sheet().ddlb_type->text(), "不显示报废资产");
  EXPECT_EQ(sheet().ls_sql, dataviews::d_product_fixed().select);
  EXPECT_EQ(sheet().dw_2->RowCount(), 1);
}

TEST_P(StartupTest, FastStartQueriesAtOnceWithoutScrappedAssets) {
  // Only gs_fast "1" queries at open and lists A1 alone; "0", the empty string and null leave the
  // list empty.
  for (const char* fast : {"1", "0", "", "null"}) {
    SCOPED_TRACE(fast);
    if (std::string(fast) == "null") host::gs_fast.set_null(); else host::gs_fast = fast;
    open_sheet();
    EXPECT_EQ(listed(), std::string(fast) == "1" ? std::vector<std::string>{"A1"} : std::vector<std::string>{});
    EXPECT_EQ(tree_item("所有类别"), 1) << "the tree is built either way";
    // Closing and draining ends this case's sheet before the next open_sheet makes a new one under
    // the same key.
    rt::Close(sheet());
    app().drain();
  }
}

TEST_P(StartupTest, TheTreeIsBuiltOnlyAfterTheStartUpHasReturned) {
  // Opened without open_sheet's drain so the state right after start-up can be read: the list has
  // its one row, the tree none.
  rt::Window* w = main_->wf_open_sheet("w_product_fixed", asset_register::kSheetKey, asset_register::kSheetKey);
  auto* opened = dynamic_cast<w_product_fixed*>(w);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->dw_1->RowCount(), 1);
  EXPECT_EQ(opened->tv_2->item_count(), 0);
  app().drain();
  // Six items, one per seeded category, appear only once the posted build has run.
  EXPECT_EQ(opened->tv_2->item_count(), 6);
}

struct RightsCase {
  const char* user;         // "" = start without a user
  std::vector<std::string> denied;
};

TEST_P(StartupTest, RightsTheUserLacksDisableTheirToolbarItemsAndThePaneButtons) {
  const std::vector<RightsCase> cases = {
      {"管理员", {"新增", "修改", "删除"}},  // denied rows are ignored for the administrator
      {"", {}},
      {"张三", {"修改"}},
      {"李四", {"新增", "删除"}},
      {"王五", {}},
  };
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(c.user);
    const std::string user = c.user;
    // Users and rights are written only for named users other than the administrator, then
    // committed so the sheet's own reads see them.
    if (!user.empty() && user != host::kAdministrator) {
      ASSERT_EQ(host::save_user(host::sqlca, user, user), 0);
      for (const char* right : {"新增", "修改", "删除"}) {
        bool denied = false;
        for (const auto& d : c.denied) denied = denied || d == right;
        ASSERT_EQ(host::set_right(host::sqlca, user, asset_register::kSheetKey, right, !denied), 0);
      }
      ASSERT_EQ(host::sqlca.Commit(), 0);
    }
    host::set_current_user(user.empty() ? host::NullableText() : host::NullableText(user));
    open_sheet();
    // Nobody is asked when no user is set or the user is the administrator; their expectations
    // treat every right as granted.
    const bool asked = !user.empty() && user != host::kAdministrator;
    subrecords::uo_fixedinfo& pane = *sheet().tab_1;
    // Each right governs five of the pane's buttons.
    const std::vector<std::pair<std::string, std::vector<host::uo_xpbutton*>>> governed = {
        {"新增", {pane.cb_add, pane.cb_1, pane.cb_4, pane.cb_7, pane.cb_10}},
        {"修改", {pane.cb_edit, pane.cb_2, pane.cb_5, pane.cb_8, pane.cb_11}},
        {"删除", {pane.cb_delete, pane.cb_3, pane.cb_6, pane.cb_9, pane.cb_12}},
    };
    // An import adds assets; the manual order rewrites their positions.
    const std::vector<std::pair<std::string, std::vector<std::string>>> toolbar_items = {
        {"新增", {"新增", "导入"}}, {"修改", {"修改", "排序设置"}}, {"删除", {"删除"}}};
    for (const auto& [right, buttons] : governed) {
      bool denied = false;
      // A right counts as denied only for an asked user who lists it; 李四, for one, turns off 新增,
      // 导入, 删除 and their buttons, while 修改 and 排序设置 stay on.
      for (const auto& d : c.denied) denied = denied || (asked && d == right);
      for (const auto& [governing, items] : toolbar_items) {
        if (governing != right) continue;
        for (const std::string& item : items) EXPECT_EQ(sheet().uo_toolbar->of_isenabled(item), !denied) << item;
      }
      for (host::uo_xpbutton* b : buttons) EXPECT_EQ(b->Enabled.get(), !denied) << right << " " << b->name();
    }
    EXPECT_TRUE(pane.cb_13->Enabled.get()) << "the return button is under no right";
    // Closed and drained so the next case opens a fresh sheet under its own user.
    rt::Close(sheet());
    app().drain();
  }
}

// 表格设置 of the list keeps its layout for the user: the list opens with it
// the next time, for that user only.
TEST_P(StartupTest, TheListOpensAsTheUserLastSetIt) {
  // w_dw_set is registered for this test only and unregistered at its end.
  host::register_window_class<host::w_dw_set>("w_dw_set");
  auto serial_shown = [this] { return sheet().dw_1->layout().find_column("p_sn")->visible; };
  open_sheet();
  // When the sheet opens the settings dialog, the script hides p_sn and confirms with OK.
  ui().drive("w_dw_set", [](rt::Window& window) {
    auto& settings = dynamic_cast<host::w_dw_set&>(window);
    for (long r = 1; r <= settings.dw_cols->RowCount(); ++r)
      if (settings.dw_cols->GetItem(r, "col_name").to_text() == "p_sn")
        settings.dw_cols->SetItem(r, "col_visible", rt::Value("0"));
    settings.cb_ok->click();
  });
  sheet().PostEvent("ue_dwset");  // as the list's menu item does
  app().drain();
  EXPECT_FALSE(serial_shown());

  // The layout saved from the first sheet comes back for 管理员 with p_sn hidden; 张三 opens with p_sn
  // shown, and the list's rows are the same for both.
  for (const char* user : {"管理员", "张三"}) {
    SCOPED_TRACE(user);
    rt::Close(sheet());
    app().drain();
    host::set_current_user(host::NullableText(user));
    open_sheet();
    EXPECT_EQ(serial_shown(), std::string(user) != "管理员");
    EXPECT_EQ(listed(), std::vector<std::string>{"A1"});
  }
  host::unregister_window_class("w_dw_set");
}

TEST_P(StartupTest, ThemeChangeRecoloursTheBoxTheStatusLabelAndThePane) {
  open_sheet();
  // Read before the change so the tree can be shown untouched afterwards.
  const long before_tree = sheet().tv_2->BackColor;
  main_->wf_set_theme_color(12345678);
  subrecords::uo_fixedinfo& pane = *sheet().tab_1;
  EXPECT_EQ(sheet().cbx_1->BackColor.get(), 12345678);
  EXPECT_EQ(sheet().st_2->BackColor.get(), 12345678);
  EXPECT_EQ(pane.ul_newcolor, 12345678);
  // The pane also takes the new style, and each of its five pages the new colour.
  EXPECT_TRUE(pane.newstyle());
  for (rt::UserObject* page : {pane.append, pane.doc, pane.change, pane.repair, pane.borrow})
    EXPECT_EQ(page->BackColor.get(), 12345678) << page->name();
  EXPECT_EQ(sheet().tv_2->BackColor.get(), before_tree) << "no other control of the sheet";
}

// Runs each StartupTest once for every engine the macro instantiates.
FA_INSTANTIATE_ON_ENGINES(StartupTest);

}  // namespace
}  // namespace register_test
