// The runtime's tree view: item storage, navigation and events.
#include "runtime/tree_view.h"

#include <algorithm>

namespace rt {

TreeView::TreeView() {
  set_class_name("treeview");
  BackColor = colour::White;
}

// Returns the new count, which is also the one-based index of the picture just added: the first
// call gives 1.
int TreeView::AddPicture(const std::string& name) {
  pictures_.push_back(name);
  notify_changed("Pictures");
  return static_cast<int>(pictures_.size());
}

// Storage ------------------------------------------------------------------------

const TreeView::Node* TreeView::node(long handle) const {
  auto it = nodes_.find(handle);
  return it == nodes_.end() ? nullptr : &it->second;
}

TreeView::Node* TreeView::node(long handle) {
  auto it = nodes_.find(handle);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Parent 0 stands for the root list; for any other parent at() throws when the handle is unknown,
// so callers check the parent first (insert does), while find_siblings below returns null instead.
std::vector<long>& TreeView::siblings_of(long parent) { return parent == 0 ? roots_ : nodes_.at(parent).children; }

const std::vector<long>* TreeView::find_siblings(long parent) const {
  if (parent == 0) return &roots_;
  const Node* n = node(parent);
  return n ? &n->children : nullptr;
}

// Counts the item and each ancestor: a root item is level 1, its child 2, and an unknown handle
// gives 0.
long TreeView::level(long handle) const {
  long l = 0;
  for (const Node* n = node(handle); n != nullptr; n = node(n->parent)) ++l;
  return l;
}

// True when every ancestor is expanded; the item's own Expanded does not matter, and roots are
// always shown. The handle must exist, since its node is dereferenced.
bool TreeView::shown(long handle) const {
  for (const Node* n = node(node(handle)->parent); n != nullptr; n = node(n->parent))
    if (!n->item.Expanded) return false;
  return true;
}

// Handles grow from next_handle_ and are not reused until the tree is emptied. The copy starts
// collapsed, unselected and not drop-highlighted whatever the caller passed, while children_mark
// keeps the caller's Children flag so an item can show as having children before any are added.
long TreeView::insert(long parent, const TreeViewItem& item, std::size_t position) {
  if (parent != 0 && node(parent) == nullptr) return -1;
  const long handle = next_handle_++;
  Node n;
  n.item = item;
  n.item.ItemHandle = handle;
  n.item.Expanded = false;
  n.item.Selected = false;
  n.item.DropHighlighted = false;
  n.children_mark = item.Children;
  n.parent = parent;
  nodes_.emplace(handle, std::move(n));
  auto& sibs = siblings_of(parent);
  // The position is clamped to the sibling count, so size_t(-1) appends and 0 prepends.
  sibs.insert(sibs.begin() + static_cast<std::ptrdiff_t>(std::min(position, sibs.size())), handle);
  notify_changed("Items", handle);
  return handle;
}

long TreeView::InsertItemLast(long parent, const std::string& label, long picture) {
  return InsertItemLast(parent, label, Value(label), picture);
}

long TreeView::InsertItemLast(long parent, const std::string& label, const Value& data, long picture) {
  TreeViewItem item;
  item.Label = label;
  item.Data = data;
  item.PictureIndex = picture;
  item.SelectedPictureIndex = picture;
  return InsertItemLast(parent, item);
}

long TreeView::InsertItemLast(long parent, const TreeViewItem& item) {
  return insert(parent, item, static_cast<std::size_t>(-1));
}

long TreeView::InsertItemFirst(long parent, const TreeViewItem& item) { return insert(parent, item, 0); }

long TreeView::InsertItemSort(long parent, const std::string& label, long picture) {
  TreeViewItem item;
  item.Label = label;
  item.Data = Value(label);
  item.PictureIndex = picture;
  item.SelectedPictureIndex = picture;
  return InsertItemSort(parent, item);
}

// Scans for the first sibling whose label sorts after the new one (before it when descending), so
// equal labels go after the existing ones. Example: siblings "a", "c" and new "b" ascending stop
// at position 1.
long TreeView::InsertItemSort(long parent, const TreeViewItem& item) {
  const std::vector<long>* sibs = find_siblings(parent);
  if (sibs == nullptr) return -1;
  const bool ascending = SortAscending;
  std::size_t pos = 0;
  while (pos < sibs->size()) {
    const std::string& other = node((*sibs)[pos])->item.Label;
    if (ascending ? item.Label < other : item.Label > other) break;
    ++pos;
  }
  return insert(parent, item, pos);
}

// Children go first, over a copy of the list because each call erases nodes. Only the top item is
// unlinked from its parent's list by the caller; the view's selected, editing and drop-highlight
// handles are cleared when they point at a removed item.
void TreeView::remove(long handle) {
  Node* n = node(handle);
  if (n == nullptr) return;
  for (long c : std::vector<long>(n->children)) remove(c);
  if (selected_ == handle) selected_ = 0;
  if (editing_ == handle) editing_ = 0;
  if (drop_highlight_ == handle) drop_highlight_ = 0;
  nodes_.erase(handle);
}

int TreeView::DeleteItem(long handle) {
  if (handle == 0) {
    nodes_.clear();
    roots_.clear();
    selected_ = editing_ = drop_highlight_ = 0;
  } else {
    Node* n = node(handle);
    if (n == nullptr) return -1;
    auto& sibs = siblings_of(n->parent);
    // The handle is in its parent's list whenever its node exists, so find never returns end here.
    sibs.erase(std::find(sibs.begin(), sibs.end(), handle));
    remove(handle);
  }
  // Numbering restarts at 1 once the tree is empty.
  if (nodes_.empty()) next_handle_ = 1;
  notify_changed("Items", handle);
  return 1;
}

// Navigation -----------------------------------------------------------------------

long TreeView::FindItem(TreeNavigation navigation, long handle) const {
  auto first_of = [](const std::vector<long>& v) { return v.empty() ? -1L : v.front(); };
  // These navigations ignore the handle; a stored 0 (none) is reported as -1.
  switch (navigation) {
    case TreeNavigation::RootTreeItem:
    case TreeNavigation::FirstVisibleTreeItem:
      return first_of(roots_);
    case TreeNavigation::CurrentTreeItem:
      return selected_ > 0 ? selected_ : -1;
    case TreeNavigation::DropHighlightTreeItem:
      return drop_highlight_ > 0 ? drop_highlight_ : -1;
    default:
      break;
  }
  const Node* n = node(handle);
  if (n == nullptr) return -1;
  switch (navigation) {
    case TreeNavigation::ChildTreeItem:
      return first_of(n->children);
    case TreeNavigation::ParentTreeItem:
      return n->parent > 0 ? n->parent : -1;
    case TreeNavigation::NextTreeItem:
    case TreeNavigation::PreviousTreeItem: {
      // The parent of an existing node exists, so the pointer is not null and find locates the
      // handle.
      const auto& sibs = *find_siblings(n->parent);
      auto it = std::find(sibs.begin(), sibs.end(), handle);
      if (navigation == TreeNavigation::NextTreeItem) return (it + 1 == sibs.end()) ? -1 : *(it + 1);
      return it == sibs.begin() ? -1 : *(it - 1);
    }
    // Only shown items have a next visible one. Example: the last child of an expanded root,
    // having no children of its own, climbs to the root and returns the next root.
    case TreeNavigation::NextVisibleTreeItem: {
      if (!shown(handle)) return -1;
      if (n->item.Expanded && !n->children.empty()) return n->children.front();
      // Otherwise the next sibling of the nearest item that has one.
      for (long h = handle; h > 0; h = node(h)->parent) {
        long next = FindItem(TreeNavigation::NextTreeItem, h);
        if (next > 0) return next;
      }
      return -1;
    }
    default:
      return -1;
  }
}

// Level, Children, Selected and DropHighlighted are computed from the tree and the view's state,
// not from the stored item.
int TreeView::GetItem(long handle, TreeViewItem& item) const {
  const Node* n = node(handle);
  if (n == nullptr) return -1;
  item = n->item;
  item.Level = level(handle);
  item.Children = n->children_mark || !n->children.empty();
  item.Selected = handle == selected_;
  item.DropHighlighted = handle == drop_highlight_;
  return 1;
}

// Only label, data, pictures, Bold and the children mark change; expanding and selecting go
// through ExpandItem and SelectItem.
int TreeView::SetItem(long handle, const TreeViewItem& item) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  n->item.Label = item.Label;
  n->item.Data = item.Data;
  n->item.PictureIndex = item.PictureIndex;
  n->item.SelectedPictureIndex = item.SelectedPictureIndex;
  n->item.Bold = item.Bold;
  n->children_mark = item.Children;
  notify_changed("Items", handle);
  return 1;
}

// Scripted operations ----------------------------------------------------------------

int TreeView::SelectItem(long handle) {
  if (node(handle) == nullptr) return -1;
  const long old = selected_;
  if (old == handle) return 1;
  // A selectionchanging handler that returns 1 refuses the change.
  if (TriggerEvent("selectionchanging", {Value(old), Value(handle)}) == 1) return -1;
  if (node(handle) == nullptr) return -1;  // the script removed it meanwhile
  selected_ = handle;
  // Selection is set and notified before selectionchanged runs, so its handler sees the new item
  // as current.
  notify_changed("Selection", handle);
  TriggerEvent("selectionchanged", {Value(old), Value(handle)});
  return 1;
}

int TreeView::ExpandItem(long handle) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  // Already expanded: no notification and no itemexpanded event.
  if (n->item.Expanded) return 1;
  n->item.Expanded = true;
  notify_changed("Expanded", handle);
  TriggerEvent("itemexpanded", {Value(handle)});
  return 1;
}

int TreeView::ExpandAll(long handle) {
  if (node(handle) == nullptr) return -1;
  ExpandItem(handle);
  // Read the children afresh: an itemexpanded script may have added some.
  std::vector<long> kids = node(handle) ? node(handle)->children : std::vector<long>{};
  for (long c : kids)
    if (node(c) != nullptr) ExpandAll(c);
  return 1;
}

int TreeView::CollapseItem(long handle) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  if (!n->item.Expanded) return 1;
  n->item.Expanded = false;
  notify_changed("Expanded", handle);
  TriggerEvent("itemcollapsed", {Value(handle)});
  return 1;
}

int TreeView::SetDropHighlight(long handle) {
  // Handle 0 clears the drop highlight.
  if (handle != 0 && node(handle) == nullptr) return -1;
  drop_highlight_ = handle;
  notify_changed("DropHighlight", handle);
  return 1;
}

int TreeView::EditLabel(long handle) {
  if (!EditLabels || node(handle) == nullptr) return -1;
  // A beginlabeledit handler returning 1 refuses the edit, which then never starts.
  if (TriggerEvent("beginlabeledit", {Value(handle)}) == 1) return -1;
  if (node(handle) == nullptr) return -1;
  editing_ = handle;
  notify_changed("EditLabel", handle);
  return 1;
}

int TreeView::Drag(int mode) {
  // Modes 0 and 2 both stop a drag and 1 starts it; any other mode returns -1 and notifies
  // nothing.
  switch (mode) {
    case 0:  // cancel
    case 2:  // end
      dragging_ = false;
      break;
    case 1:
      dragging_ = true;
      break;
    default:
      return -1;
  }
  notify_changed("Drag");
  return 1;
}

// The user's input ------------------------------------------------------------------

long TreeView::click_item(long handle) {
  // Returns -1 without any event when is_reachable() is false.
  if (!is_reachable()) return -1;
  if (handle > 0 && node(handle) != nullptr) SelectItem(handle);
  // SelectItem runs scripts that may delete the item, so its node is looked up again; a click on
  // no item sends 0.
  return TriggerEvent("clicked", {Value(handle > 0 && node(handle) ? handle : 0L)});
}

long TreeView::double_click_item(long handle) {
  if (!is_reachable()) return -1;
  return TriggerEvent("doubleclicked", {Value(node(handle) ? handle : 0L)});
}

long TreeView::right_click_item(long handle) {
  if (!is_reachable()) return -1;
  return TriggerEvent("rightclicked", {Value(node(handle) ? handle : 0L)});
}

long TreeView::end_label_edit(const Value& text) {
  const long handle = editing_;
  if (handle == 0 || node(handle) == nullptr) return -1;
  // Cleared before the event, so the edit counts as over whatever the handler does.
  editing_ = 0;
  const long result = TriggerEvent("endlabeledit", {Value(handle), text});
  // A refused text keeps the old label; a cancelled edit (null) changes nothing.
  // A handler that failed (-1) refuses too: the tree must not show a name the
  // script never stored.
  const bool refused = result == 1 || (result == -1 && has_event("endlabeledit"));
  if (!refused && !text.is_null()) {
    if (Node* n = node(handle)) {
      n->item.Label = text.to_text();
      notify_changed("Items", handle);
    }
  }
  // Sent with 0 after every outcome, refused or not.
  notify_changed("EditLabel", 0);
  return result;
}

long TreeView::begin_drag(long handle) {
  if (!is_reachable() || node(handle) == nullptr) return -1;
  dragging_ = true;
  notify_changed("Drag");
  return TriggerEvent("begindrag", {Value(handle)});
}

long TreeView::drop(Object& source, long handle) {
  if (!is_reachable()) return -1;
  dragging_ = false;
  // A drop between two tree views ends the drag on the source as well; a drop outside any item
  // passes 0.
  if (auto* tv = dynamic_cast<TreeView*>(&source)) tv->dragging_ = false;
  notify_changed("Drag");
  return TriggerEvent("dragdrop", EventArgs({Value(node(handle) ? handle : 0L)}, &source));
}

}  // namespace rt
