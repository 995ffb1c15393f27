// The category window's start-up, its rights, the selection that ties tree
// and grid together, the popup menu, the colour change, and how the program
// opens it.
#include <map>
#include <string>
#include <vector>

#include "categories/categories.h"
#include "categories/m_product_sort_fixed.h"
#include "category_fixture.h"
#include "host/frame/rights.h"
#include "host/frame/w_main.h"
#include "support/all_or_nothing.h"

namespace categories_test {
namespace {

using host::st_windows_purview;

class CategoryWindowTest : public CategoryTest {};
FA_INSTANTIATE_ON_ENGINES(CategoryWindowTest);

TEST_P(CategoryWindowTest, StartUpOnAnEmptyTableCreatesTheRootAndShowsIt) {
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_EQ(grid_names(*w.dw_1), std::vector<std::string>{"所有类别"});
    EXPECT_EQ(outline(*w.tv_1), "所有类别");
    rt::TreeViewItem root;
    ASSERT_EQ(w.tv_1->GetItem(1, root), 1);
    EXPECT_TRUE(root.Expanded);
    EXPECT_EQ(w.ii_handle, 0);
    EXPECT_EQ(w.tv_1->selected(), 0);
    ASSERT_TRUE(w.m_r);
    EXPECT_TRUE(w.n_import);
    EXPECT_FALSE(w.cb_7->Visible);
    EXPECT_FALSE(w.tv_1->EditLabels);
  });
  EXPECT_EQ(stored(), std::vector<std::string>{"所有类别<TOP>1"});
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(CategoryWindowTest, StartUpShowsAStoredTreeExpandedInSortOrder) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
    expect_items_consistent(*w.tv_1, true);
    EXPECT_EQ(w.dw_1->RowCount(), 7);
    EXPECT_EQ(w.tv_1->ids_child->RowCount(), 7);
  });
  EXPECT_EQ(stored().size(), 7u);
}

TEST_P(CategoryWindowTest, StartUpWithoutATopRowInsertsNoRoot) {
  seed({{"电脑", "办公设备", 2}, {"办公设备", "资产", 1}});
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"办公设备", "电脑"}));
    EXPECT_EQ(w.tv_1->item_count(), 2);
  });
  EXPECT_EQ(stored(), (std::vector<std::string>{"办公设备<资产>1", "电脑<办公设备>2"}));
}

// The start-up on an empty table stores the root: with any of its statements
// or its commit failing, it either shows the stored root or says that it
// could not and ends early, leaving a window whose right click still works.
TEST_P(CategoryWindowTest, AStartUpThatCannotCreateTheRootEndsEarlyAndARightClickStillWorks) {
  const std::vector<std::string> root_stored = {"所有类别<TOP>1"};
  std::vector<std::string> told;
  int ended_early = 0;
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            clear_tables();
            ui().clear_calls();
          },
      .stored = [&] { return stored(); },
      .must_leave = [&] { return root_stored; },
      .command =
          [&] {
            with_window([&](w_product_sort_fixed& w) {
              told = ui().messages();
              if (told.empty()) {
                // The tree shows what the grid read back (nothing when that read failed).
                EXPECT_EQ(outline(*w.tv_1), w.dw_1->RowCount() > 0 ? "所有类别" : "");
                return;
              }
              ++ended_early;
              EXPECT_EQ(told, std::vector<std::string>{"初始化物资类别出错  "});
              EXPECT_EQ(ui().last("MessageBox")->args,
                        (std::vector<std::string>{"提示", "初始化物资类别出错  ", "1", "0", "1"}));
              EXPECT_EQ(w.tv_1->item_count(), 0);
              EXPECT_FALSE(w.m_r);
              EXPECT_TRUE(w.cb_1->Enabled && w.cb_2->Enabled && w.cb_3->Enabled);
              EXPECT_FALSE(w.cb_7->Visible);
              // No item to click: nothing happens, and no menu exists to show.
              w.tv_1->right_click_item(0);
              const long h = w.tv_1->InsertItemLast(0, "孤立", rt::Value("孤立"), 1);
              w.tv_1->right_click_item(h);
              EXPECT_EQ(w.ii_handle, h);
              EXPECT_TRUE(ui().calls("PopMenu").empty());
            });
          },
      .after_run = [&](const std::string&) { EXPECT_EQ(told.empty(), stored() == root_stored); },
  });
  EXPECT_GE(ended_early, 2) << "the root's insert and its commit fail";
}

struct RightsCase {
  const char* what;
  std::vector<st_windows_purview> purview;
  bool add, edit, del;            // at start-up
  bool edit_after, del_after;     // after selecting an item other than the root
};

TEST_P(CategoryWindowTest, RightsListSetsTheButtonsAtStartUpAndOnSelection) {
  seed(standard_categories());
  const std::vector<RightsCase> cases = {
      {"no entries", {}, true, true, true, true, true},
      {"add with an empty purview", {{"新增", ""}}, false, true, true, true, true},
      {"the last of two entries decides at start-up", {{"修改", "Y"}, {"修改", "N"}}, true, false, true, false, true},
      {"any denied entry disables on selection", {{"删除", "N"}, {"删除", "Y"}}, true, true, true, true, false},
      {"an empty purview is a denial on selection", {{"修改", ""}}, true, false, true, false, true},
      {"other names change nothing", {{"打印", "N"}, {"新增", "Y"}}, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    with_window([&](w_product_sort_fixed& w) {
      w.i_st_purview = c.purview;
      w.wf_purview_init();
      EXPECT_EQ(w.cb_1->Enabled.get(), c.add);
      EXPECT_EQ(w.m_r->Item(1)->Enabled.get(), c.add);
      EXPECT_EQ(w.cb_2->Enabled.get(), c.edit);
      EXPECT_EQ(w.cb_3->Enabled.get(), c.del);
      w.tv_1->SelectItem(item_of(w, "电脑"));
      EXPECT_EQ(w.cb_2->Enabled.get(), c.edit_after);
      EXPECT_EQ(w.cb_3->Enabled.get(), c.del_after);
      EXPECT_EQ(w.cb_1->Enabled.get(), c.add);  // selection leaves the add button alone
      // The root disables rename and delete whatever the rights.
      w.tv_1->SelectItem(1);
      EXPECT_FALSE(w.cb_2->Enabled);
      EXPECT_FALSE(w.cb_3->Enabled);
    });
  }
}

TEST_P(CategoryWindowTest, RightsComeFromTheCurrentUserAndBindTheAdministratorToo) {
  seed(standard_categories());
  ASSERT_EQ(host::save_user(host::sqlca, "张三", "张三"), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", "资产类别设置", "新增", true), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", "资产类别设置", "删除", false), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);
  host::set_current_user(host::NullableText("张三"));
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_TRUE(w.cb_1->Enabled);
    EXPECT_FALSE(w.cb_2->Enabled);  // no row for 修改: not granted
    EXPECT_FALSE(w.cb_3->Enabled);
  });
  // The window asks no one whether the user is the administrator.
  host::set_current_user(host::NullableText(host::kAdministrator));
  with_window([&](w_product_sort_fixed& w) {
    w.i_st_purview = {{"删除", "N"}};
    w.wf_purview_init();
    EXPECT_FALSE(w.cb_3->Enabled);
  });
}

TEST_P(CategoryWindowTest, AClickOnAnItemSelectsExactlyItsGridRow) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    auto& dw = *w.dw_1;
    dw.SelectRow(1, true);
    dw.SelectRow(3, true);
    w.tv_1->click_item(item_of(w, "打印机"));
    EXPECT_EQ(selected_rows(dw), std::vector<long>{5});
    EXPECT_EQ(dw.GetRow(), 5);
    EXPECT_EQ(w.ii_handle, item_of(w, "打印机"));

    // A name with a quote is a value like any other.
    w.tv_1->click_item(item_of(w, "O'Neil柜"));
    EXPECT_EQ(selected_rows(dw), std::vector<long>{7});

    w.tv_1->click_item(1);
    EXPECT_EQ(selected_rows(dw), std::vector<long>{1});

    // Empty space: neither the grid nor the selected handle change.
    w.tv_1->click_item(0);
    EXPECT_EQ(selected_rows(dw), std::vector<long>{1});
    EXPECT_EQ(w.ii_handle, 1);

    // An item whose category the grid does not hold clears the selection
    // and selects nothing else.
    const long ghost = w.tv_1->InsertItemLast(1, "幽灵", rt::Value("幽灵"), 1);
    w.tv_1->click_item(ghost);
    EXPECT_TRUE(selected_rows(dw).empty());

    // The keyboard moves the selection without touching the grid.
    dw.SelectRow(2, true);
    w.tv_1->SelectItem(item_of(w, "运输设备"));
    EXPECT_EQ(w.ii_handle, item_of(w, "运输设备"));
    EXPECT_EQ(selected_rows(dw), std::vector<long>{2});

    // A click into the grid does nothing at all.
    dw.SelectRow(0, false);
    dw.user_clicked(4, "lvname");
    EXPECT_TRUE(selected_rows(dw).empty());
    EXPECT_EQ(w.ii_handle, item_of(w, "运输设备"));
  });
}

TEST_P(CategoryWindowTest, RefreshKeepsTheTreeStoreWhenTheTableWasEmptiedElsewhere) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute("delete from product_sort_fixed"), 0);
    ASSERT_EQ(other->Commit(), 0);
    host::sqlca.Rollback();  // end the window's read snapshot
    w.wf_snyc_type_dw();
    EXPECT_EQ(w.dw_1->RowCount(), 0);
    EXPECT_EQ(w.tv_1->ids_child->RowCount(), 7);
    EXPECT_EQ(w.tv_1->item_count(), 7);
  });
}

TEST_P(CategoryWindowTest, RightClickSelectsTheItemAndOffersTheCommandsItsRightsAllow) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.i_st_purview = {{"新增", "N"}, {"删除", "N"}};
    w.wf_purview_init();
    ui().set_pointer(100, 200);

    w.tv_1->right_click_item(1);
    ASSERT_EQ(ui().calls("PopMenu").size(), 1u);
    EXPECT_EQ(ui().last("PopMenu")->args,
              (std::vector<std::string>{"m_product_sort_fixed", "100", "200",
                                        "新增类别 (disabled)", "修改类别 (disabled)", "删除类别 (disabled)"}));
    EXPECT_EQ(w.ii_handle, 1);

    w.tv_1->right_click_item(item_of(w, "打印机"));
    EXPECT_EQ(std::vector<std::string>(ui().last("PopMenu")->args.begin() + 3, ui().last("PopMenu")->args.end()),
              (std::vector<std::string>{"新增类别 (disabled)", "修改类别", "删除类别 (disabled)"}));
    EXPECT_EQ(w.tv_1->selected(), item_of(w, "打印机"));

    // Off any item: no menu, the selection stays.
    w.tv_1->right_click_item(0);
    EXPECT_EQ(ui().calls("PopMenu").size(), 2u);
    EXPECT_EQ(w.ii_handle, item_of(w, "打印机"));

    // "修改类别" opens the edit on the right-clicked item, not the one selected before.
    w.tv_1->SelectItem(item_of(w, "运输设备"));
    ui().answer_popup("修改类别");
    w.tv_1->right_click_item(item_of(w, "电脑"));
    EXPECT_EQ(w.tv_1->editing(), item_of(w, "电脑"));
    EXPECT_EQ(w.is_label, "电脑");
  });
}

TEST_P(CategoryWindowTest, MenuEntriesDoNothingWithoutAnOpenCategoryWindow) {
  categories::m_product_sort_fixed menu;
  menu.m_1->click();
  menu.m_3->click();
  EXPECT_TRUE(ui().calls().empty());
  EXPECT_EQ(stored(), std::vector<std::string>{});
}

TEST_P(CategoryWindowTest, ColourChangeRepaintsTheGroupBoxesAndLabelsOnly) {
  with_window([&](w_product_sort_fixed& w) {
    std::map<const rt::Control*, long> before;
    for (const rt::Control* c : w.controls()) before[c] = c->BackColor;
    w.TriggerEvent("ue_color_change", {rt::Value(255L)});
    int repainted = 0;
    for (const rt::Control* c : w.controls()) {
      const bool box_or_label = dynamic_cast<const rt::GroupBox*>(c) || dynamic_cast<const rt::StaticText*>(c);
      EXPECT_EQ(c->BackColor.get(), box_or_label ? 255 : before[c]) << c->name();
      repainted += box_or_label ? 1 : 0;
    }
    EXPECT_GT(repainted, 0);
  });
}

TEST_P(CategoryWindowTest, TheProgramOpensTheWindowByItsClassName) {
  seed(standard_categories());
  categories::register_windows();
  ASSERT_TRUE(host::window_class_registered("w_product_sort_fixed"));
  ASSERT_TRUE(host::window_class_registered("w_product_sortlist_fixed"));
  std::string title;
  ui().drive("w_product_sort_fixed", [&](rt::Window& w) {
    title = w.Title;
    // Esc presses the close button.
    EXPECT_EQ(w.press_escape(), 0);
  });
  EXPECT_EQ(categories::open_category_window(), 1);
  EXPECT_EQ(title, "资产类别设置");
  EXPECT_TRUE(app().open_windows().empty());
}

}  // namespace
}  // namespace categories_test
