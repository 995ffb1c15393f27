// The grid writes its rows as it read them, so that it never writes over
// another user's edit; what the window itself stores beside the grid (a
// rename's children) must not count as such an edit.
#include <string>
#include <vector>

#include "category_fixture.h"

namespace categories_test {
namespace {

class CategoryPendingOrderTest : public CategoryTest {
 protected:
  // The other user's order code for one category, committed on a
  // connection of its own.
  void other_user_sets_order(const std::string& name, long sort) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute("update product_sort_fixed set sort = ? where lvname = ?", {sort, name}), 0)
        << other->SQLErrText;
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

// Another user stored a different order code for the same category since
// the window read it: the save finds the row changed, refuses, and leaves
// the other user's order code stored.
TEST_P(CategoryPendingOrderTest, AnOrderCodeSaveOverAnotherUsersChangeOfTheRowIsRefused) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    ASSERT_EQ(w.dw_1->GetItemString(4, "lvname"), rt::Value("笔记本"));
    w.dw_1->SetItem(4, "sort", rt::Value(40L));
    other_user_sets_order("笔记本", 99L);
    w.cb_5->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存失败"});
  });
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and sort = ?", {"笔记本", 99L}),
            1);
}

}  // namespace
}  // namespace categories_test
