// The grid writes its rows as it read them, so that it never writes over
// another user's edit; what the window itself stores beside the grid (a
// rename's children) must not count as such an edit.
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"

namespace categories_test {
namespace {

class CategoryPendingOrderTest : public CategoryTest {
 protected:
  // A command of the other user on one row, committed on a connection of
  // its own.
  void other_user_runs(const std::string& sql, const std::vector<rt::Value>& params) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(sql, params), 0) << other->SQLErrText;
    ASSERT_EQ(other->SQLNRows, 1);
    ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryPendingOrderTest);

// A child's order code typed into the grid, then its parent renamed: the
// rename moves the child to the new name in the table, and the grid's
// update stores the order code with it rather than refusing the rename.
TEST_P(CategoryPendingOrderTest, ARenameStoresAChildsPendingOrderCodeWithIt) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    ASSERT_EQ(w.dw_1->GetItemString(4, "lvname"), rt::Value("笔记本"));
    w.dw_1->SetItem(4, "sort", rt::Value(40L));
    w.tv_1->click_item(item_of(w, "电脑"));
    w.cb_2->click();
    EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("台式机")), 0);
    EXPECT_TRUE(ui().messages().empty());
  });
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and lvprt = ? and sort = ?",
                            {"笔记本", "台式机", 40L}),
            1);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"电脑"}), 0);
}

// Another user stored a different order code for a category, deleted it or
// renamed it since the window read it, and this user typed an order code
// for it: the save finds the row changed, writes none of the grid's rows and
// says that the window must be opened again, also when tried again; the
// grid keeps the user's entries. The window opened again shows the stored
// order, and a save there stores.
TEST_P(CategoryPendingOrderTest, AnOrderCodeSaveOverAnotherUsersChangeOfTheRowIsRefusedUntilReopened) {
  struct Case {
    const char* what;
    std::function<void()> other_user;
    std::vector<std::string> grid;  // the order the reopened window shows
  } cases[] = {
      {"another order code",
       [&] { other_user_runs("update product_sort_fixed set sort = ? where lvname = ?", {99L, "笔记本"}); },
       {"所有类别", "办公设备", "电脑", "打印机", "运输设备", "O'Neil柜", "笔记本"}},
      {"deleted", [&] { other_user_runs("delete from product_sort_fixed where lvname = ?", {"笔记本"}); },
       {"所有类别", "办公设备", "电脑", "打印机", "运输设备", "O'Neil柜"}},
      {"renamed",
       [&] { other_user_runs("update product_sort_fixed set lvname = ? where lvname = ?", {"手提电脑", "笔记本"}); },
       {"所有类别", "办公设备", "电脑", "手提电脑", "打印机", "运输设备", "O'Neil柜"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    std::vector<std::string> stored_by_other;
    with_window([&](w_product_sort_fixed& w) {
      ASSERT_EQ(w.dw_1->GetItemString(4, "lvname"), rt::Value("笔记本"));
      w.dw_1->SetItem(4, "sort", rt::Value(40L));
      w.dw_1->SetItem(7, "sort", rt::Value(0L));  // O'Neil柜, unchanged by the other user
      c.other_user();
      stored_by_other = stored();
      for (int attempt = 1; attempt <= 2; ++attempt) {
        ui().clear_calls();
        w.cb_5->click();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
        EXPECT_EQ(ui().last("MessageBox")->args[0], "警告");
        EXPECT_EQ(w.dw_1->GetItemNumber(4, "sort").to_long(), 40);
        EXPECT_EQ(w.dw_1->GetItemNumber(7, "sort").to_long(), 0);
        EXPECT_EQ(stored(), stored_by_other);
      }
    });
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      EXPECT_EQ(grid_names(*w.dw_1), c.grid);
      w.dw_1->SetItem(w.dw_1->Find("lvname = '运输设备'", 1, w.dw_1->RowCount()), "sort", rt::Value(0L));
      w.cb_5->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
    });
    EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and sort = ?", {"运输设备", 0L}),
              1);
  }
}

}  // namespace
}  // namespace categories_test
