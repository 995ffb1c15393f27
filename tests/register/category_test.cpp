// The category tree: the root made once, the tree and its expand state, and
// the category filter kept in temp_sort for the current user only.
#include <fstream>
#include <string>
#include <vector>

#include "register_fixture.h"
#include "runtime/builtins/builtins.h"
#include "support/all_or_nothing.h"

namespace register_test {
namespace {

class CategoryTest : public RegisterTest {
 protected:
  std::vector<std::string> filter_rows() {
    return rows("select username, typename from temp_sort order by username, typename");
  }
  std::vector<std::string> roots() {
    return rows("select lvname from product_sort_fixed where lvprt = 'TOP' order by lvname");
  }
  void write_config(const std::string& text) { std::ofstream(data_folder() / "config.ini") << text; }
  bool expanded(const std::string& label) {
    rt::TreeViewItem item;
    sheet().tv_2->GetItem(tree_item(label), item);
    return item.Expanded;
  }
};

TEST_P(CategoryTest, ClickStoresTheCategoryAndAllBelowItForThisUserAndListsTheirAssets) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 3});
  add_asset({"A2", "旧笔记本", "笔记本", "是", 2});
  add_asset({"A3", "打印机", "打印机", "否", 1});
  add_asset({"A4", "货车", "运输设备", "否", 4});
  add_asset({"A5", "无类别", "", "否", 5});
  exec("insert into temp_sort (username, typename) values ('别人', '运输设备')");
  exec("insert into temp_sort (username, typename) values ('管理员', '旧的')");
  open_sheet();
  sheet().sle_id->Text = "货车";  // neither the search nor the status filters a category

  click_category("办公设备");
  EXPECT_EQ(filter_rows(), (std::vector<std::string>{"别人|运输设备", "管理员|办公设备", "管理员|打印机",
                                                     "管理员|电脑", "管理员|笔记本"}));
  EXPECT_EQ(listed(), (std::vector<std::string>{"A3", "A2", "A1"})) << "by position, scrapped included";
  EXPECT_EQ(sheet().ls_sort, "办公设备");
  EXPECT_EQ(sheet().currow, 1);
  EXPECT_EQ(sheet().row_count, 3);
  EXPECT_EQ(highlighted(), std::vector<long>{1});

  click_category("笔记本");
  EXPECT_EQ(filter_rows(), (std::vector<std::string>{"别人|运输设备", "管理员|笔记本"}));
  EXPECT_EQ(listed(), std::vector<std::string>{"A2"});

  click_category("所有类别");
  EXPECT_EQ(filter_rows().size(), 7u);
  EXPECT_EQ(listed(), (std::vector<std::string>{"A3", "A2", "A1", "A4"})) << "an asset of no category is not listed";

  query("");  // the query drops the category
  EXPECT_EQ(listed(), (std::vector<std::string>{"A3", "A1", "A4", "A5"}));
}

TEST_P(CategoryTest, AnEmptyCategoryEmptiesTheListAndLeavesThePaneAlone) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 1});
  open_sheet();
  sheet().dw_1->user_clicked(1, "p_id");
  app().drain();
  click_category("运输设备");
  EXPECT_EQ(listed(), std::vector<std::string>{});
  EXPECT_EQ(sheet().ls_sort, "运输设备");
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A1");
}

TEST_P(CategoryTest, TheFilterIsReplacedWholeOrNotAtAll) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 1});
  open_sheet();
  fa_test::expect_all_or_nothing({
      .reset =
          [&] {
            exec("delete from temp_sort");
            exec("insert into temp_sort (username, typename) values ('管理员', '运输设备')");
            exec("insert into temp_sort (username, typename) values ('别人', '电脑')");
            ui().clear_calls();
          },
      .stored = [&] { return filter_rows(); },
      // This user's filter is the category and all below it; the other user's stays.
      .must_leave = [] { return std::vector<std::string>{"别人|电脑", "管理员|电脑", "管理员|笔记本"}; },
      .command = [&] { click_category("电脑"); },
      .after_run =
          [&](const std::string& what) {
            const auto shown = messages();
            if (what == "commit" || !shown.empty()) {
              EXPECT_EQ(shown, std::vector<std::string>{"处理树信息出错  "});
            }
          },
  });
}

TEST_P(CategoryTest, TheRootIsInsertedOnceAndNeverBesideAnExistingOne) {
  open_sheet();
  EXPECT_EQ(roots(), std::vector<std::string>{"所有类别"});
  EXPECT_EQ(tree_item("所有类别"), 1);
  rt::Close(sheet());
  app().drain();

  add_category("第二根", "TOP", 9);
  open_sheet();
  EXPECT_EQ(roots(), (std::vector<std::string>{"所有类别", "第二根"}));
  EXPECT_TRUE(messages().empty());
}

TEST_P(CategoryTest, AFailedRootInsertIsRolledBackAndTold) {
  host::sqlca.faults().fail_commit = true;
  open_sheet();
  EXPECT_EQ(messages(), std::vector<std::string>{"处理树信息出错  "});
  host::sqlca.Commit();
  EXPECT_EQ(roots(), std::vector<std::string>{});
  EXPECT_EQ(sheet().tv_2->item_count(), 0);
  rt::Close(sheet());
  app().drain();

  // The root's name is taken by a category that is not the root.
  ui().clear_calls();
  add_category("所有类别", "别处", 1);
  open_sheet();
  EXPECT_EQ(messages(), std::vector<std::string>{"处理树信息出错  "});
  host::sqlca.Commit();
  EXPECT_EQ(roots(), std::vector<std::string>{});
}

TEST_P(CategoryTest, ExpandStateComesFromTheSettingsAndTheBoxStoresIt) {
  add_standard_categories();
  const struct {
    const char* config;
    bool expanded;
  } cases[] = {{"", false}, {"[temp]\nproductsort_fixed= true \n", true}, {"[temp]\nproductsort_fixed=yes\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    write_config(c.config);
    open_sheet();
    EXPECT_EQ(sheet().cbx_1->Checked.get(), c.expanded);
    EXPECT_EQ(expanded("电脑"), c.expanded);
    rt::Close(sheet());
    app().drain();
  }

  open_sheet();
  const std::string ini = host::gs_path + "config.ini";
  sheet().cbx_1->click();
  EXPECT_TRUE(expanded("所有类别"));
  EXPECT_TRUE(expanded("电脑"));
  EXPECT_EQ(rt::ProfileString(ini, "temp", "productsort_fixed", ""), "true");
  sheet().cbx_1->click();
  EXPECT_FALSE(expanded("所有类别"));
  EXPECT_EQ(rt::ProfileString(ini, "temp", "productsort_fixed", ""), "false");
}

FA_INSTANTIATE_ON_ENGINES(CategoryTest);

}  // namespace
}  // namespace register_test
