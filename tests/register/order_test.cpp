// The manual list order: ordering mode on the toolbar, moving the one
// highlighted row, the refusals, and saving the order as positions 1 to n.
#include <string>
#include <vector>

#include "register_fixture.h"
#include "support/all_or_nothing.h"

namespace register_test {
namespace {

class OrderTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_standard_categories();
  }
  void add_assets(const std::vector<std::pair<std::string, long>>& id_and_position) {
    for (const auto& [id, position] : id_and_position) add_asset({id, "资产" + id, "电脑", "否", position});
  }
  std::vector<std::string> positions() { return rows("select p_id, sort from Product_fixed order by p_id"); }
  // "排序设置" on, the three others off: normal mode.
  bool ordering_mode() {
    auto& bar = *sheet().uo_toolbar;
    const bool on = !bar.of_isenabled("排序设置");
    EXPECT_EQ(bar.of_isenabled("上移"), on);
    EXPECT_EQ(bar.of_isenabled("下移"), on);
    EXPECT_EQ(bar.of_isenabled("保存排序"), on);
    return on;
  }
  void highlight_only(long row) {
    sheet().dw_1->user_clicked(row, "p_id");
    app().drain();
  }
  // A, B and C stored at 10, 20 and 30, listed, and C moved above B in
  // ordering mode, nothing saved yet.
  void c_moved_above_b() {
    exec("delete from Product_fixed");
    add_assets({{"A", 10}, {"B", 20}, {"C", 30}});
    query();
    if (!ordering_mode()) click_toolbar("排序设置");
    highlight_only(3);
    click_toolbar("上移");
    ui().clear_calls();
  }
};

TEST_P(OrderTest, OrderingModeNeedsRowsInTheList) {
  open_sheet();
  click_toolbar("排序设置");
  EXPECT_EQ(messages(), std::vector<std::string>{"没有数据无法排序！"});
  EXPECT_FALSE(ordering_mode());

  add_assets({{"A", 1}});
  query();
  click_toolbar("排序设置");
  EXPECT_TRUE(ordering_mode());
  EXPECT_EQ(messages().size(), 1u);
}

TEST_P(OrderTest, MovesTakeTheOneHighlightedRowOnePlaceAndRefuseOtherwise) {
  add_assets({{"A", 1}, {"B", 2}, {"C", 3}});
  open_sheet();
  click_toolbar("排序设置");

  highlight_only(3);
  click_toolbar("上移");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(highlighted(), std::vector<long>{2}) << "the moved row stays highlighted";
  click_toolbar("上移");
  click_toolbar("上移");  // already first: nothing
  EXPECT_EQ(listed(), (std::vector<std::string>{"C", "A", "B"}));
  click_toolbar("下移");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"}));
  highlight_only(3);
  click_toolbar("下移");  // already last: nothing
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_TRUE(ui().calls("MessageBox").empty());

  sheet().dw_1->SelectRow(0, false);
  click_toolbar("上移");
  sheet().dw_1->user_rbuttondown(0, "");  // a right press below the rows highlights them all
  app().drain();
  click_toolbar("下移");
  const auto boxes = ui().calls("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].args[0], "提示信息");
  EXPECT_EQ(boxes[0].args[1], "请选择要移动的行!");
  EXPECT_EQ(boxes[1].args[0], "提示信息");
  EXPECT_EQ(boxes[1].args[1], "只能选择单行移动!");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(positions(), (std::vector<std::string>{"A|1", "B|2", "C|3"})) << "moves store nothing";
}

TEST_P(OrderTest, SaveNumbersTheListedRowsAndLeavesOrderingMode) {
  add_asset({"A", "资产A", "电脑", "否", 5});
  add_asset({"B", "资产B", "打印机", "否", 7});
  add_asset({"C", "资产C", "打印机", "否", 8});
  add_asset({"D", "资产D", "电脑", "否", 9});
  open_sheet();
  click_category("打印机");  // only B and C listed: the others keep their positions
  click_toolbar("排序设置");
  click_toolbar("保存排序");
  EXPECT_EQ(positions(), (std::vector<std::string>{"A|5", "B|1", "C|2", "D|9"}));
  EXPECT_EQ(messages(), std::vector<std::string>{"保存排序成功"});
  EXPECT_FALSE(ordering_mode());
  EXPECT_EQ(listed(), (std::vector<std::string>{"B", "C", "A", "D"})) << "queried again, without the category";
}

TEST_P(OrderTest, ASaveIsWholeOrRolledBackBeforeItsFailureIsTold) {
  open_sheet();
  fa_test::expect_all_or_nothing({
      .reset = [&] { c_moved_above_b(); },
      .stored = [&] { return positions(); },
      .must_leave = [] { return std::vector<std::string>{"A|1", "B|3", "C|2"}; },
      .command = [&] { click_toolbar("保存排序"); },
      .after_run =
          [&](const std::string& what) {
            const auto shown = messages();
            if (shown == std::vector<std::string>{"保存排序成功"}) return;  // the re-query failed
            EXPECT_EQ(shown, std::vector<std::string>{"保存排序失败"}) << what;
            EXPECT_TRUE(ordering_mode()) << "the user can save again";
            EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"})) << "the user's order stays";
          },
  });
}

TEST_P(OrderTest, ASaveThatFailedCanBeSavedAgain) {
  add_assets({{"A", 10}, {"B", 20}});
  open_sheet();
  click_toolbar("排序设置");
  highlight_only(2);
  click_toolbar("上移");
  host::sqlca.faults().fail_commit = true;
  click_toolbar("保存排序");
  EXPECT_EQ(messages(), std::vector<std::string>{"保存排序失败"});
  click_toolbar("保存排序");
  EXPECT_EQ(positions(), (std::vector<std::string>{"A|2", "B|1"}));
  EXPECT_FALSE(ordering_mode());
}

// Another user on a connection of their own writes while the list is in
// ordering mode. Two order saves each write the positions of the rows they
// list, and the later one wins: the user's save stores the order the user
// made over the one saved meanwhile, as over any other change. A row that
// is gone refuses the whole save, which stores nothing and can be made
// again.
TEST_P(OrderTest, TheLaterOrderSaveWinsAndAGoneRowRefusesTheSave) {
  struct Case {
    const char* what;
    const char* sql;
    std::vector<std::string> stored;  // after the save
  } cases[] = {
      {"another order saved", "update Product_fixed set sort = case p_id when 'A' then 3 when 'B' then 1 else 2 end",
       {"A|1", "B|3", "C|2"}},
      {"an asset renamed", "update Product_fixed set p_name = '别名' where p_id = 'B'", {"A|1", "B|3", "C|2"}},
      {"an asset deleted", "delete from Product_fixed where p_id = 'B'", {"A|10", "C|30"}},
  };
  open_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c_moved_above_b();
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(c.sql), 0) << other->SQLErrText;
    ASSERT_EQ(other->Commit(), 0);
    click_toolbar("保存排序");
    EXPECT_EQ(positions(), c.stored);
    const bool refused = c.stored.front() == "A|10";
    EXPECT_EQ(messages(), std::vector<std::string>{refused ? "保存排序失败" : "保存排序成功"});
    EXPECT_EQ(ordering_mode(), refused) << "only a failed save leaves the user in ordering mode";
    if (refused) {
      EXPECT_EQ(listed(), (std::vector<std::string>{"A", "C", "B"})) << "the user's order stays";
    }
  }
}

FA_INSTANTIATE_ON_ENGINES(OrderTest);

}  // namespace
}  // namespace register_test
