// Every command of the category window that writes more than one statement
// (rename, delete, move, save) is run once for each of its statements with
// that statement failing, and once with its commit failing: the committed
// data must afterwards be exactly as before or exactly as after the command,
// never half of it. A failed commit is told as the command's failure, never
// as a success, and the window goes on showing what is stored.
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"
#include "host/spreadsheet/xls_writer.h"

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

  // `prepare` runs on a fresh window without faults; `act` is the command;
  // `failure` is what the window tells when the commit fails, and
  // `after_failed_commit` checks the window then.
  void expect_all_or_nothing(const std::function<void(w_product_sort_fixed&)>& prepare,
                             const std::function<void(w_product_sort_fixed&)>& act, const std::string& failure,
                             const std::function<void(w_product_sort_fixed&)>& after_failed_commit) {
    reset();
    const State before = state();
    with_window([&](w_product_sort_fixed& w) {
      prepare(w);
      act(w);
    });
    const State after = state();
    ASSERT_NE(after, before) << "the command changed nothing without faults";

    bool finished = false;
    for (long n = 1; n <= 40 && !finished; ++n) {
      SCOPED_TRACE("statement " + std::to_string(n) + " fails");
      reset();
      with_window([&](w_product_sort_fixed& w) {
        prepare(w);
        host::sqlca.faults().fail_statement = n;
        act(w);
        finished = host::sqlca.faults().fail_statement > 0;  // the command ran fewer statements
        host::sqlca.faults().fail_statement = 0;
      });
      const State now = state();
      EXPECT_TRUE(now == before || now == after) << testing::PrintToString(now);
      if (finished) {
        EXPECT_EQ(now, after);
      }
    }
    EXPECT_TRUE(finished);

    SCOPED_TRACE("the commit fails");
    reset();
    with_window([&](w_product_sort_fixed& w) {
      prepare(w);
      host::sqlca.faults().fail_commit = true;
      const std::size_t told_before = ui().messages().size();
      act(w);
      host::sqlca.faults().fail_commit = false;
      const auto told = ui().messages();
      ASSERT_GT(told.size(), told_before);
      EXPECT_EQ(told.back(), failure);
      after_failed_commit(w);
    });
    EXPECT_EQ(state(), before);
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryFaultTest);

TEST_P(CategoryFaultTest, Rename) {
  expect_all_or_nothing(
      [](w_product_sort_fixed& w) {
        w.tv_1->click_item(item_of(w, "电脑"));
        w.cb_2->click();
      },
      [](w_product_sort_fixed& w) { w.tv_1->end_label_edit(rt::Value("计算机")); }, "数据修改出错 ",
      [](w_product_sort_fixed& w) { EXPECT_EQ(outline(*w.tv_1), kStandardTree); });
}

TEST_P(CategoryFaultTest, Delete) {
  expect_all_or_nothing(
      [&](w_product_sort_fixed& w) {
        w.dw_1->SetItem(6, "sort", rt::Value(60L));  // a pending order code goes with it
        w.tv_1->click_item(item_of(w, "打印机"));
      },
      [](w_product_sort_fixed& w) { w.cb_3->click(); }, "删除类别数据出错 ",
      [](w_product_sort_fixed& w) { EXPECT_EQ(outline(*w.tv_1), kStandardTree); });
}

TEST_P(CategoryFaultTest, Move) {
  expect_all_or_nothing([](w_product_sort_fixed&) {},
                        [](w_product_sort_fixed& w) {
                          w.tv_1->begin_drag(item_of(w, "电脑"));
                          w.tv_1->drop(*w.tv_1, item_of(w, "运输设备"));
                        },
                        "移动类别失败",
                        [](w_product_sort_fixed& w) { EXPECT_EQ(outline(*w.tv_1), kStandardTree); });
}

TEST_P(CategoryFaultTest, SaveOfOrderCodes) {
  expect_all_or_nothing(
      [](w_product_sort_fixed& w) {
        w.dw_1->SetItem(2, "sort", rt::Value(20L));
        w.dw_1->SetItem(5, "sort", rt::Value(50L));
      },
      [](w_product_sort_fixed& w) { w.cb_5->click(); }, "保存失败",
      [](w_product_sort_fixed& w) {
        // The user's codes stay on screen, still waiting to be saved.
        EXPECT_EQ(w.dw_1->GetItem(2, "sort"), rt::Value(20L));
        EXPECT_EQ(w.dw_1->GetItem(5, "sort"), rt::Value(50L));
        EXPECT_EQ(w.dw_1->ModifiedCount(), 2);
      });
}

TEST_P(CategoryFaultTest, SaveAfterAnImport) {
  host::SheetTable t{{"类别名称", "上级类别", "排序码"},
                     {{rt::Value("家具"), rt::Value("所有类别"), rt::Value(1L)},
                      {rt::Value("桌子"), rt::Value("家具"), rt::Value(2L)}}};
  const std::string path = temp_file("import.xls");
  ASSERT_TRUE(host::write_xls(path, "Sheet1", t, nullptr));
  expect_all_or_nothing(
      [&](w_product_sort_fixed& w) {
        w.st_4->TriggerEvent("doubleclicked");
        ui().answer_file({1, path, "import.xls"});
        w.cb_7->click();
        ASSERT_EQ(w.flag, "1");
      },
      [](w_product_sort_fixed& w) { w.cb_5->click(); }, "保存失败",
      [](w_product_sort_fixed& w) {
        EXPECT_EQ(w.flag, "1");  // a second save still replaces the table
        // The imported rows, and the root that the save put in for them.
        EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"家具", "桌子", "所有类别"}));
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
