// The host's category tree controls: the build from a row store, and each
// control's own handling of the events that screens extend.
//
// The build walks the rows with an explicit stack rather than recursion, so a
// long chain of categories cannot exhaust the call stack, and it places every
// row exactly once, so broken parent links (a missing parent, a loop, two rows
// of one name) cannot make it run forever or show a category twice.
#include "host/controls/uo_treeview.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

namespace {

using RowIndex = std::uint32_t;  // a store row, 0-based
constexpr RowIndex kNone = std::numeric_limits<RowIndex>::max();

// The cell as text, "" for a null: lent by the store for a text cell, else
// converted into `spare`, which keeps it.
std::string_view text_at(const rt::DataView& store, long row, int column, std::deque<std::string>& spare) {
  if (const auto lent = store.text_view(row, column)) return *lent;
  const rt::Value v = store.GetItemString(row, column + 1);
  if (v.is_null()) return {};
  return spare.emplace_back(v.is_text() ? v.text() : v.to_text());
}

// The first row of each name: one flat table with linear probing, kept at
// most half full. One allocation however many rows, where a node-based map
// would make one per name.
class NameIndex {
 public:
  explicit NameIndex(const std::vector<std::string_view>& names) : names_(names) {
    std::size_t size = 16;
    while (size < names.size() * 2) size *= 2;
    slots_.assign(size, kNone);
    mask_ = size - 1;
  }

  // The first row with the name of `row`; `row` itself when it is the first.
  RowIndex add(RowIndex row) {
    const std::string_view name = names_[row];
    for (std::size_t i = start(name);; i = (i + 1) & mask_) {
      if (slots_[i] == kNone) return slots_[i] = row;
      if (names_[slots_[i]] == name) return slots_[i];
    }
  }

  RowIndex find(std::string_view name) const {
    for (std::size_t i = start(name);; i = (i + 1) & mask_) {
      if (slots_[i] == kNone || names_[slots_[i]] == name) return slots_[i];
    }
  }

 private:
  std::size_t start(std::string_view name) const { return std::hash<std::string_view>{}(name) & mask_; }

  const std::vector<std::string_view>& names_;
  std::vector<RowIndex> slots_;
  std::size_t mask_ = 0;
};

// Names are resolved to row numbers once, so the build itself only follows
// indices: linear in the number of rows, with a handful of flat arrays as
// its only memory. The names are the store's own text, not copies: the store
// does not change while the tree is built.
class CategoryTreeBuilder {
 public:
  CategoryTreeBuilder(rt::TreeView& tree, const rt::DataView& store, int label_column, int parent_column)
      : tree_(tree) {
    const long count = store.RowCount();
    names_.reserve(static_cast<std::size_t>(std::max(count, 0L)));
    for (long row = 1; row <= count; ++row) names_.push_back(text_at(store, row, label_column, spare_));
    const auto n = static_cast<RowIndex>(names_.size());

    // All rows of one name count as its first row: its group.
    NameIndex index(names_);
    group_.resize(n);
    for (RowIndex i = 0; i < n; ++i) group_[i] = index.add(i);
    top_.assign(n, false);
    parent_.assign(n, kNone);
    // Siblings mostly follow one another: the parent of the row before is
    // compared first, and looked up only when it differs.
    std::string_view last_parent;
    RowIndex last_found = kNone;
    for (RowIndex i = 0; i < n; ++i) {
      const std::string_view parent = text_at(store, static_cast<long>(i) + 1, parent_column, spare_);
      if (parent == kTopParent) {
        top_[i] = true;
        continue;
      }
      if (last_found == kNone || parent != last_parent) {
        last_parent = parent;
        last_found = index.find(parent);
      }
      parent_[i] = last_found;
    }

    // The children of each group in store order, as one array cut by offsets.
    child_begin_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (RowIndex i = 0; i < n; ++i)
      if (parent_[i] != kNone) ++child_begin_[parent_[i] + 1];
    for (RowIndex g = 0; g < n; ++g) child_begin_[g + 1] += child_begin_[g];
    children_.resize(child_begin_[n]);
    for (RowIndex i = 0; i < n; ++i)
      if (parent_[i] != kNone) children_[child_begin_[parent_[i]]++] = i;
    // Filling moved each group's start to the next one's: move them back.
    for (RowIndex g = n; g > 0; --g) child_begin_[g] = child_begin_[g - 1];
    child_begin_[0] = 0;

    placed_.assign(n, false);
    expanded_.assign(n, false);
  }

  void build() {
    tree_.DeleteItem(0);
    const auto n = static_cast<RowIndex>(names_.size());
    for (RowIndex i = 0; i < n; ++i)
      if (top_[i] && !placed_[i]) place(i, 0);
    // Whatever the top rows did not reach hangs below a missing parent or in a
    // loop: it goes under the root, so that it stays visible and can be moved.
    const long first_top = tree_.FindItem(rt::TreeNavigation::RootTreeItem, 0);
    const long anchor = first_top > 0 ? first_top : 0;
    for (RowIndex i = 0; i < n; ++i)
      if (!placed_[i]) place(detached_head(i), anchor);
  }

 private:
  // The row from which the detached branch holding `row` is placed: the top of
  // its chain of parents, or, for a chain that runs into a loop, the loop's
  // first row in store order.
  RowIndex detached_head(RowIndex row) const {
    std::unordered_map<RowIndex, std::size_t> seen;  // row -> position in path
    std::vector<RowIndex> path;
    RowIndex current = row;
    for (;;) {
      seen.emplace(current, path.size());
      path.push_back(current);
      const RowIndex up = parent_[current];
      if (up == kNone || placed_[up]) return current;
      auto loop = seen.find(up);
      if (loop != seen.end()) return *std::min_element(path.begin() + static_cast<std::ptrdiff_t>(loop->second), path.end());
      current = up;
    }
  }

  // Inserts `start` under `parent_handle`, then its descendants, each item
  // followed by its whole subtree and siblings in store order.
  void place(RowIndex start, long parent_handle) {
    std::vector<std::pair<RowIndex, long>> pending{{start, parent_handle}};
    while (!pending.empty()) {
      const auto [row, parent] = pending.back();
      pending.pop_back();
      if (placed_[row]) continue;
      placed_[row] = true;
      // Each item's data is its name.
      const long handle = tree_.insert_labelled(parent, names_[row], 1, 2);
      // A second row of the same name gets no children: they already hang
      // under the first one placed.
      const RowIndex group = group_[row];
      if (handle <= 0 || expanded_[group]) continue;
      expanded_[group] = true;
      for (RowIndex k = child_begin_[group + 1]; k-- > child_begin_[group];)
        if (!placed_[children_[k]]) pending.emplace_back(children_[k], handle);
    }
  }

  rt::TreeView& tree_;
  std::deque<std::string> spare_;      // names that are not the store's own text
  std::vector<std::string_view> names_;  // by row
  std::vector<RowIndex> group_;        // row -> first row of its name
  std::vector<RowIndex> parent_;       // row -> first row of its parent's name, kNone when none
  std::vector<std::uint8_t> top_;      // the row's parent is "TOP"
  std::vector<RowIndex> child_begin_;  // group -> its children in children_, up to the next group's
  std::vector<RowIndex> children_;
  std::vector<std::uint8_t> placed_;  // flags as bytes, not bits: one load or store each
  std::vector<std::uint8_t> expanded_;  // by group: its children were placed
};

void add_folder_pictures(rt::TreeView& tree) {
  tree.AddPicture(kFolderClosePicture);
  tree.AddPicture(kFolderOpenPicture);
}

}  // namespace

long build_category_tree(rt::TreeView& tree, const rt::DataView* store, std::string_view label_column,
                         std::string_view parent_column) {
  if (store == nullptr) return -1;
  // By column index (0-based): a name would be looked up again for every row.
  const int label = store->column_index(label_column);
  const int parent = store->column_index(parent_column);
  if (label < 0 || parent < 0) return -1;
  CategoryTreeBuilder builder(tree, *store, label, parent);
  // The front end hears of the new tree once, not once per category.
  rt::TreeView::ItemBatch batch(tree);
  builder.build();
  return tree.item_count();
}

long find_labelled_item(const rt::TreeView& tree, std::string_view label) {
  using rt::TreeNavigation;
  rt::TreeViewItem item;
  long handle = tree.FindItem(TreeNavigation::RootTreeItem, 0);
  while (handle > 0) {
    if (tree.GetItem(handle, item) == 1 && item.Label == label) return handle;
    const long child = tree.FindItem(TreeNavigation::ChildTreeItem, handle);
    if (child > 0) {
      handle = child;
      continue;
    }
    // No child: the next sibling of this item or of the nearest ancestor that has one.
    while (handle > 0) {
      const long next = tree.FindItem(TreeNavigation::NextTreeItem, handle);
      if (next > 0) {
        handle = next;
        break;
      }
      handle = tree.FindItem(TreeNavigation::ParentTreeItem, handle);
    }
  }
  return -1;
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
  const long handle = find_labelled_item(*this, label);
  if (handle > 0 && ab_select) SelectItem(handle);
  return handle;
}

}  // namespace host
