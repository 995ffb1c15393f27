// The asset list: the query with its search text and status filter, the
// current row that clicks and arrow keys move, the pane feed, the
// double-click and edit on an asset that has gone, and the list's popup menu.
#include <string>
#include <vector>

#include "register_fixture.h"
#include "runtime/core/menu.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/builtins/builtins.h"

namespace register_test {
namespace {

class ListTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_standard_categories();
  }

  // The pane's five lists, their row counts in page order.
  std::vector<long> pane_rows() {
    subrecords::uo_fixedinfo& p = *sheet().tab_1;
    return {p.dw_1->RowCount(), p.dw_2->RowCount(), p.dw_3->RowCount(), p.dw_4->RowCount(), p.dw_5->RowCount()};
  }
  void add_records(const std::string& number) {
    exec("insert into Product_fixed_append (num, p_name) values (?, '键盘')", {number});
    exec("insert into Product_fixed_repair (num, reason) values (?, '换屏')", {number});
  }
  void press_key(long key) {
    sheet().dw_1->user_key(key);
    app().drain();
  }
};

TEST_P(ListTest, StatusListsScrappedAssetsByTheirFlagAndUnflaggedAsNotScrapped) {
  add_asset({"A1", "在用", "电脑", "否", 1});
  add_asset({"A2", "报废", "电脑", "是", 2});
  add_asset({"A3", "无标记", "电脑", std::nullopt, 3});
  open_sheet();
  const struct {
    int index;
    std::vector<std::string> ids;
  } cases[] = {
      {1, {"A1", "A2", "A3"}},  // 显示全部资产
      {2, {"A1", "A3"}},        // 不显示报废资产
      {3, {"A2"}},              // 只显示报废资产
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sheet().ddlb_type->ItemText(c.index));
    sheet().ddlb_type->user_select(c.index);
    app().drain();
    EXPECT_EQ(listed(), c.ids);
  }
}

TEST_P(ListTest, SearchMatchesNumberNameOrSerialAndAlwaysTravelsAsABoundValue) {
  add_asset({"A-1", "O'Neil柜", "电脑", "否", 1});
  add_asset({"A-2", "百分之50%折扣", "电脑", "否", 2});
  add_asset({"A_3", "普通桌", "电脑", "否", 3, "SN-桌"});
  add_asset({"B-4", "椅子", "电脑", "否", 4});
  open_sheet();
  const struct {
    std::string search;
    std::vector<std::string> ids;
  } cases[] = {
      {"O'Neil", {"A-1"}},
      {"'", {"A-1"}},
      {"%", {"A-1", "A-2", "A_3", "B-4"}},   // a percent sign matches everything
      {"A_", {"A-1", "A-2", "A_3"}},         // an underscore matches any one character
      {"  椅子  ", {"B-4"}},                 // blanks around the text do not count
      {"   ", {"A-1", "A-2", "A_3", "B-4"}}, // blanks only: no search
      {"SN-桌", {"A_3"}},
      {"50%折", {"A-2"}},
      {"') or 1=1 --", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("search [" + c.search + "]");
    query(c.search);
    EXPECT_EQ(listed(), c.ids);
    const std::string trimmed = rt::Trim(c.search);
    if (!trimmed.empty()) {
      EXPECT_EQ(sheet().dw_1->GetSQLSelect().find(trimmed), std::string::npos);
    }
  }
}

// A query makes row 1 current and its asset the pane's: the pane's lists then
// hold that asset's records, never those of the asset fed before, so a
// command or a double-click on them acts on a record of the pane's asset.
TEST_P(ListTest, QueryMakesRowOneCurrentAndThePaneShowsOnlyItsAssetsRecords) {
  add_asset({"A1", "甲", "电脑", "否", 2});
  add_asset({"A2", "乙", "电脑", "否", 1});
  add_records("A1");
  exec("insert into Product_fixed_files (num, filename) values ('A2', '说明书')");
  open_sheet();
  EXPECT_EQ(listed(), (std::vector<std::string>{"A2", "A1"})) << "ordered by the manual position";
  sheet().dw_1->user_clicked(2, "p_id");
  app().drain();
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A1");
  EXPECT_EQ(pane_rows(), (std::vector<long>{1, 0, 0, 1, 0}));

  query();
  EXPECT_EQ(highlighted(), std::vector<long>{1});
  EXPECT_EQ(sheet().currow, 1);
  EXPECT_EQ(sheet().row_count, 2);
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2");
  EXPECT_EQ(pane_rows(), (std::vector<long>{0, 1, 0, 0, 0})) << "A2's records, not A1's";
  EXPECT_EQ(sheet().tab_1->dw_2->GetItemString(1, "num").to_text(), "A2");

  query("没有这个");
  EXPECT_EQ(sheet().currow, 1);
  EXPECT_EQ(sheet().row_count, 0);
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2") << "a query without rows leaves the pane alone";
  EXPECT_EQ(pane_rows(), (std::vector<long>{0, 1, 0, 0, 0}));

  query("甲");
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A1");
  EXPECT_EQ(pane_rows(), (std::vector<long>{1, 0, 0, 1, 0}));
}

// On PostgreSQL the list reads the asset table through the index of its
// position, in order, instead of sorting the whole table: the position
// refuses nulls, so its ORDER BY needs no rule for where they go.
TEST_P(ListTest, ListReadsThePositionIndexInOrderOnPostgreSQL) {
  if (!on_postgres()) GTEST_SKIP() << "the plan is PostgreSQL's";
  exec("insert into Product_fixed (p_id, p_name, p_sort, p_stop, sort) "
       "select 'A' || i, '资产', '电脑', '否', i from generate_series(1, 20000) as g(i)");
  exec("analyze Product_fixed");
  open_sheet();
  query();
  ASSERT_EQ(sheet().dw_1->RowCount(), 20000);
  // The list's statement as the server keeps it, planned again for the
  // value it ran with (EXECUTE takes no parameters of its own).
  const std::vector<std::string> prepared =
      rows("select name from pg_prepared_statements where statement like ?",
           {rt::Value("%from Product_fixed where 1 =1 %order by sort%")});
  ASSERT_EQ(prepared.size(), 1u);
  ASSERT_EQ(prepared[0].find_first_not_of("fa_0123456789"), std::string::npos) << prepared[0];
  std::string plan;
  for (const std::string& line : rows("explain execute " + prepared[0] + "('是')"))
    plan += line + "\n";
  EXPECT_NE(plan.find("Index Scan using product_fixed_order_ix"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
}

// Assets of equal position (every new asset gets 0) stand by their number,
// on both engines, by the query and by a category click alike, and an asset
// edited meanwhile keeps its place: the row under the user's next click is
// the one it was.
TEST_P(ListTest, EqualPositionsStandByNumberThroughEdits) {
  for (const char* id : {"C", "A", "D", "B"}) add_asset({id, "资产", "电脑", "否", 0});
  add_asset({"E", "资产", "电脑", "否", -1});
  open_sheet();
  const std::vector<std::string> ordered = {"E", "A", "B", "C", "D"};
  for (int edit = 0; edit < 3; ++edit) {
    SCOPED_TRACE(edit);
    query();
    EXPECT_EQ(listed(), ordered);
    click_category("电脑");
    EXPECT_EQ(listed(), ordered);
    // An edit as the card saves one: a new version of the row.
    exec("update Product_fixed set p_name = ? where p_id = ?", {"改" + std::to_string(edit), ordered[edit + 1]});
  }
}

TEST_P(ListTest, ClicksAndArrowKeysMoveTheCurrentRowAndFeedThePane) {
  for (int i = 1; i <= 3; ++i) add_asset({"A" + std::to_string(i), "资产", "电脑", "否", i});
  add_records("A2");
  open_sheet();
  sheet().dw_1->user_clicked(0, "");  // the header
  app().drain();
  EXPECT_EQ(pane_rows(), (std::vector<long>{0, 0, 0, 0, 0})) << "a click outside the rows feeds nothing";

  press_key(40);
  EXPECT_EQ(sheet().currow, 2);
  EXPECT_EQ(highlighted(), std::vector<long>{2});
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2");
  EXPECT_EQ(pane_rows(), (std::vector<long>{1, 0, 0, 1, 0}));

  press_key(40);
  press_key(40);  // already on the last row
  EXPECT_EQ(sheet().currow, 3);
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A3");
  EXPECT_EQ(pane_rows(), (std::vector<long>{0, 0, 0, 0, 0}));

  sheet().dw_1->user_clicked(1, "p_name");
  app().drain();
  EXPECT_EQ(sheet().currow, 1);
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A1");
  press_key(38);  // already on the first row: nothing is fed again
  EXPECT_EQ(sheet().currow, 1);
  press_key(65);  // any other key
  EXPECT_EQ(sheet().currow, 1);
  EXPECT_EQ(sheet().row_count, 3);
}

TEST_P(ListTest, ArrowKeysAfterAnEmptyCategoryNeverReadPastTheList) {
  for (int i = 1; i <= 3; ++i) add_asset({"A" + std::to_string(i), "资产", "电脑", "否", i});
  open_sheet();
  sheet().dw_1->user_clicked(3, "p_id");
  app().drain();
  click_category("运输设备");  // no assets: currow stays as it was
  ASSERT_EQ(sheet().dw_1->RowCount(), 0);
  for (long key : {38L, 40L, 38L}) {
    press_key(key);
    EXPECT_LE(sheet().currow, 1);
    EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A3");
  }
  click_category("电脑");
  press_key(40);
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2");
}

TEST_P(ListTest, EditAndDoubleClickOpenTheCardOnlyForAnAssetThatStillExists) {
  add_asset({"A1", "甲", "电脑", "否", 1});
  add_asset({"A2", "乙", "电脑", "否", 2});
  open_sheet();
  sheet().dw_1->user_doubleclicked(2, "p_id");
  app().drain();
  ASSERT_EQ(card_stand_in::opened().size(), 1u);
  EXPECT_EQ(card_stand_in::opened()[0].flag, "A2");
  EXPECT_TRUE(messages().empty());

  // Another user deletes A2 behind the list's back.
  exec("delete from Product_fixed where p_id = 'A2'");
  sheet().dw_1->user_doubleclicked(2, "p_id");
  app().drain();
  EXPECT_EQ(messages(), (std::vector<std::string>{"该资产不存在了"}));
  EXPECT_EQ(listed(), std::vector<std::string>{"A1"}) << "queried again after the message";

  exec("delete from Product_fixed where p_id = 'A1'");
  click_toolbar("修改");  // the current row, A1
  EXPECT_EQ(messages(), (std::vector<std::string>{"该资产不存在了", "该资产不存在了"}));
  EXPECT_EQ(listed(), std::vector<std::string>{});
  EXPECT_EQ(card_stand_in::opened().size(), 1u);

  sheet().dw_1->user_doubleclicked(0, "");
  click_toolbar("修改");  // an empty list: nothing
  EXPECT_EQ(messages().size(), 2u);
}

// A stand-in for the host's column settings window, which ue_dwset opens.
class dw_set_stand_in : public rt::Window {
 public:
  static int& opened() {
    static int count = 0;
    return count;
  }
  dw_set_stand_in() {
    set_class_name("w_dw_set");
    Kind = rt::WindowType::Response;
    on("open", [] { ++opened(); });
  }
};

TEST_P(ListTest, RightButtonHighlightsTheRowAndItsMenuReachesTheSheetThroughTheRegistry) {
  host::register_window_class<dw_set_stand_in>("w_dw_set");
  dw_set_stand_in::opened() = 0;
  add_asset({"A1", "甲", "电脑", "否", 1});
  add_asset({"A2", "乙", "电脑", "否", 2});
  open_sheet();
  ui().answer_popup("表格设置");
  sheet().dw_1->user_rbuttondown(2, "p_id");
  app().drain();
  const rt::UiCall* popup = ui().last("PopMenu");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->args[0], "m_product_fixed");
  EXPECT_EQ(popup->args.back(), "表格设置");
  EXPECT_EQ(highlighted(), std::vector<long>{2});
  EXPECT_EQ(sheet().currow, 1) << "the right button moves no current row";
  EXPECT_EQ(dw_set_stand_in::opened(), 1);
  host::unregister_window_class("w_dw_set");
}

// A scripted Ui that also keeps a weak reference to each menu it popped up.
class MenuWatchingUi : public rt::ScriptedUi {
 public:
  rt::Menu* popup_menu(rt::Menu& menu, long x, long y) override {
    popped.emplace_back(menu);
    return ScriptedUi::popup_menu(menu, x, y);
  }
  std::vector<rt::ObjectRef<rt::Menu>> popped;
};

TEST_P(ListTest, TheListMenuAndTheHelpMenuAreReleasedAfterTheirPopup) {
  add_asset({"A1", "甲", "电脑", "否", 1});
  host::gs_isshowhelp = "1";
  open_sheet();
  MenuWatchingUi watching;
  app().set_ui(&watching);
  sheet().dw_1->user_rbuttondown(1, "p_id");  // dismissed
  click_toolbar("帮助");
  app().set_ui(nullptr);
  ASSERT_EQ(watching.popped.size(), 2u);
  for (const auto& menu : watching.popped) EXPECT_EQ(menu.get(), nullptr);
}

FA_INSTANTIATE_ON_ENGINES(ListTest);

}  // namespace
}  // namespace register_test
