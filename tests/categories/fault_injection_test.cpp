// Every command of the category window that writes (add, rename, delete,
// move, save) is run once for each of its statements with that statement
// failing, and once with its commit failing, and each time the next command
// commits what the shared transaction holds: the stored data must then be
// exactly as before or exactly as after the command, never half of it. A
// command that changed nothing says that it failed, one that changed the data
// never does, and once it has said so the window shows what is stored.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"
#include "host/spreadsheet/xls_writer.h"
#include "support/all_or_nothing.h"

namespace categories_test {
namespace {

class CategoryFaultTest : public CategoryTest {
 protected:
  using State = std::vector<std::string>;

  State state() {
    State s = stored();
    for (auto& a : stored_assets()) s.push_back("asset " + a);
    return s;
  }
  void reset() {
    clear_tables();
    seed(standard_categories());
    seed_assets("电脑", 3, "C");
    seed_assets("笔记本", 2, "N");
  }

  struct Command {
    // Brings a fresh window to where the user gives the command (no faults).
    std::function<void(w_product_sort_fixed&)> prepare;
    // The command as the user gives it.
    std::function<void(w_product_sort_fixed&)> act;
    // What the window tells when the command fails; the first one when its
    // commit fails.
    std::vector<std::string> failures;
    // Checks what the window shows once it told a failure.
    std::function<void(w_product_sort_fixed&)> shows_stored;
    // The stored categories and assets the command leaves without faults.
    State leaves;
  };

  void expect_all_or_nothing(const Command& command) {
    reset();
    const State before = state();
    std::vector<std::string> told;  // by the command, in the last run
    auto is_failure = [&](const std::string& message) {
      return std::find(command.failures.begin(), command.failures.end(), message) != command.failures.end();
    };
    auto told_failure = [&] { return std::any_of(told.begin(), told.end(), is_failure); };
    int failed_runs = 0;
    fa_test::expect_all_or_nothing({
        .reset =
            [&] {
              reset();
              ui().clear_calls();
            },
        .stored = [&] { return state(); },
        .must_leave = [&] { return command.leaves; },
        .command =
            [&] {
              told.clear();
              fa_test::FaultsHeldBack held;
              with_window([&](w_product_sort_fixed& w) {
                command.prepare(w);
                const std::size_t earlier = ui().messages().size();
                held.release();
                command.act(w);
                const auto messages = ui().messages();
                told.assign(messages.begin() + static_cast<std::ptrdiff_t>(earlier), messages.end());
                if (told_failure()) command.shows_stored(w);
              });
            },
        .after_run =
            [&](const std::string& what) {
              if (what == "commit") {
                ASSERT_FALSE(told.empty());
                EXPECT_EQ(told.back(), command.failures.front());
              }
              EXPECT_EQ(told_failure(), state() == before) << testing::PrintToString(told);
              if (told_failure()) {
                // Once, and as the command's last word.
                EXPECT_EQ(std::count_if(told.begin(), told.end(), is_failure), 1) << testing::PrintToString(told);
                EXPECT_TRUE(is_failure(told.back())) << testing::PrintToString(told);
              }
              failed_runs += told_failure() ? 1 : 0;
            },
    });
    EXPECT_GE(failed_runs, 2) << "a failing statement and the failing commit";
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryFaultTest);

// What reset() stores, as state() reads it (the categories by name, then the
// assets), with lines replaced (by "" when gone) and categories added.
std::vector<std::string> standard_state_with(
    const std::vector<std::pair<std::string, std::string>>& replaced = {},
    const std::vector<std::string>& added = {}) {
  std::vector<std::string> categories = {"O'Neil柜<所有类别>7", "办公设备<所有类别>2", "所有类别<TOP>1",
                                         "打印机<办公设备>5",   "电脑<办公设备>3",     "笔记本<电脑>4",
                                         "运输设备<所有类别>6"};
  std::vector<std::string> assets = {"asset C1:电脑", "asset C2:电脑", "asset C3:电脑", "asset N1:笔记本",
                                     "asset N2:笔记本"};
  for (const auto& [from, to] : replaced)
    for (auto* lines : {&categories, &assets})
      for (std::string& line : *lines)
        if (line == from) line = to;
  categories.insert(categories.end(), added.begin(), added.end());
  std::erase(categories, std::string());
  std::sort(categories.begin(), categories.end());  // by name, as state() reads them
  categories.insert(categories.end(), assets.begin(), assets.end());
  return categories;
}

// The tree and the grid show the stored categories.
void shows_standard_categories(w_product_sort_fixed& w) {
  EXPECT_EQ(outline(*w.tv_1), kStandardTree);
  EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"所有类别", "办公设备", "电脑", "笔记本", "打印机",
                                                           "运输设备", "O'Neil柜"}));
}

TEST_P(CategoryFaultTest, Add) {
  expect_all_or_nothing({
      .prepare = [](w_product_sort_fixed& w) { w.tv_1->click_item(item_of(w, "电脑")); },
      .act = [](w_product_sort_fixed& w) { w.cb_1->click(); },
      .failures = {"新增类别出错 "},
      .shows_stored =
          [](w_product_sort_fixed& w) {
            shows_standard_categories(w);
            EXPECT_EQ(w.tv_1->editing(), 0);
            EXPECT_FALSE(w.tv_1->EditLabels);
          },
      .leaves = standard_state_with({}, {"请输入新类别名称<电脑>8"}),
  });
}

TEST_P(CategoryFaultTest, Rename) {
  expect_all_or_nothing({
      .prepare =
          [](w_product_sort_fixed& w) {
            w.tv_1->click_item(item_of(w, "电脑"));
            w.cb_2->click();
          },
      .act = [](w_product_sort_fixed& w) { w.tv_1->end_label_edit(rt::Value("计算机")); },
      .failures = {"数据修改出错 "},
      .shows_stored = shows_standard_categories,
      // The category, its child's parent and its assets.
      .leaves = standard_state_with({{"电脑<办公设备>3", "计算机<办公设备>3"},
                                     {"笔记本<电脑>4", "笔记本<计算机>4"},
                                     {"asset C1:电脑", "asset C1:计算机"},
                                     {"asset C2:电脑", "asset C2:计算机"},
                                     {"asset C3:电脑", "asset C3:计算机"}}),
  });
}

TEST_P(CategoryFaultTest, Delete) {
  expect_all_or_nothing({
      .prepare =
          [](w_product_sort_fixed& w) {
            w.dw_1->SetItem(6, "sort", rt::Value(60L));  // a pending order code goes with it
            w.tv_1->click_item(item_of(w, "打印机"));
          },
      .act = [](w_product_sort_fixed& w) { w.cb_3->click(); },
      .failures = {"删除类别数据出错 "},
      .shows_stored = shows_standard_categories,
      .leaves = standard_state_with({{"打印机<办公设备>5", ""}, {"运输设备<所有类别>6", "运输设备<所有类别>60"}}),
  });
}

TEST_P(CategoryFaultTest, Move) {
  expect_all_or_nothing({
      .prepare = [](w_product_sort_fixed&) {},
      .act =
          [](w_product_sort_fixed& w) {
            w.tv_1->begin_drag(item_of(w, "电脑"));
            w.tv_1->drop(*w.tv_1, item_of(w, "运输设备"));
          },
      .failures = {"移动类别失败"},
      .shows_stored = shows_standard_categories,
      .leaves = standard_state_with({{"电脑<办公设备>3", "电脑<运输设备>3"}}),
  });
}

// A move is refused on what the window reads: a read that fails refuses it
// too, and never lets through a move that would break the tree.
TEST_P(CategoryFaultTest, RefusedMovesStayRefusedWhicheverReadFails) {
  const struct {
    const char* from;
    const char* to;
    const char* refusal;
  } cases[] = {
      {"所有类别", "电脑", "顶级类别无法移动"},
      {"办公设备", "电脑", "无法将上级移动到自己的下级类别中"},
      {"办公设备", "笔记本", "无法将上级移动到自己的下级类别中"},  // a grandchild
  };
  for (const auto& c : cases) {
    bool ran_out = false;
    for (long n = 1; n <= 20 && !ran_out; ++n) {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ", statement " + std::to_string(n) + " fails");
      reset();
      const State before = state();
      ui().clear_calls();
      with_window([&](w_product_sort_fixed& w) {
        host::sqlca.faults().fail_statement = n;
        w.tv_1->begin_drag(item_of(w, c.from));
        w.tv_1->drop(*w.tv_1, item_of(w, c.to));
        ran_out = host::sqlca.faults().fail_statement > 0;
        host::sqlca.faults().fail_statement = 0;
        const auto told = ui().messages();
        ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
        EXPECT_TRUE(told[0] == c.refusal || told[0] == "移动类别失败") << told[0];
        EXPECT_EQ(outline(*w.tv_1), kStandardTree);
      });
      host::sqlca.Commit();  // the next command
      EXPECT_EQ(state(), before);
    }
    EXPECT_TRUE(ran_out);
  }
}

TEST_P(CategoryFaultTest, SaveOfOrderCodes) {
  expect_all_or_nothing({
      .prepare =
          [](w_product_sort_fixed& w) {
            w.dw_1->SetItem(2, "sort", rt::Value(20L));
            w.dw_1->SetItem(5, "sort", rt::Value(50L));
          },
      .act = [](w_product_sort_fixed& w) { w.cb_5->click(); },
      .failures = {"保存失败"},
      .shows_stored =
          [](w_product_sort_fixed& w) {
            // The user's codes stay on screen, still waiting to be saved.
            EXPECT_EQ(w.dw_1->GetItem(2, "sort"), rt::Value(20L));
            EXPECT_EQ(w.dw_1->GetItem(5, "sort"), rt::Value(50L));
            EXPECT_EQ(w.dw_1->ModifiedCount(), 2);
            EXPECT_EQ(outline(*w.tv_1), kStandardTree);
          },
      .leaves = standard_state_with({{"办公设备<所有类别>2", "办公设备<所有类别>20"},
                                     {"打印机<办公设备>5", "打印机<办公设备>50"}}),
  });
}

TEST_P(CategoryFaultTest, SaveAfterAnImport) {
  host::SheetTable t{{"类别名称", "上级类别", "排序码"},
                     {{rt::Value("家具"), rt::Value("所有类别"), rt::Value(1L)},
                      {rt::Value("桌子"), rt::Value("家具"), rt::Value(2L)}}};
  const std::string path = temp_file("import.xls");
  ASSERT_TRUE(host::write_xls(path, "Sheet1", t, nullptr));
  expect_all_or_nothing({
      .prepare =
          [&](w_product_sort_fixed& w) {
            w.st_4->TriggerEvent("doubleclicked");
            ui().answer_file({1, path, "import.xls"});
            w.cb_7->click();
            ASSERT_EQ(w.flag, "1");
          },
      .act = [](w_product_sort_fixed& w) { w.cb_5->click(); },
      .failures = {"保存失败", "删除旧类别失败"},
      .shows_stored =
          [](w_product_sort_fixed& w) {
            EXPECT_EQ(w.flag, "1");  // a second save still replaces the table
            // The imported rows, and the root that the save put in for them.
            EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"家具", "桌子", "所有类别"}));
          },
      // The table holds the grid's rows alone; the assets keep their categories.
      .leaves = {"家具<所有类别>1", "所有类别<TOP>", "桌子<家具>2", "asset C1:电脑", "asset C2:电脑",
                 "asset C3:电脑", "asset N1:笔记本", "asset N2:笔记本"},
  });
}

// Single statements, checked to their commit as well.
TEST_P(CategoryFaultTest, AddWhoseCommitFailsShowsNoPlaceholder) {
  reset();
  const State before = state();
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "电脑"));
    host::sqlca.faults().fail_commit = true;
    w.cb_1->click();
    host::sqlca.faults().fail_commit = false;
    EXPECT_EQ(ui().messages().back(), "新增类别出错 ");
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
    EXPECT_EQ(w.tv_1->editing(), 0);
  });
  EXPECT_EQ(state(), before);
}

// The probe before a command fails: one reconnect is tried, and when that
// fails too the command stops before it writes or asks anything.
TEST_P(CategoryFaultTest, ALostConnectionStopsEveryCommandUnlessItCanBeMadeAgain) {
  const struct {
    const char* what;
    std::function<void(w_product_sort_fixed&)> act;
  } cases[] = {
      {"add", [](w_product_sort_fixed& w) { w.cb_1->click(); }},
      {"rename",
       [](w_product_sort_fixed& w) {
         w.cb_2->click();
         EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("计算机")), 1);
         EXPECT_TRUE(w.tv_1->EditLabels);
       }},
      {"delete", [](w_product_sort_fixed& w) { w.cb_3->click(); }},
      {"save",
       [](w_product_sort_fixed& w) {
         w.dw_1->SetItem(2, "sort", rt::Value(20L));
         w.cb_5->click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    const State before = state();
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "笔记本"));
      host::sqlca.faults().fail_probe = true;
      host::sqlca.faults().fail_connect = true;
      c.act(w);
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"连接服务器失败！"});
      ASSERT_NE(ui().last("MessageBox"), nullptr);
      EXPECT_EQ(ui().last("MessageBox")->args[0], "警告");
      EXPECT_EQ(outline(*w.tv_1), kStandardTree);
    });
    EXPECT_EQ(state(), before);
    ASSERT_EQ(host::sqlca.Connect(), 0);
  }

  // The reconnect succeeds: the command goes on as usual.
  reset();
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "笔记本"));
    host::sqlca.faults().fail_probe = true;
    ui().clear_calls();
    ui().answer_message(1);
    w.cb_3->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"是否删除类别:笔记本"});
    EXPECT_EQ(item_of(w, "笔记本"), -1);
  });
  EXPECT_EQ(committed_categories("电脑"), 0);
}

TEST_P(CategoryFaultTest, FirstStartWhoseRootCannotBeStoredSaysSo) {
  host::sqlca.faults().fail_commit = true;
  with_window([&](w_product_sort_fixed& w) {
    // The window opened on an empty table and its commit of the root failed.
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"初始化物资类别出错  "});
    EXPECT_EQ(w.tv_1->item_count(), 0);
  });
  EXPECT_FALSE(host::sqlca.faults().fail_commit);
  EXPECT_EQ(stored(), std::vector<std::string>{});
}

}  // namespace
}  // namespace categories_test
