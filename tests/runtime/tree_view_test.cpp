// The tree view: handles, navigation, selection, label editing and drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/core/tree_view.h"

namespace {

using rt::TreeNavigation;
using rt::TreeView;
using rt::TreeViewItem;

// 所有类别 (1)
// ├── 电脑 (2)
// │   └── 笔记本 (4)
// └── 家具 (3)
class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tv.InsertItemLast(0, "所有类别", 1);
    pc = tv.InsertItemLast(root, "电脑", 1);
    furniture = tv.InsertItemLast(root, "家具", 1);
    laptop = tv.InsertItemLast(pc, "笔记本", rt::Value("laptop-data"), 2);
  }
  rt::Application app;
  TreeView tv;
  long root = 0, pc = 0, furniture = 0, laptop = 0;
  std::vector<std::string> log;
};

// The labels of `parent`'s children walked forwards and backwards: both must
// agree whatever was inserted or removed in between.
std::string children_of(const TreeView& tv, long parent) {
  std::vector<std::string> labels;
  long last = -1;
  for (long h = tv.FindItem(TreeNavigation::ChildTreeItem, parent); h != -1;
       h = tv.FindItem(TreeNavigation::NextTreeItem, h)) {
    TreeViewItem item;
    tv.GetItem(h, item);
    labels.push_back(item.Label);
    last = h;
  }
  std::string out;
  for (const auto& l : labels) out += l;
  out += " |";
  for (long h = last; h != -1; h = tv.FindItem(TreeNavigation::PreviousTreeItem, h)) {
    TreeViewItem item;
    tv.GetItem(h, item);
    out += item.Label;
  }
  return out;
}

TEST_F(TreeViewTest, FindItemNavigatesAndAnswersMinusOneForNone) {
  EXPECT_EQ((std::vector<long>{root, pc, furniture, laptop}), (std::vector<long>{1, 2, 3, 4}));
  struct Case {
    TreeNavigation nav;
    long from;
    long expected;
  };
  const Case cases[] = {
      {TreeNavigation::RootTreeItem, 0, 1},     {TreeNavigation::ChildTreeItem, 1, 2},
      {TreeNavigation::NextTreeItem, 2, 3},     {TreeNavigation::NextTreeItem, 3, -1},
      {TreeNavigation::PreviousTreeItem, 3, 2}, {TreeNavigation::PreviousTreeItem, 2, -1},
      {TreeNavigation::ParentTreeItem, 4, 2},   {TreeNavigation::ParentTreeItem, 1, -1},
      {TreeNavigation::ChildTreeItem, 3, -1},   {TreeNavigation::ChildTreeItem, 99, -1},
      {TreeNavigation::CurrentTreeItem, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tv.FindItem(c.nav, c.from), c.expected) << static_cast<int>(c.nav) << " from " << c.from;
}

TEST_F(TreeViewTest, GetItemGivesLabelDataLevelAndChildren) {
  TreeViewItem item;
  ASSERT_EQ(tv.GetItem(laptop, item), 1);
  EXPECT_EQ(item.Label, "笔记本");
  EXPECT_EQ(item.Data.to_text(), "laptop-data");
  EXPECT_EQ(item.Level, 3);
  EXPECT_FALSE(item.Children);
  ASSERT_EQ(tv.GetItem(pc, item), 1);
  EXPECT_EQ(item.Data.to_text(), "电脑");  // the label form keeps the label as data
  EXPECT_TRUE(item.Children);
  EXPECT_EQ(tv.GetItem(0, item), -1);
  EXPECT_EQ(tv.GetItem(42, item), -1);

  item.Label = "台式机";
  ASSERT_EQ(tv.SetItem(pc, item), 1);
  ASSERT_EQ(tv.GetItem(pc, item), 1);
  EXPECT_EQ(item.Label, "台式机");
  EXPECT_EQ(item.Data.to_text(), "电脑");  // the data set with it, not the new label
}

TEST_F(TreeViewTest, DeleteRemovesSubtreesAndAnEmptyTreeStartsAgainAtHandleOne) {
  ASSERT_EQ(tv.SelectItem(laptop), 1);
  EXPECT_EQ(tv.DeleteItem(pc), 1);
  EXPECT_EQ(tv.item_count(), 2);
  EXPECT_EQ(tv.FindItem(TreeNavigation::CurrentTreeItem, 0), -1);  // the selection went with it
  EXPECT_EQ(tv.FindItem(TreeNavigation::ChildTreeItem, root), furniture);
  EXPECT_EQ(tv.DeleteItem(laptop), -1);
  // Handles are not reused while the tree holds items...
  EXPECT_EQ(tv.InsertItemLast(root, "x", 1), 5);
  // ...and begin at 1 again once it is empty, so a rebuilt root is handle 1.
  EXPECT_EQ(tv.DeleteItem(0), 1);
  EXPECT_EQ(tv.FindItem(TreeNavigation::RootTreeItem, 0), -1);
  EXPECT_EQ(tv.InsertItemLast(0, "所有类别", 1), 1);
}

TEST_F(TreeViewTest, InsertItemSortKeepsSiblingsInLabelOrder) {
  long parent = tv.InsertItemLast(0, "p", 1);
  for (const char* label : {"m", "c", "x", "a"}) tv.InsertItemSort(parent, label, 1);
  std::vector<std::string> labels;
  for (long h = tv.FindItem(TreeNavigation::ChildTreeItem, parent); h != -1;
       h = tv.FindItem(TreeNavigation::NextTreeItem, h)) {
    TreeViewItem item;
    tv.GetItem(h, item);
    labels.push_back(item.Label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "c", "m", "x"}));
  EXPECT_EQ(tv.InsertItemSort(77, "orphan", 1), -1);
  tv.SortAscending = false;
  const long q = tv.InsertItemLast(0, "q", 1);
  for (const char* label : {"m", "c", "x", "a"}) tv.InsertItemSort(q, label, 1);
  EXPECT_EQ(children_of(tv, q), "xmca |acmx");
}

TEST_F(TreeViewTest, ExpandAllOpensTheBranchForVisibleNavigation) {
  EXPECT_EQ(tv.FindItem(TreeNavigation::NextVisibleTreeItem, root), -1);
  ASSERT_EQ(tv.ExpandAll(root), 1);
  std::vector<long> order;
  for (long h = tv.FindItem(TreeNavigation::FirstVisibleTreeItem, 0); h != -1;
       h = tv.FindItem(TreeNavigation::NextVisibleTreeItem, h))
    order.push_back(h);
  EXPECT_EQ(order, (std::vector<long>{root, pc, laptop, furniture}));
  tv.CollapseItem(pc);
  EXPECT_EQ(tv.FindItem(TreeNavigation::NextVisibleTreeItem, pc), furniture);
  EXPECT_EQ(tv.ExpandAll(-1), -1);
}

TEST_F(TreeViewTest, SiblingOrderFollowsInsertsAndDeletesAtEitherEndAndInTheMiddle) {
  const long p = tv.InsertItemLast(0, "p", 1);
  const long b = tv.InsertItemLast(p, "b", 1);
  const long d = tv.InsertItemLast(p, "d", 1);
  TreeViewItem a;
  a.Label = "a";
  const long first = tv.InsertItemFirst(p, a);
  const long c = tv.InsertItemSort(p, "c", 1);
  const long e = tv.InsertItemLast(p, "e", 1);
  EXPECT_EQ(children_of(tv, p), "abcde |edcba");

  // Removed from the middle, the front, the back, then the rest.
  ASSERT_EQ(tv.DeleteItem(c), 1);
  EXPECT_EQ(children_of(tv, p), "abde |edba");
  ASSERT_EQ(tv.DeleteItem(first), 1);
  EXPECT_EQ(children_of(tv, p), "bde |edb");
  ASSERT_EQ(tv.DeleteItem(e), 1);
  EXPECT_EQ(children_of(tv, p), "bd |db");
  ASSERT_EQ(tv.DeleteItem(b), 1);
  ASSERT_EQ(tv.DeleteItem(d), 1);
  EXPECT_EQ(children_of(tv, p), " |");
  TreeViewItem item;
  ASSERT_EQ(tv.GetItem(p, item), 1);
  EXPECT_FALSE(item.Children);
  // Inserting into the emptied list works from both ends again.
  tv.InsertItemLast(p, "y", 1);
  TreeViewItem x;
  x.Label = "x";
  tv.InsertItemFirst(p, x);
  EXPECT_EQ(children_of(tv, p), "xy |yx");
  // The other top-level items never noticed.
  EXPECT_EQ(tv.FindItem(TreeNavigation::NextTreeItem, root), p);
  EXPECT_EQ(tv.FindItem(TreeNavigation::PreviousTreeItem, p), root);
  EXPECT_EQ(children_of(tv, root), "电脑家具 |家具电脑");
}

TEST_F(TreeViewTest, ExpandAllTakesInItemsTheScriptAddsAndSkipsThoseItRemoves) {
  long added = 0;
  tv.on("itemexpanded", [&](const rt::EventArgs& a) {
    const long h = a.long_at(0);
    log.push_back(std::to_string(h));
    if (h == pc) {
      added = tv.InsertItemLast(laptop, "上网本", 1);  // below an item not yet opened
      tv.DeleteItem(furniture);                       // a sibling still waiting
    }
  });
  ASSERT_EQ(tv.ExpandAll(root), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "4", std::to_string(added)}));
  TreeViewItem item;
  ASSERT_EQ(tv.GetItem(added, item), 1);
  EXPECT_TRUE(item.Expanded);
  EXPECT_EQ(item.Level, 4);
  log.clear();
  ASSERT_EQ(tv.ExpandAll(root), 1);  // all open already: nothing raised
  EXPECT_TRUE(log.empty());
}

TEST(TreeViewDepth, AChainOfAQuarterMillionLevelsExpandsWalksAndDeletesWithoutRecursion) {
  rt::Application app;
  TreeView tv;
  constexpr long kDepth = 250000;
  long parent = 0;
  for (long i = 0; i < kDepth; ++i) parent = tv.InsertItemLast(parent, "c", 1);
  ASSERT_EQ(parent, kDepth);
  ASSERT_EQ(tv.ExpandAll(1), 1);
  TreeViewItem item;
  ASSERT_EQ(tv.GetItem(kDepth, item), 1);
  EXPECT_EQ(item.Level, kDepth);
  EXPECT_EQ(tv.FindItem(TreeNavigation::NextVisibleTreeItem, kDepth - 1), kDepth);
  EXPECT_EQ(tv.FindItem(TreeNavigation::NextVisibleTreeItem, kDepth), -1);
  ASSERT_EQ(tv.DeleteItem(2), 1);
  EXPECT_EQ(tv.item_count(), 1);
  ASSERT_EQ(tv.DeleteItem(1), 1);
  EXPECT_EQ(tv.item_count(), 0);
  EXPECT_EQ(tv.InsertItemLast(0, "new", 1), 1);
}

TEST_F(TreeViewTest, AnItemBatchReportsOneChangeOfAllItemsWhenItEnds) {
  std::vector<std::string> seen;
  tv.watch([&](rt::Object&, const rt::Change& c) { seen.push_back(std::string(c.property) + " " + std::to_string(c.item)); });
  {
    TreeView::ItemBatch outer(tv);
    {
      TreeView::ItemBatch inner(tv);
      tv.DeleteItem(0);
      tv.InsertItemLast(0, "a", 1);
    }
    EXPECT_TRUE(seen.empty());  // the outer batch still holds it back
    TreeViewItem b;
    b.Label = "b";
    tv.SetItem(tv.InsertItemLast(1, "x", 1), b);
    tv.SelectItem(1);  // not an item change: reported at once
    EXPECT_EQ(seen, (std::vector<std::string>{"Selection 1"}));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Selection 1", "Items 0"}));
  seen.clear();
  { TreeView::ItemBatch idle(tv); }  // nothing changed: nothing to report
  EXPECT_TRUE(seen.empty());
  tv.InsertItemLast(1, "y", 1);  // outside a batch each item reports itself
  EXPECT_EQ(seen, (std::vector<std::string>{"Items 3"}));
}

TEST_F(TreeViewTest, SelectionRaisesEventsAndCanBeRefused) {
  tv.on("selectionchanging", [&](const rt::EventArgs& a) { return a.long_at(1) == furniture ? 1 : 0; });
  tv.on("selectionchanged", [&](const rt::EventArgs& a) {
    log.push_back(std::to_string(a.long_at(0)) + "->" + std::to_string(a.long_at(1)));
  });
  tv.on("clicked", [&](const rt::EventArgs& a) { log.push_back("clicked " + std::to_string(a.long_at(0))); });
  EXPECT_EQ(tv.SelectItem(pc), 1);
  EXPECT_EQ(tv.SelectItem(pc), 1);  // already selected: no event
  EXPECT_EQ(tv.SelectItem(furniture), -1);
  EXPECT_EQ(tv.SelectItem(99), -1);
  // A user's click selects first, then raises clicked; a click on no item
  // raises clicked with 0 and keeps the selection.
  tv.click_item(laptop);
  tv.click_item(0);
  EXPECT_EQ(log, (std::vector<std::string>{"0->2", "2->4", "clicked 4", "clicked 0"}));
  EXPECT_EQ(tv.FindItem(TreeNavigation::CurrentTreeItem, 0), laptop);

  // A choice with the keys selects; it counts as a click only in a tree that
  // asks for it. One the script refuses, or of no item, raises no click.
  log.clear();
  EXPECT_EQ(tv.select_by_user(pc), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"4->2"}));
  tv.key_selection_clicks = true;
  log.clear();
  EXPECT_EQ(tv.select_by_user(laptop), 0);
  EXPECT_EQ(tv.select_by_user(furniture), -1);
  EXPECT_EQ(tv.select_by_user(99), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"2->4", "clicked 4"}));
  EXPECT_EQ(tv.FindItem(TreeNavigation::CurrentTreeItem, 0), laptop);
}

TEST_F(TreeViewTest, LabelEditTakesTheTextUnlessEndLabelEditRefuses) {
  tv.on("endlabeledit", [&](const rt::EventArgs& a) {
    log.push_back(a.at(1).is_null() ? "<null>" : a.text_at(1));
    return a.text_at(1).empty() && !a.at(1).is_null() ? 1 : 0;  // an empty name is refused
  });
  EXPECT_EQ(tv.EditLabel(pc), -1);  // EditLabels is off
  tv.EditLabels = true;

  struct Case {
    rt::Value text;
    long result;
    const char* label_after;
  };
  const Case cases[] = {
      {rt::Value(""), 1, "电脑"},       // refused: the old label stays
      {rt::Value(), 0, "电脑"},         // cancelled
      {rt::Value("电子设备"), 0, "电子设备"},  // taken
  };
  for (const auto& c : cases) {
    ASSERT_EQ(tv.EditLabel(pc), 1);
    EXPECT_EQ(tv.editing(), pc);
    EXPECT_EQ(tv.end_label_edit(c.text), c.result);
    EXPECT_EQ(tv.editing(), 0);
    TreeViewItem item;
    tv.GetItem(pc, item);
    EXPECT_EQ(item.Label, c.label_after);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"", "<null>", "电子设备"}));
  // A new label leaves the data as it was.
  TreeViewItem renamed;
  tv.GetItem(pc, renamed);
  EXPECT_EQ(renamed.Data.to_text(), "电脑");
  EXPECT_EQ(tv.end_label_edit(rt::Value("x")), -1);  // no edit open
}

TEST_F(TreeViewTest, DropHandsTheSourceAndTargetToDragDrop) {
  rt::Object* source = nullptr;
  long target = 0, from = 0;
  tv.on("begindrag", [&](const rt::EventArgs& a) { from = a.long_at(0); });
  tv.on("dragdrop", [&](const rt::EventArgs& a) {
    source = a.object;
    target = a.long_at(0);
  });
  tv.begin_drag(laptop);
  EXPECT_TRUE(tv.dragging());
  tv.drop(tv, furniture);
  EXPECT_FALSE(tv.dragging());
  EXPECT_EQ(from, laptop);
  EXPECT_EQ(source, &tv);
  EXPECT_EQ(target, furniture);
}

}  // namespace
