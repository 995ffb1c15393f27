// The category picker: what it answers for each way of closing it, and the
// tree it shows.
#include <functional>
#include <string>
#include <vector>

#include "category_fixture.h"

namespace categories_test {
namespace {

class CategoryPickerTest : public CategoryTest {};
FA_INSTANTIATE_ON_ENGINES(CategoryPickerTest);

// Walks the handles 1 through item_count in order and returns the first one whose label equals
// `name`, or -1 when no item has that label, so a case that names an absent category clicks handle
// -1.
long picker_item(w_product_sortlist_fixed& p, const std::string& name) {
  rt::TreeViewItem item;
  for (long h = 1; h <= p.tv_2->item_count(); ++h)
    if (p.tv_2->GetItem(h, item) == 1 && item.Label == name) return h;
  return -1;
}

// Each case runs its act in a picker opened by pick, and pick's return value is the answer
// compared; a case whose act closes nothing, as the title-bar case, expects "cancel".
TEST_P(CategoryPickerTest, AnswersTheChosenCategoryOrCancelHoweverItCloses) {
  seed(standard_categories());
  struct Case {
    const char* what;
    std::function<void(w_product_sortlist_fixed&)> act;
    std::string answer;
  } cases[] = {
      {"double-click on the root", [](auto& p) { p.tv_2->double_click_item(1); }, "所有类别"},
      {"click A, click B, select",
       [](auto& p) {
         p.tv_2->click_item(picker_item(p, "电脑"));
         p.tv_2->click_item(picker_item(p, "O'Neil柜"));
         p.cb_add->click();
       },
       "O'Neil柜"},
      {"click A, keys to B, select",
       [](auto& p) {
         p.tv_2->click_item(picker_item(p, "电脑"));
         p.tv_2->select_by_user(picker_item(p, "打印机"));
         p.cb_add->click();
       },
       "打印机"},
      {"keys only, select",
       [](auto& p) {
         p.tv_2->select_by_user(picker_item(p, "运输设备"));
         EXPECT_TRUE(p.cb_add->Enabled);
         p.cb_add->click();
       },
       "运输设备"},
      {"click A, click empty space, select",
       [](auto& p) {
         p.tv_2->click_item(picker_item(p, "笔记本"));
         // Handle 0 is empty space: the click keeps the earlier selection, so select stays enabled
         // and answers 笔记本.
         p.tv_2->click_item(0);
         EXPECT_TRUE(p.cb_add->Enabled);
         p.cb_add->click();
       },
       "笔记本"},
      {"a double-click on empty space keeps it open",
       [](auto& p) {
         // A double-click on empty space must not close the picker; only the following
         // double-click on an item answers it.
         p.tv_2->double_click_item(0);
         EXPECT_TRUE(p.is_open());
         p.tv_2->double_click_item(picker_item(p, "打印机"));
       },
       "打印机"},
      {"关闭(&E)", [](auto& p) { p.cb_2->click(); }, "cancel"},
      {"Esc", [](auto& p) { p.press_escape(); }, "cancel"},
      {"the title bar", [](auto&) {}, "cancel"},
      {"select cannot be pressed before a click", [](auto& p) { EXPECT_EQ(p.cb_add->click(), -1); }, "cancel"},
  };
  // The categories are seeded once, and every case gets its own call to pick.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick(c.act), c.answer);
  }
}

TEST_P(CategoryPickerTest, ShowsTheStoredTreeExpandedUnderItsFirstTopItem) {
  // Two rows have the parent TOP, so the outline shows two top items joined by ";"; only the
  // branch of the first, 所有类别, is expected expanded.
  seed({{"所有类别", "TOP", 1}, {"办公设备", "所有类别", 2}, {"电脑", "办公设备", 3}, {"备用", "TOP", 4},
        {"旧件", "备用", 5}});
  std::string id;
  pick([&](w_product_sortlist_fixed& p) {
    // Read while the picker is open and checked after pick returns.
    id = p.ls_id;
    EXPECT_EQ(p.Title.get(), "物资类别选择");
    EXPECT_FALSE(p.cb_add->Enabled);
    EXPECT_EQ(outline(*p.tv_2), "所有类别(办公设备(电脑));备用(旧件)");
    rt::TreeViewItem item;
    for (const char* name : {"所有类别", "办公设备"}) {
      p.tv_2->GetItem(picker_item(p, name), item);
      EXPECT_TRUE(item.Expanded) << name;
    }
    p.tv_2->GetItem(picker_item(p, "备用"), item);
    EXPECT_FALSE(item.Expanded);
    EXPECT_EQ(p.tv_2->selected(), 0);
    // The event's argument, 65280, is expected back as st_1's background colour.
    p.TriggerEvent("ue_color_change", {rt::Value(65280L)});
    EXPECT_EQ(p.st_1->BackColor.get(), 65280);
  });
  EXPECT_EQ(id, "modi");
}

TEST_P(CategoryPickerTest, WithNoCategoriesOnlyCancelIsPossible) {
  const std::string answer = pick([&](w_product_sortlist_fixed& p) {
    // With an empty table a click on empty space has nothing to select, so select stays disabled
    // and only closing is left.
    EXPECT_EQ(p.tv_2->item_count(), 0);
    p.tv_2->click_item(0);
    EXPECT_FALSE(p.cb_add->Enabled);
    p.cb_2->click();
  });
  EXPECT_EQ(answer, "cancel");
}

}  // namespace
}  // namespace categories_test
