// The category tree: the root made once, the tree and its expand state, the
// category filter kept in temp_sort for the current user only, and the tree
// built again after the category window changed the categories.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "categories/categories.h"
#include "categories/w_product_sort_fixed.h"
#include "host/frame/lost_connection.h"
#include "register_fixture.h"
#include "runtime/builtins/builtins.h"
#include "support/all_or_nothing.h"

namespace register_test {
namespace {

class CategoryTest : public RegisterTest {
 protected:
  // The tree as "label(child,child(grandchild))", top-level items joined by ";".
  static std::string outline(const rt::TreeView& tree, long first = 0) {
    using rt::TreeNavigation;
    std::string out;
    for (long h = first ? first : tree.FindItem(TreeNavigation::RootTreeItem, 0); h > 0;
         h = tree.FindItem(TreeNavigation::NextTreeItem, h)) {
      rt::TreeViewItem item;
      tree.GetItem(h, item);
      if (!out.empty()) out += first ? "," : ";";
      out += item.Label;
      if (const long child = tree.FindItem(TreeNavigation::ChildTreeItem, h); child > 0)
        out += "(" + outline(tree, child) + ")";
    }
    return out;
  }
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

// A category click makes row 1 current as a query does: the pane follows it,
// so its commands act on an asset of the list, never on one clicked before.
TEST_P(CategoryTest, AClickMovesThePaneToTheListsFirstRow) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 1});
  add_asset({"A2", "旧笔记本", "笔记本", "否", 2});
  add_asset({"A3", "新笔记本", "笔记本", "否", 3});
  exec("insert into Product_fixed_append (num, p_name) values ('A2', '电源')");
  open_sheet();
  sheet().dw_1->user_clicked(1, "p_id");
  app().drain();
  ASSERT_EQ(sheet().tab_1->is_str_product.p_id, "A1");

  click_category("笔记本");
  ASSERT_EQ(listed(), (std::vector<std::string>{"A2", "A3"}));
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2");
  EXPECT_EQ(sheet().tab_1->dw_1->RowCount(), 1) << "A2's accessory";
  EXPECT_EQ(sheet().tab_1->dw_1->GetItemString(1, "num").to_text(), "A2");

  sheet().dw_1->user_clicked(2, "p_id");
  app().drain();
  ASSERT_EQ(sheet().tab_1->is_str_product.p_id, "A3");
  click_category("笔记本");
  EXPECT_EQ(sheet().tab_1->is_str_product.p_id, "A2") << "the same category again starts at row 1 again";
}

// The tree filters on a click only: moving through it with the keys neither
// rewrites the user's filter nor queries.
TEST_P(CategoryTest, MovingThroughTheTreeWithTheKeysNeitherFiltersNorQueries) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 1});
  add_asset({"A2", "货车", "运输设备", "否", 2});
  open_sheet();
  click_category("电脑");
  const std::vector<std::string> filter = filter_rows();
  ASSERT_EQ(listed(), std::vector<std::string>{"A1"});

  sheet().tv_2->select_by_user(tree_item("运输设备"));
  app().drain();
  EXPECT_EQ(filter_rows(), filter);
  EXPECT_EQ(listed(), std::vector<std::string>{"A1"});
  EXPECT_EQ(sheet().ls_sort, "电脑");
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

// The filter rows are the click's own, not the user's work: a connection lost
// after their commit, before the list is read, says only that it was lost.
TEST_P(CategoryTest, AClickThatLosesItsConnectionBeforeItsListIsReadSaysOnlyThatItWasLost) {
  add_standard_categories();
  add_asset({"A1", "台式机", "电脑", "否", 1});
  open_sheet();
  // The server goes away once the click's commit is done, and cannot be
  // reached again within the click.
  struct LostAfterCommit : rt::TransactionListener {
    void transaction_committed() override {
      host::sqlca.remove_rollback_listener(this);
      host::sqlca.faults().drop_connection = true;
      host::sqlca.faults().fail_connect = true;
    }
  } lose;
  ui().clear_calls();
  host::sqlca.add_rollback_listener(&lose);
  app().deliver([&] { sheet().tv_2->click_item(tree_item("电脑")); });
  host::sqlca.remove_rollback_listener(&lose);
  EXPECT_EQ(messages(), std::vector<std::string>{host::kConnectionLost});

  // The next click connects again and lists.
  ui().clear_calls();
  click_category("电脑");
  EXPECT_EQ(filter_rows(), (std::vector<std::string>{"管理员|电脑", "管理员|笔记本"}));
  EXPECT_EQ(listed(), std::vector<std::string>{"A1"});
  EXPECT_TRUE(messages().empty());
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

// The category window is the one place categories change. Once it closes
// after a change, the tree shows the stored categories, and the category last
// clicked stays chosen (selected, and the default of a new asset) only while
// one of its name exists. Closing it without a change leaves the tree alone.
TEST_P(CategoryTest, TheTreeFollowsTheCategoryWindowOnceItClosesAfterAChange) {
  categories::register_windows();
  using Window = categories::w_product_sort_fixed;
  struct Case {
    const char* name;
    const char* clicked;
    std::function<void(Window&)> change;  // as the user does it in the window
    const char* tree;                      // the register's tree afterwards
    const char* chosen;                    // ls_sort and the selected item; "" for none
  };
  const auto item = [](Window& w, const char* label) { return w.tv_1->findtreeitem(false, label); };
  const auto rename = [item](const char* from, const char* to) {
    return [=](Window& w) {
      w.tv_1->click_item(item(w, from));
      w.cb_2->click();
      w.tv_1->end_label_edit(rt::Value(to));
    };
  };
  const Case cases[] = {
      {"the clicked category renamed", "电脑", rename("电脑", "台式电脑"),
       "所有类别(办公设备(台式电脑(笔记本),打印机),运输设备)", ""},
      {"another category renamed", "电脑", rename("运输设备", "车辆"), "所有类别(办公设备(电脑(笔记本),打印机),车辆)",
       "电脑"},
      {"a category added", "电脑",
       [item](Window& w) {
         w.tv_1->click_item(item(w, "运输设备"));
         w.cb_1->click();
         w.tv_1->end_label_edit(rt::Value("货车"));
       },
       "所有类别(办公设备(电脑(笔记本),打印机),运输设备(货车))", "电脑"},
      {"the clicked category moved", "电脑",
       [item](Window& w) {
         w.tv_1->begin_drag(item(w, "电脑"));
         w.tv_1->drop(*w.tv_1, item(w, "运输设备"));
       },
       "所有类别(办公设备(打印机),运输设备(电脑(笔记本)))", "电脑"},
      {"the clicked category deleted", "打印机",
       [item](Window& w) {
         w.tv_1->click_item(item(w, "打印机"));
         w.cb_3->click();
       },
       "所有类别(办公设备(电脑(笔记本)),运输设备)", ""},
      {"nothing changed", "电脑", [](Window&) {}, "所有类别(办公设备(电脑(笔记本),打印机),运输设备)", "电脑"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from product_sort_fixed");
    add_standard_categories();
    card_stand_in::opened().clear();
    open_sheet();
    click_category(c.clicked);
    // A tree not built again keeps what the user opened in it.
    sheet().tv_2->ExpandItem(tree_item("办公设备"));

    ui().drive("w_product_sort_fixed", [&](rt::Window& w) { c.change(dynamic_cast<Window&>(w)); });
    rt::Open<Window>();
    app().drain();

    EXPECT_EQ(outline(*sheet().tv_2), c.tree);
    EXPECT_EQ(sheet().ls_sort, c.chosen);
    const long chosen = *c.chosen ? tree_item(c.chosen) : -1;
    EXPECT_EQ(sheet().tv_2->FindItem(rt::TreeNavigation::CurrentTreeItem, 0), chosen);
    EXPECT_EQ(expanded("办公设备"), std::string(c.name) == "nothing changed") << "built again after a change only";
    click_toolbar("新增");
    ASSERT_EQ(card_stand_in::opened().size(), 1u);
    EXPECT_EQ(card_stand_in::opened()[0].p_sort.to_text(), c.chosen);
    rt::Close(sheet());
    app().drain();
  }
}

FA_INSTANTIATE_ON_ENGINES(CategoryTest);

}  // namespace
}  // namespace register_test
