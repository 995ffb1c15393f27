// The category tree controls: handles and nesting of a build, builds over
// broken parent links, finding items by label, and the events that reach the
// screen around them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/controls/uo_treeview.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"

namespace {

using host::uo_treeview;
using host::uo_treeview_type;
using rt::TreeNavigation;
using rt::Value;

using Rows = std::vector<std::pair<std::string, std::string>>;  // name, parent

// Builds a detached row store for a tree to read: one row per pair, with sort numbered 1, 2, 3… in
// the order of `rows`, so for kCategories "笔记本" gets sort 1 and "台式机" sort 5.
std::unique_ptr<rt::DataStore> category_store(const Rows& rows) {
  dataviews::register_all();
  auto store = std::make_unique<rt::DataStore>("d_product_sort_fixed");
  long sort = 1;
  for (const auto& [name, parent] : rows) {
    const long row = store->InsertRow(0);
    store->SetItem(row, "lvname", Value(name));
    store->SetItem(row, "lvprt", Value(parent));
    store->SetItem(row, "sort", Value(sort++));
  }
  return store;
}

// Every item in handle order as "handle label parent-handle", one per line.
std::string outline(const rt::TreeView& tv) {
  std::string out;
  rt::TreeViewItem item;
  // Handles need not run densely from 1 to the count, so the scan goes 20 past item_count() and
  // skips every handle GetItem does not return 1 for.
  for (long h = 1; h <= tv.item_count() + 20; ++h) {
    if (tv.GetItem(h, item) != 1) continue;
    const long parent = tv.FindItem(TreeNavigation::ParentTreeItem, h);
    // A top item has no parent and FindItem gives a negative handle, printed as 0, e.g. "1 所有类别
    // 0".
    out += std::to_string(h) + " " + item.Label + " " + std::to_string(parent < 0 ? 0 : parent) + "\n";
  }
  return out;
}

// In store order (ascending sort), children stored before their parent.
const Rows kCategories = {
    {"笔记本", "电脑"}, {"所有类别", "TOP"}, {"家具", "所有类别"}, {"电脑", "所有类别"}, {"台式机", "电脑"},
};
// Handles follow the tree, not store order: depth first, siblings in store order. Root 所有类别 is 1,
// then 家具 (sort 3) is 2 before 电脑 (sort 4) is 3, then 电脑's children 笔记本 (sort 1) is 4 and 台式机
// (sort 5) is 5.
const char* const kCategoriesOutline =
    "1 所有类别 0\n"
    "2 家具 1\n"
    "3 电脑 1\n"
    "4 笔记本 3\n"
    "5 台式机 3\n";

class CategoryTreeTest : public ::testing::Test {
 protected:
  // One application per test; later checks read its last script error and close its windows
  // through it.
  rt::Application app;
};

TEST_F(CategoryTreeTest, BothControlsNumberItemsFromOneInStoreOrderOnEveryBuild) {
  uo_treeview picker;
  picker.ids_child = category_store(kCategories);
  picker.lvname = "lvname";
  picker.lvprt = "lvprt";
  uo_treeview_type window_tree;
  window_tree.ids_child = category_store(kCategories);

  struct Control {
    rt::TreeView* tv;
    std::function<long()> build;
  };
  // The picker is told its store and both column names on each call, while the window tree reads
  // its own ids_child with fixed columns; both must give the same outline.
  const Control controls[] = {
      {&picker, [&] { return picker.ue_gettree(picker.ids_child.get(), picker.lvname, picker.lvprt); }},
      {&window_tree, [&] { return window_tree.wf_tv_init(); }},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.tv->ClassName());
    EXPECT_EQ(c.tv->pictures(), (std::vector<std::string>{"ico\\Folderclose.ico", "ico\\Folderopen.ico"}));
    // The build returns the number of rows placed, 5 here.
    EXPECT_EQ(c.build(), 5);
    EXPECT_EQ(outline(*c.tv), kCategoriesOutline);
    rt::TreeViewItem item;
    ASSERT_EQ(c.tv->GetItem(4, item), 1);
    EXPECT_EQ(item.Data.to_text(), "笔记本");
    EXPECT_EQ(item.PictureIndex, 1);
    EXPECT_FALSE(item.Expanded);

    // Rebuilding over a tree that grew meanwhile, with or without clearing it
    // first, starts again from handle 1.
    ASSERT_EQ(c.tv->InsertItemLast(2, "请输入新类别名称", 1), 6);
    EXPECT_EQ(c.build(), 5);
    EXPECT_EQ(outline(*c.tv), kCategoriesOutline);
    // Deleting handle 0 empties the whole tree before the next build.
    ASSERT_EQ(c.tv->DeleteItem(0), 1);
    EXPECT_EQ(c.build(), 5);
    EXPECT_EQ(outline(*c.tv), kCategoriesOutline);
    EXPECT_EQ(c.tv->FindItem(TreeNavigation::RootTreeItem, 0), 1);
  }
}

TEST_F(CategoryTreeTest, BuildOverBrokenLinksEndsAndShowsEveryRowOnce) {
  struct Case {
    const char* what;
    Rows rows;
    const char* expected;
  };
  const Case cases[] = {
      {"parent not stored: under the root, with its own children",
       {{"所有类别", "TOP"}, {"O", "已删除"}, {"A", "所有类别"}, {"P", "O"}},
       "1 所有类别 0\n2 A 1\n3 O 1\n4 P 3\n"},
      {"loop of two with a branch below it: broken at its first stored row",
       {{"所有类别", "TOP"}, {"C", "B"}, {"A", "B"}, {"B", "A"}},
       "1 所有类别 0\n2 A 1\n3 B 2\n4 C 3\n"},
      {"a category that is its own parent", {{"所有类别", "TOP"}, {"S", "S"}}, "1 所有类别 0\n2 S 1\n"},
      {"two top rows: each a top item, the first is handle 1",
       {{"R1", "TOP"}, {"X", "R2"}, {"R2", "TOP"}, {"Y", "R1"}},
       "1 R1 0\n2 Y 1\n3 R2 0\n4 X 3\n"},
      {"no top row at all: detached rows become top items", {{"A", "B"}, {"B", "A"}}, "1 A 0\n2 B 1\n"},
      {"two rows of one name: children only under the first",
       {{"所有类别", "TOP"}, {"D", "所有类别"}, {"D", "所有类别"}, {"E", "D"}},
       "1 所有类别 0\n2 D 1\n3 E 2\n4 D 1\n"},
      {"two rows of one name: children under the one placed first, not stored first",
       {{"A", "TOP"}, {"X", "B"}, {"B", "TOP"}, {"X", "A"}, {"Y", "X"}},
       "1 A 0\n2 X 1\n3 Y 2\n4 B 0\n5 X 4\n"},
      {"no rows", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uo_treeview_type tv;
    tv.ids_child = category_store(c.rows);
    // Every row is placed exactly once even when parent links loop or point nowhere, so the count
    // equals the rows given, 0 for no rows.
    EXPECT_EQ(tv.wf_tv_init(), static_cast<long>(c.rows.size()));
    EXPECT_EQ(outline(tv), c.expected);
  }
}

TEST_F(CategoryTreeTest, ABuildTellsTheFrontEndOnceThatAllItemsChanged) {
  uo_treeview_type tv;
  tv.ids_child = category_store(kCategories);
  // The first build runs before the watcher is attached, so only the rebuild's notifications are
  // recorded.
  tv.wf_tv_init();
  std::vector<std::string> seen;
  tv.watch([&](rt::Object&, const rt::Change& c) { seen.push_back(std::string(c.property) + " " + std::to_string(c.item)); });
  ASSERT_EQ(tv.wf_tv_init(), 5);
  // A rebuild over 5 existing items sends a single Items change with item 0, not one per item.
  EXPECT_EQ(seen, (std::vector<std::string>{"Items 0"}));
  EXPECT_EQ(outline(tv), kCategoriesOutline);
}

TEST_F(CategoryTreeTest, FindTreeItemSearchesInDisplayOrderAndSelectsOnlyWhenAsked) {
  uo_treeview_type tv;
  // With no store and no build, the search finds nothing and gives -1.
  EXPECT_EQ(tv.findtreeitem(false, "所有类别"), -1);  // empty tree
  tv.ids_child = category_store(kCategories);
  tv.wf_tv_init();
  // A later item placed before an earlier one: the one shown first is found.
  ASSERT_EQ(tv.InsertItemLast(3, "请输入新类别名称", 1), 6);
  rt::TreeViewItem first;
  first.Label = "请输入新类别名称";
  // Item 7 goes first under 家具 (handle 2), which is shown above 电脑's subtree, so the search meets
  // 7 before the same label at handle 6.
  ASSERT_EQ(tv.InsertItemFirst(2, first), 7);

  EXPECT_EQ(tv.findtreeitem(false, "请输入新类别名称"), 7);
  // A search with false leaves the selection at 0.
  EXPECT_EQ(tv.selected(), 0);
  EXPECT_EQ(tv.findtreeitem(true, "台式机"), 5);
  EXPECT_EQ(tv.selected(), 5);
  EXPECT_EQ(tv.findtreeitem(true, "台式"), -1);  // whole labels only
  // A failed search leaves the earlier selection, 5, in place.
  EXPECT_EQ(tv.selected(), 5);
}

TEST_F(CategoryTreeTest, GetTreeWithoutAStoreOrColumnsBuildsNothingAndIsNoError) {
  uo_treeview tv;
  auto store = category_store(kCategories);
  // A null store builds nothing and still returns 0, not an error value.
  EXPECT_EQ(tv.ue_gettree(nullptr, "lvname", "lvprt"), 0);
  EXPECT_EQ(tv.item_count(), 0);
  ASSERT_EQ(tv.ue_gettree(store.get(), "lvname", "lvprt"), 5);
  // A call naming columns the store lacks leaves the built tree as it is.
  EXPECT_EQ(tv.ue_gettree(store.get(), "", ""), 0);
  EXPECT_EQ(tv.ue_gettree(store.get(), "lvname", "parent"), 0);
  // Both calls with absent columns returned 0 and the tree built by the first call remains intact.
  EXPECT_EQ(outline(tv), kCategoriesOutline);
  EXPECT_FALSE(app.last_script_error().has_value());

  uo_treeview_type window_tree;  // no row store yet
  // The window tree without a store returns -1, unlike ue_gettree's 0 for a null store.
  EXPECT_EQ(window_tree.wf_tv_init(), -1);
  EXPECT_EQ(window_tree.item_count(), 0);
}

// A screen holding the category window's tree and extending its events.
class w_tree_screen : public rt::Window {
 public:
  w_tree_screen() {
    set_class_name("w_tree_screen");
    tv_1 = add_control<uo_treeview_type>("tv_1");
    tv_1->ids_child = category_store(kCategories);
    // Building in the constructor event means the tree already holds 5 items once the window is
    // open.
    tv_1->on("constructor", [this] { tv_1->wf_tv_init(); });
    tv_1->on("clicked", [this](const rt::EventArgs& a) { log.push_back("clicked " + a.text_at(0)); });
    tv_1->on("rightclicked", [this](const rt::EventArgs& a) { log.push_back("rightclicked " + a.text_at(0)); });
    tv_1->on("selectionchanged", [this](const rt::EventArgs& a) {
      log.push_back("selectionchanged " + a.text_at(0) + " " + a.text_at(1));
    });
    tv_1->on("endlabeledit", [this](const rt::EventArgs& a) -> long {
      log.push_back("endlabeledit " + a.text_at(0) + " " + a.text_at(1));
      // Returning 1 refuses the new label and 0 accepts it; refuse_label starts true so the first
      // edit is refused.
      return refuse_label ? 1 : 0;
    });
    // As the window's move does: rebuild the whole tree inside the event.
    tv_1->on("ue_dragdrop", [this](const rt::EventArgs& a) {
      log.push_back("ue_dragdrop " + a.text_at(0) + " " + a.text_at(1));
      // Clearing and rebuilding inside the event replaces the very items the drag named while the
      // control is still handling the drop.
      tv_1->DeleteItem(0);
      tv_1->wf_tv_init();
    });
  }
  uo_treeview_type* tv_1;
  std::vector<std::string> log;
  bool refuse_label = true;
};

TEST_F(CategoryTreeTest, UserActionsReachTheScreenAsItsEvents) {
  auto* w = rt::Open<w_tree_screen>();
  ASSERT_NE(w, nullptr);
  auto& tv = *w->tv_1;
  ASSERT_EQ(tv.item_count(), 5);

  tv.click_item(3);
  tv.right_click_item(4);
  // A click with nothing selected raises selectionchanged from 0 to 3 before clicked; the right
  // click raises no second selectionchanged.
  EXPECT_EQ(w->log, (std::vector<std::string>{"selectionchanged 0 3", "clicked 3", "rightclicked 4"}));
  w->log.clear();

  // The screen refuses the first text and takes the second.
  tv.EditLabels = true;
  ASSERT_EQ(tv.EditLabel(3), 1);
  // end_label_edit returns the screen's answer, 1, and the label stays unchanged.
  EXPECT_EQ(tv.end_label_edit(Value("台式电脑")), 1);
  ASSERT_EQ(tv.EditLabel(3), 1);
  w->refuse_label = false;
  EXPECT_EQ(tv.end_label_edit(Value("电子设备")), 0);
  rt::TreeViewItem item;
  ASSERT_EQ(tv.GetItem(3, item), 1);
  // Only the accepted text, 电子设备, reaches the item.
  EXPECT_EQ(item.Label, "电子设备");
  EXPECT_EQ(w->log, (std::vector<std::string>{"endlabeledit 3 台式电脑", "endlabeledit 3 电子设备"}));
  w->log.clear();

  // Only a drag of the tree's own item dropped on an item is a move.
  uo_treeview_type other;
  other.ids_child = category_store(kCategories);
  other.wf_tv_init();
  tv.begin_drag(5);
  other.begin_drag(4);
  // A drag started in another tree is not a move here, even onto item 2.
  tv.drop(other, 2);  // from another tree
  tv.begin_drag(5);
  // Dropping on handle 0 hits no item and also ends the drag, so the next drop has no drag to
  // finish.
  tv.drop(tv, 0);  // off every item
  tv.drop(tv, 2);  // the drag already ended
  EXPECT_TRUE(w->log.empty());

  tv.begin_drag(5);
  tv.drop(tv, 2);
  // The event carries the dragged handle, then the target handle.
  EXPECT_EQ(w->log, (std::vector<std::string>{"ue_dragdrop 5 2"}));
  EXPECT_FALSE(tv.dragging());
  // The screen's rebuild inside the event leaves the root at handle 1 again.
  EXPECT_EQ(tv.FindItem(TreeNavigation::RootTreeItem, 0), 1);  // rebuilt by the screen
  EXPECT_FALSE(app.last_script_error().has_value());
  // Closes the screen so the next test starts with no windows open.
  app.close_all();
}

}  // namespace
