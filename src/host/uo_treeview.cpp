// The host's category tree controls: the build from a row store, and each
// control's own handling of the events that screens extend.
//
// The build walks the rows with an explicit stack rather than recursion, so a
// long chain of categories cannot exhaust the call stack, and it places every
// row exactly once, so broken parent links (a missing parent, a loop, two rows
// of one name) cannot make it run forever or show a category twice.
#include "host/uo_treeview.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace host {

namespace {

struct CategoryRow {
  std::string name;
  std::string parent;
};

std::string text_of(const rt::Value& v) { return v.is_null() ? std::string() : v.to_text(); }

class CategoryTreeBuilder {
 public:
  CategoryTreeBuilder(rt::TreeView& tree, std::vector<CategoryRow> rows)
      : tree_(tree), rows_(std::move(rows)), placed_(rows_.size(), false) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      first_row_.try_emplace(rows_[i].name, i);
      if (rows_[i].parent != kTopParent) children_[rows_[i].parent].push_back(i);
    }
  }

  void build() {
    tree_.DeleteItem(0);
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].parent == kTopParent && !placed_[i]) place(i, 0);
    // Whatever the top rows did not reach hangs below a missing parent or in a
    // loop: it goes under the root, so that it stays visible and can be moved.
    const long first_top = tree_.FindItem(rt::TreeNavigation::RootTreeItem, 0);
    const long anchor = first_top > 0 ? first_top : 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (!placed_[i]) place(detached_head(i), anchor);
  }

 private:
  // The row from which the detached branch holding `row` is placed: the top of
  // its chain of parents, or, for a chain that runs into a loop, the loop's
  // first row in store order.
  std::size_t detached_head(std::size_t row) const {
    std::unordered_map<std::size_t, std::size_t> seen;  // row -> position in path
    std::vector<std::size_t> path;
    std::size_t current = row;
    for (;;) {
      seen.emplace(current, path.size());
      path.push_back(current);
      auto up = first_row_.find(rows_[current].parent);
      if (up == first_row_.end() || placed_[up->second]) return current;
      auto loop = seen.find(up->second);
      if (loop != seen.end()) return *std::min_element(path.begin() + static_cast<std::ptrdiff_t>(loop->second), path.end());
      current = up->second;
    }
  }

  // Inserts `start` under `parent_handle`, then its descendants, each item
  // followed by its whole subtree and siblings in store order.
  void place(std::size_t start, long parent_handle) {
    std::vector<std::pair<std::size_t, long>> pending{{start, parent_handle}};
    while (!pending.empty()) {
      const auto [row, parent] = pending.back();
      pending.pop_back();
      if (placed_[row]) continue;
      placed_[row] = true;
      rt::TreeViewItem item;
      item.Label = rows_[row].name;
      item.Data = rt::Value(rows_[row].name);
      item.PictureIndex = 1;
      item.SelectedPictureIndex = 2;
      const long handle = tree_.InsertItemLast(parent, item);
      // A second row of the same name gets no children: they already hang
      // under the first one.
      if (handle <= 0 || !expanded_.insert(rows_[row].name).second) continue;
      auto kids = children_.find(rows_[row].name);
      if (kids == children_.end()) continue;
      for (auto k = kids->second.rbegin(); k != kids->second.rend(); ++k)
        if (!placed_[*k]) pending.emplace_back(*k, handle);
    }
  }

  rt::TreeView& tree_;
  std::vector<CategoryRow> rows_;
  std::vector<bool> placed_;
  std::unordered_map<std::string, std::size_t> first_row_;
  std::unordered_map<std::string, std::vector<std::size_t>> children_;
  std::unordered_set<std::string> expanded_;
};

void add_folder_pictures(rt::TreeView& tree) {
  tree.AddPicture(kFolderClosePicture);
  tree.AddPicture(kFolderOpenPicture);
}

}  // namespace

long build_category_tree(rt::TreeView& tree, const rt::DataView* store, std::string_view label_column,
                         std::string_view parent_column) {
  if (store == nullptr || store->column_index(label_column) < 0 || store->column_index(parent_column) < 0)
    return -1;
  std::vector<CategoryRow> rows(static_cast<std::size_t>(store->RowCount()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const long row = static_cast<long>(i) + 1;
    rows[i].name = text_of(store->GetItemString(row, label_column));
    rows[i].parent = text_of(store->GetItemString(row, parent_column));
  }
  CategoryTreeBuilder(tree, std::move(rows)).build();
  return tree.item_count();
}

// uo_treeview ----------------------------------------------------------------------

uo_treeview::uo_treeview() {
  set_class_name("uo_treeview");
  add_folder_pictures(*this);
  on("ue_gettree", [this](const rt::EventArgs& a) -> long {
    const long items = build_category_tree(*this, dynamic_cast<rt::DataView*>(a.object), a.text_at(0), a.text_at(1));
    return items < 0 ? 0 : items;
  });
  for (const char* event : {"clicked", "doubleclicked", "rightclicked", "selectionchanged"}) on(event, [] {});
}

long uo_treeview::ue_gettree(rt::DataStore* store, const std::string& label_column, const std::string& parent_column) {
  return TriggerEvent("ue_gettree", rt::EventArgs({rt::Value(label_column), rt::Value(parent_column)}, store));
}

// uo_treeview_type -------------------------------------------------------------------

uo_treeview_type::uo_treeview_type() {
  set_class_name("uo_treeview_type");
  add_folder_pictures(*this);
  on("begindrag", [this](const rt::EventArgs& a) { drag_from_ = a.long_at(0); });
  // A drop of one of this tree's own items onto an item becomes ue_dragdrop;
  // drops from elsewhere or onto empty space are not moves.
  on("dragdrop", [this](const rt::EventArgs& a) -> long {
    const long from = a.object == this ? drag_from_ : 0;
    const long to = a.long_at(0);
    drag_from_ = 0;
    SetDropHighlight(0);
    rt::TreeViewItem probe;
    if (from <= 0 || to <= 0 || GetItem(from, probe) != 1 || GetItem(to, probe) != 1) return 0;
    return TriggerEvent("ue_dragdrop", {rt::Value(from), rt::Value(to)});
  });
  for (const char* event : {"clicked", "doubleclicked", "rightclicked", "selectionchanged", "endlabeledit", "ue_dragdrop"})
    on(event, [] {});
}

long uo_treeview_type::wf_tv_init() {
  return build_category_tree(*this, ids_child.get(), "lvname", "lvprt");
}

long uo_treeview_type::findtreeitem(bool ab_select, const std::string& label) {
  using rt::TreeNavigation;
  rt::TreeViewItem item;
  long handle = FindItem(TreeNavigation::RootTreeItem, 0);
  while (handle > 0) {
    if (GetItem(handle, item) == 1 && item.Label == label) {
      if (ab_select) SelectItem(handle);
      return handle;
    }
    const long child = FindItem(TreeNavigation::ChildTreeItem, handle);
    if (child > 0) {
      handle = child;
      continue;
    }
    // No child: the next sibling of this item or of the nearest ancestor that has one.
    while (handle > 0) {
      const long next = FindItem(TreeNavigation::NextTreeItem, handle);
      if (next > 0) {
        handle = next;
        break;
      }
      handle = FindItem(TreeNavigation::ParentTreeItem, handle);
    }
  }
  return -1;
}

}  // namespace host
