// The asset commands of the toolbar: new (in the category last clicked),
// delete with its cascade over the seven tables, import (and the rights it
// and the manual order ask) and help.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/frame/rights.h"
#include "host/services/externals.h"
#include "host/services/w_dw_print_preview.h"
#include "register/asset_list_commands.h"
#include "register_fixture.h"
#include "support/all_or_nothing.h"

namespace register_test {
namespace {

// A stand-in for the host's import window, recording the kind it was given.
class import_stand_in : public rt::Window {
 public:
  static std::vector<std::string>& kinds() {
    static std::vector<std::string> list;
    return list;
  }
  import_stand_in() {
    set_class_name("w_import");
    Kind = rt::WindowType::Response;
    on("open", [] { kinds().push_back(rt::Application::current().message().StringParm); });
  }
};

class CommandsTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_standard_categories();
  }

  // An asset with a photo row and one row in each of the five record tables.
  void add_asset_with_everything(const std::string& id, long position) {
    add_asset({id, "资产" + id, "电脑", "否", position});
    exec("insert into product_photo_fixed (p_id, path) values (?, 'x.jpg')", {id});
    for (const char* table : {"Product_fixed_append", "Product_fixed_files", "Product_fixed_change",
                              "Product_fixed_repair", "Product_fixed_borrow"})
      exec(std::string("insert into ") + table + " (num) values (?)", {id});
  }
  // Every stored row that belongs to an asset, as "table:number".
  std::vector<std::string> stored_assets() {
    return rows(
        "select 'asset:' || p_id from Product_fixed union all "
        "select 'photo:' || p_id from product_photo_fixed union all "
        "select 'append:' || num from Product_fixed_append union all "
        "select 'files:' || num from Product_fixed_files union all "
        "select 'change:' || num from Product_fixed_change union all "
        "select 'repair:' || num from Product_fixed_repair union all "
        "select 'borrow:' || num from Product_fixed_borrow order by 1");
  }
};

TEST_P(CommandsTest, NewOpensTheCardInTheCategoryLastClicked) {
  open_sheet();
  click_toolbar("新增");  // an empty list, no category clicked yet
  click_category("笔记本");
  click_toolbar("新增");
  ASSERT_EQ(card_stand_in::opened().size(), 2u);
  EXPECT_EQ(card_stand_in::opened()[0].flag, "new");
  EXPECT_EQ(card_stand_in::opened()[0].p_sort.to_text(), "");
  EXPECT_EQ(card_stand_in::opened()[1].flag, "new");
  EXPECT_EQ(card_stand_in::opened()[1].p_sort.to_text(), "笔记本");
}

TEST_P(CommandsTest, DeleteAsksFirstAndAnswerNoChangesNothing) {
  add_asset_with_everything("A1", 1);
  open_sheet();
  const auto before = stored_assets();
  ui().answer_message(2);
  click_toolbar("删除");
  EXPECT_EQ(messages(), std::vector<std::string>{"确定删除【A1】吗？"});
  host::sqlca.Commit();
  EXPECT_EQ(stored_assets(), before);

  exec("delete from Product_fixed");
  exec("delete from product_photo_fixed");
  query();
  ui().clear_calls();
  click_toolbar("删除");  // an empty list asks nothing
  EXPECT_TRUE(ui().calls().empty());
}

// The question waits for the user with nothing open on the server, though
// the list was read just before; the delete then runs as answered.
TEST_P(CommandsTest, TheDeleteQuestionWaitsWithNothingOpen) {
  add_asset_with_everything("A1", 1);
  open_sheet();
  EXPECT_EQ(rows("select p_id from Product_fixed"), std::vector<std::string>{"A1"});
  ui().answer_message(1, [&] { EXPECT_FALSE(idle_in_transaction()); });
  click_toolbar("删除");
  EXPECT_EQ(messages(), std::vector<std::string>{"确定删除【A1】吗？"});
  EXPECT_TRUE(stored_assets().empty());
}

TEST_P(CommandsTest, DeleteRemovesTheAssetWithEverythingOfItOrNothing) {
  open_sheet();
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            for (const char* table : {"Product_fixed", "product_photo_fixed", "Product_fixed_append",
                                      "Product_fixed_files", "Product_fixed_change", "Product_fixed_repair",
                                      "Product_fixed_borrow"})
              exec(std::string("delete from ") + table);
            add_asset_with_everything("A1", 1);
            add_asset_with_everything("B2", 2);
            query();
            ui().clear_calls();
            ui().answer_message(1);
          },
      .stored = [&] { return stored_assets(); },
      // A1 goes from all seven tables; B2 keeps its seven rows.
      .must_leave =
          [] {
            return std::vector<std::string>{"append:B2", "asset:B2",  "borrow:B2", "change:B2",
                                            "files:B2",  "photo:B2",  "repair:B2"};
          },
      .command = [&] { click_toolbar("删除"); },
      .after_run =
          [&](const std::string& what) {
            const auto shown = messages();
            const std::vector<std::string> failures = {
                asset_register::kDeleteAssetFailed,  asset_register::kDeletePhotoFailed,
                asset_register::kDeleteAppendFailed, asset_register::kDeleteFilesFailed,
                asset_register::kDeleteChangeFailed, asset_register::kDeleteRepairFailed,
                asset_register::kDeleteBorrowFailed};
            ASSERT_GE(shown.size(), 1u);
            EXPECT_EQ(shown[0], "确定删除【A1】吗？");
            if (what == "commit") {
              EXPECT_EQ(shown, (std::vector<std::string>{"确定删除【A1】吗？", "删除资产信息失败"}));
            } else if (shown.size() > 1) {
              ASSERT_EQ(shown.size(), 2u);
              EXPECT_NE(std::find(failures.begin(), failures.end(), shown[1]), failures.end()) << shown[1];
              EXPECT_EQ(listed(), (std::vector<std::string>{"A1", "B2"})) << "not queried again after a failure";
            }
          },
  });
}

// After a delete the list is queried again and the pane shows the new
// current asset's records; with no asset left it shows none and offers no
// command on the deleted asset.
TEST_P(CommandsTest, AfterADeleteTheListIsQueriedAgainAndThePaneNeverShowsTheDeletedAsset) {
  add_asset_with_everything("A1", 1);
  add_asset_with_everything("B2", 2);
  open_sheet();
  sheet().dw_1->user_clicked(1, "p_id");
  app().drain();
  subrecords::uo_fixedinfo& pane = *sheet().tab_1;
  ui().answer_message(1);
  click_toolbar("删除");
  EXPECT_EQ(messages(), std::vector<std::string>{"确定删除【A1】吗？"}) << "no message tells of the success";
  EXPECT_EQ(listed(), std::vector<std::string>{"B2"});
  EXPECT_EQ(pane.is_str_product.p_id, "B2");
  for (host::u_dw1* list : {pane.dw_1, pane.dw_2, pane.dw_3, pane.dw_4, pane.dw_5}) {
    ASSERT_EQ(list->RowCount(), 1) << list->DataObject.get();
    EXPECT_EQ(list->GetItemString(1, "num").to_text(), "B2") << list->DataObject.get();
  }

  ui().clear_calls();
  ui().answer_message(1);
  click_toolbar("删除");
  EXPECT_EQ(listed(), std::vector<std::string>{});
  EXPECT_EQ(pane.is_str_product.p_id, "");
  for (host::u_dw1* list : {pane.dw_1, pane.dw_2, pane.dw_3, pane.dw_4, pane.dw_5})
    EXPECT_EQ(list->RowCount(), 0) << list->DataObject.get();
  pane.cb_7->click();  // a repair for the deleted asset
  app().drain();
  EXPECT_EQ(messages(), (std::vector<std::string>{"确定删除【B2】吗？", "请先选中固定资产"}));
}

TEST_P(CommandsTest, DeleteOfAnAssetGoneMeanwhileTouchesNothing) {
  add_asset_with_everything("A1", 1);
  open_sheet();
  exec("delete from Product_fixed where p_id = 'A1'");
  const auto before = stored_assets();
  ui().answer_message(1);
  click_toolbar("删除");
  EXPECT_EQ(messages(), (std::vector<std::string>{"确定删除【A1】吗？", "删除资产信息失败"}));
  host::sqlca.Commit();
  EXPECT_EQ(stored_assets(), before);
  EXPECT_EQ(listed(), std::vector<std::string>{"A1"});
}

TEST_P(CommandsTest, ImportOpensTheHostsImportWindowForAssets) {
  host::register_window_class<import_stand_in>("w_import");
  import_stand_in::kinds().clear();
  open_sheet();
  click_toolbar("导入");
  EXPECT_EQ(import_stand_in::kinds(), std::vector<std::string>{"fixed"});
  host::unregister_window_class("w_import");
}

// Raised by name, as the host may raise any toolbar event, an import and the
// manual order still ask the right the toolbar follows: 新增 for the import,
// 修改 for the order. The user is told; no window opens and no position moves.
TEST_P(CommandsTest, ImportAndTheManualOrderAskTheirRightWhenRaisedByName) {
  host::register_window_class<import_stand_in>("w_import");
  for (const auto& [id, position] : {std::pair{"A1", 1L}, {"A2", 2L}}) add_asset({id, id, "电脑", "否", position});
  ASSERT_EQ(host::save_user(host::sqlca, "张三", "张三"), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", asset_register::kSheetKey, "新增", false), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", asset_register::kSheetKey, "修改", false), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);
  struct Case {
    const char* user;
    bool refused;
  };
  for (const Case c : {Case{"张三", true}, Case{"管理员", false}}) {
    SCOPED_TRACE(c.user);
    host::set_current_user(host::NullableText(c.user));
    import_stand_in::kinds().clear();
    ui().clear_calls();
    open_sheet();
    const std::vector<std::string> stored = rows("select p_id, sort from Product_fixed order by p_id");

    sheet().TriggerEvent("ue_import");
    sheet().TriggerEvent("ue_sort");
    sheet().dw_1->SelectRow(0, false);
    sheet().dw_1->SelectRow(2, true);
    sheet().TriggerEvent("ue_sortup");
    sheet().TriggerEvent("ue_save");
    app().drain();
    if (c.refused) {
      EXPECT_TRUE(import_stand_in::kinds().empty());
      EXPECT_EQ(messages(), (std::vector<std::string>{"你没有新增权限", "你没有修改权限", "你没有修改权限",
                                                      "你没有修改权限"}));
      EXPECT_EQ(rows("select p_id, sort from Product_fixed order by p_id"), stored);
      EXPECT_EQ(listed(), (std::vector<std::string>{"A1", "A2"}));
    } else {
      EXPECT_EQ(import_stand_in::kinds(), std::vector<std::string>{"fixed"});
      EXPECT_EQ(messages(), std::vector<std::string>{"保存排序成功"});
      EXPECT_EQ(listed(), (std::vector<std::string>{"A2", "A1"}));
    }
    rt::Close(sheet());
    app().drain();
  }
  host::unregister_window_class("w_import");
}

TEST_P(CommandsTest, HelpOpensTheTopicOrPopsTheHelpMenu) {
  host::gs_helppath = host::gs_path;
  std::ofstream(data_folder() / "固定资产管理.html") << "<html></html>";
  open_sheet();
  for (const char* setting : {"0", "", "null"}) {
    SCOPED_TRACE(setting);
    if (std::string(setting) == "null") host::gs_isshowhelp.set_null(); else host::gs_isshowhelp = setting;
    ui().clear_calls();
    click_toolbar("帮助");
    ASSERT_EQ(ui().calls("OpenDocument").size(), 1u);
    EXPECT_NE(ui().calls("OpenDocument")[0].args[0].find("固定资产管理.html"), std::string::npos);
  }
  host::gs_isshowhelp = "1";
  ui().clear_calls();
  ui().answer_popup("帮助主题");
  click_toolbar("帮助");
  const rt::UiCall* popup = ui().last("PopMenu");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->args[0], "m_help");
  EXPECT_EQ(ui().calls("OpenDocument").size(), 1u) << "its topic item opens the register's topic";
}

// The toolbar's "打印" on the sheet itself: its print menu's two items print
// the list's current asset through the sheet's own hidden print views.
TEST_P(CommandsTest, PrintMenuOfTheSheetPrintsTheCurrentAsset) {
  host::register_externals();  // the label library's Make
  add_asset({"A1", "台式机", "电脑", "否", 1});
  add_asset({"B/2", "打印机", "打印机", "否", 2});
  exec("insert into Product_fixed_append (num, p_name) values ('B/2', '硒鼓')");
  std::vector<std::string> previewed;
  ui().drive("w_dw_print_preview", [&](rt::Window& w) {
    auto* view = dynamic_cast<rt::DataWindow*>(dynamic_cast<host::w_dw_print_preview&>(w).view());
    ASSERT_NE(view, nullptr);
    previewed.push_back(view->name() + " " + view->DataObject.get() + " " +
                        view->GetItemString(1, "p_id").to_text());
  });
  open_sheet();
  sheet().dw_1->user_clicked(2, "p_id");
  app().drain();
  for (const char* item : {"打印选中行标签", "打印选中资产信息档案"}) {
    ui().answer_popup(item);
    click_toolbar("打印");
  }
  EXPECT_EQ(ui().last("PopMenu")->args[0], "m_product_fixed_print");
  EXPECT_EQ(previewed, (std::vector<std::string>{"dw_print_label_one d_product_fixed_print_label_one B/2",
                                                 "dw_print_one d_product_fixed_print_append B/2"}));
  EXPECT_TRUE(std::filesystem::exists(data_folder() / "photo" / "B%2F2.bmp"));
  EXPECT_TRUE(messages().empty());
}

FA_INSTANTIATE_ON_ENGINES(CommandsTest);

}  // namespace
}  // namespace register_test
