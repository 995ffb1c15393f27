// The runtime's tree view: item storage, navigation and events.
#include "runtime/core/tree_view.h"

#include <algorithm>
#include <utility>

namespace rt {

namespace {

// The item the short insert forms make: the same picture selected or not.
TreeViewItem plain_item(const std::string& label, const Value& data, long picture) {
  TreeViewItem item;
  item.Label = label;
  item.Data = data;
  item.PictureIndex = picture;
  item.SelectedPictureIndex = picture;
  return item;
}

// Data that repeats the label is kept once, as the label.
std::unique_ptr<Value> data_unless_label(Value data, const std::string& label) {
  // Example: label "Orders" with data "Orders" stores no data. GetItem then answers the label as
  // the data, which is why end_label_edit saves the old label as data before it renames an item.
  if (data.is_text() && data.text() == label) return nullptr;
  return std::make_unique<Value>(std::move(data));
}

}  // namespace

TreeView::TreeView() {
  set_class_name("treeview");
  BackColor = colour::White;
}

int TreeView::AddPicture(const std::string& name) {
  pictures_.push_back(name);
  notify_changed("Pictures");
  // The new picture's 1-based index: the first picture added answers 1.
  return static_cast<int>(pictures_.size());
}

// Storage ------------------------------------------------------------------------

const TreeView::Node* TreeView::node(long handle) const {
  // Handles run from 1 to slot_count_. Removed slots stay counted but are marked dead, so a stale
  // handle answers null and never names another item, until clear_items starts the numbering
  // again.
  if (handle < 1 || handle > slot_count_) return nullptr;
  const Node& n = at(handle);
  return n.alive ? &n : nullptr;
}

TreeView::Node* TreeView::node(long handle) {
  return const_cast<Node*>(std::as_const(*this).node(handle));
}

bool TreeView::shown(long handle) const {
  // Only the ancestors are checked: an item is shown when every container above it is expanded,
  // whatever its own state. A root is always shown. The handle must be live, because at() is not
  // checked.
  for (long p = at(handle).parent; p != 0; p = at(p).parent)
    if (!at(p).expanded) return false;
  return true;
}

void TreeView::items_changed(long handle) {
  // Inside a batch, every change is folded into one "Items" notice with item 0, sent when the
  // outermost batch ends.
  if (batches_ > 0) {
    held_back_ = true;
    return;
  }
  notify_changed("Items", handle);
}

TreeView::ItemBatch::ItemBatch(TreeView& tree) : tree_(tree) { ++tree_.batches_; }

TreeView::ItemBatch::~ItemBatch() {
  // Batches nest. Only the destructor that brings the count to zero notifies, and only when a
  // change was held back meanwhile.
  if (--tree_.batches_ > 0 || !tree_.held_back_) return;
  tree_.held_back_ = false;
  tree_.notify_changed("Items", 0);
}

long TreeView::link_new(long parent, long before) {
  // A new item always takes the next slot; dead slots are never reused. `before` == 0 appends
  // after the parent's last child. Example: children 3 and 5, and link_new(p, 5) links 3 → 6 → 5.
  const long handle = slot_count_ + 1;
  const long previous = before != 0 ? at(before).previous : last_slot(parent);
  // A chunk is added only when every slot is taken. Earlier chunks never move, so Node references
  // held across an insert stay valid.
  if (static_cast<std::size_t>(slot_count_) == chunks_.size() * kChunk)
    chunks_.push_back(std::make_unique_for_overwrite<Node[]>(kChunk));  // every member has its initializer
  ++slot_count_;
  Node& n = at(handle);
  // Roots are at level 1 and each child is one below its parent.
  n.level = parent == 0 ? 1 : at(parent).level + 1;
  n.parent = parent;
  n.previous = previous;
  n.next = before;
  (previous != 0 ? at(previous).next : first_slot(parent)) = handle;
  (before != 0 ? at(before).previous : last_slot(parent)) = handle;
  ++count_;
  return handle;
}

long TreeView::insert(long parent, TreeViewItem&& item, long before) {
  // Parent 0 means the root level. A dead or unknown parent answers -1 before a slot is taken.
  if (parent != 0 && node(parent) == nullptr) return -1;
  const long handle = link_new(parent, before);
  Node& n = at(handle);
  // The data is worked out before the label is moved, because data_unless_label compares it with
  // item.Label.
  n.data = data_unless_label(std::move(item.Data), item.Label);
  n.label = std::move(item.Label);
  n.picture = static_cast<std::int32_t>(item.PictureIndex);
  n.selected_picture = static_cast<std::int32_t>(item.SelectedPictureIndex);
  n.bold = item.Bold;
  n.children_mark = item.Children;
  items_changed(handle);
  return handle;
}

long TreeView::insert_labelled(long parent, std::string_view label, long picture, long selected_picture) {
  if (parent != 0 && node(parent) == nullptr) return -1;
  const long handle = link_new(parent, 0);
  Node& n = at(handle);
  // No data is stored, so GetItem answers the label as the data.
  n.label.assign(label);
  n.picture = static_cast<std::int32_t>(picture);
  n.selected_picture = static_cast<std::int32_t>(selected_picture);
  items_changed(handle);
  return handle;
}

long TreeView::InsertItemLast(long parent, const std::string& label, long picture) {
  return insert_labelled(parent, label, picture, picture);
}

long TreeView::InsertItemLast(long parent, const std::string& label, const Value& data, long picture) {
  return insert(parent, plain_item(label, data, picture), 0);
}

long TreeView::InsertItemLast(long parent, const TreeViewItem& item) { return insert(parent, TreeViewItem(item), 0); }

long TreeView::InsertItemLast(long parent, TreeViewItem&& item) { return insert(parent, std::move(item), 0); }

long TreeView::InsertItemFirst(long parent, const TreeViewItem& item) {
  if (parent != 0 && node(parent) == nullptr) return -1;
  // Inserting before the current first child puts the new item at the front. With no children,
  // `before` is 0 and the item is appended, which has the same result.
  return insert(parent, TreeViewItem(item), first_slot(parent));
}

long TreeView::InsertItemSort(long parent, const std::string& label, long picture) {
  // The data is the label itself, so data_unless_label drops it and the item keeps only its label.
  return InsertItemSort(parent, plain_item(label, Value(label), picture));
}

long TreeView::InsertItemSort(long parent, const TreeViewItem& item) {
  if (parent != 0 && node(parent) == nullptr) return -1;
  const bool ascending = SortAscending;
  long before = first_slot(parent);
  while (before != 0) {
    const std::string& other = at(before).label;
    // Labels are compared byte by byte, with case counted ("Zeta" sorts before "alpha"). The
    // comparison is strict, so an equal label goes after the existing ones. Example: siblings "a"
    // and "c" with "b" ascending stop at "c", and "b" is inserted before it.
    if (ascending ? item.Label < other : item.Label > other) break;
    before = at(before).next;
  }
  return insert(parent, TreeViewItem(item), before);
}

void TreeView::unlink(long handle) {
  // The ends of the sibling list are the parent's first and last slots. The item's parent and
  // level are kept.
  Node& n = at(handle);
  (n.previous != 0 ? at(n.previous).next : first_slot(n.parent)) = n.next;
  (n.next != 0 ? at(n.next).previous : last_slot(n.parent)) = n.previous;
  n.previous = n.next = 0;
}

void TreeView::remove(long handle) {
  // Only the top item is unlinked. Each descendant's links are read from its slot before that slot
  // is reset.
  unlink(handle);
  // Without recursion: a chain of thousands of levels must not exhaust the stack.
  std::vector<long> pending{handle};
  while (!pending.empty()) {
    const long h = pending.back();
    pending.pop_back();
    for (long c = at(h).first_child; c != 0; c = at(c).next) pending.push_back(c);
    if (selected_ == h) selected_ = 0;
    if (editing_ == h) editing_ = 0;
    if (drop_highlight_ == h) drop_highlight_ = 0;
    at(h) = Node{};  // frees the label and data at once
    at(h).alive = false;
    --count_;
  }
}

int TreeView::DeleteItem(long handle) {
  if (handle != 0) {
    if (node(handle) == nullptr) return -1;
    remove(handle);
  }
  // Deleting with handle 0, or deleting the last remaining item, resets the storage, so the
  // handles start again at 1.
  if (handle == 0 || count_ == 0) clear_items();
  items_changed(handle);
  return 1;
}

void TreeView::clear_items() {
  // Sends no notice; DeleteItem notifies afterwards.
  chunks_.clear();  // the handles start again at 1
  slot_count_ = 0;
  count_ = 0;
  first_root_ = last_root_ = 0;
  selected_ = editing_ = drop_highlight_ = 0;
}

// Navigation -----------------------------------------------------------------------

long TreeView::FindItem(TreeNavigation navigation, long handle) const {
  // 0 stands for no item and is answered as -1.
  auto or_none = [](long h) { return h != 0 ? h : -1L; };
  switch (navigation) {
    case TreeNavigation::RootTreeItem:
    case TreeNavigation::FirstVisibleTreeItem:
      return or_none(first_root_);
    case TreeNavigation::CurrentTreeItem:
      return selected_ > 0 ? selected_ : -1;
    case TreeNavigation::DropHighlightTreeItem:
      return drop_highlight_ > 0 ? drop_highlight_ : -1;
    default:
      break;
  }
  // Every other navigation needs a live handle.
  const Node* n = node(handle);
  if (n == nullptr) return -1;
  switch (navigation) {
    case TreeNavigation::ChildTreeItem:
      return or_none(n->first_child);
    case TreeNavigation::ParentTreeItem:
      return or_none(n->parent);
    case TreeNavigation::NextTreeItem:
      return or_none(n->next);
    case TreeNavigation::PreviousTreeItem:
      return or_none(n->previous);
    case TreeNavigation::NextVisibleTreeItem: {
      if (!shown(handle)) return -1;
      if (n->expanded && n->first_child != 0) return n->first_child;
      // Otherwise the next sibling of the nearest item that has one.
      for (long h = handle; h != 0; h = at(h).parent)
        if (at(h).next != 0) return at(h).next;
      return -1;
    }
    default:
      return -1;
  }
}

int TreeView::GetItem(long handle, TreeViewItem& item) const {
  const Node* n = node(handle);
  if (n == nullptr) return -1;
  item.ItemHandle = handle;
  item.Label = n->label;
  // When no data is stored, the label stands in as the data, as data_unless_label intended.
  item.Data = n->data ? *n->data : Value(n->label);
  item.PictureIndex = n->picture;
  item.SelectedPictureIndex = n->selected_picture;
  item.Level = n->level;
  item.Expanded = n->expanded;
  item.Bold = n->bold;
  // Children is set when the mark was given or a real child exists.
  item.Children = n->children_mark || n->first_child != 0;
  item.Selected = handle == selected_;
  item.DropHighlighted = handle == drop_highlight_;
  return 1;
}

int TreeView::SetItem(long handle, const TreeViewItem& item) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  n->label = item.Label;
  // The data is compared with the new label: data that equals the new label is dropped.
  n->data = data_unless_label(item.Data, n->label);
  n->picture = static_cast<std::int32_t>(item.PictureIndex);
  n->selected_picture = static_cast<std::int32_t>(item.SelectedPictureIndex);
  n->bold = item.Bold;
  n->children_mark = item.Children;
  items_changed(handle);
  return 1;
}

// Scripted operations ----------------------------------------------------------------

int TreeView::SelectItem(long handle) {
  if (node(handle) == nullptr) return -1;
  const long old = selected_;
  // Selecting the current item answers 1 and raises no events.
  if (old == handle) return 1;
  // Only an answer of 1 vetoes the change. A failed handler, or no handler at all, answers -1,
  // which does not veto.
  if (TriggerEvent("selectionchanging", {Value(old), Value(handle)}) == 1) return -1;
  if (node(handle) == nullptr) return -1;  // the script removed it meanwhile
  selected_ = handle;
  notify_changed("Selection", handle);
  // The result is ignored: the selection has already changed.
  TriggerEvent("selectionchanged", {Value(old), Value(handle)});
  return 1;
}

int TreeView::ExpandItem(long handle) { return expand(handle, has_event("itemexpanded")); }

int TreeView::expand(long handle, bool announce) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  // An item that is already expanded answers 1 without a notice or an event.
  if (n->expanded) return 1;
  n->expanded = true;
  notify_changed("Expanded", handle);
  if (announce) TriggerEvent("itemexpanded", {Value(handle)});
  return 1;
}

int TreeView::ExpandAll(long handle) {
  if (node(handle) == nullptr) return -1;
  // Depth first, each item before its children, without recursion. An
  // itemexpanded script may add or remove items: the children are read after
  // their parent opened, and an item removed meanwhile is skipped.
  // Asked once for the whole walk: with no itemexpanded script nothing else
  // can add one while it runs.
  const bool announce = has_event("itemexpanded");
  std::vector<long> pending{handle};
  while (!pending.empty()) {
    const long h = pending.back();
    pending.pop_back();
    if (node(h) == nullptr) continue;
    expand(h, announce);
    // The itemexpanded script may have removed h itself.
    if (node(h) == nullptr) continue;
    const std::size_t first = pending.size();
    for (long c = at(h).first_child; c != 0; c = at(c).next) pending.push_back(c);
    // Reversed so that popping from the back visits the children in sibling order: B and C are
    // pushed as [B, C], become [C, B], and B is taken first.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
  return 1;
}

int TreeView::CollapseItem(long handle) {
  Node* n = node(handle);
  if (n == nullptr) return -1;
  // An item that is already collapsed answers 1 without a notice or an event.
  if (!n->expanded) return 1;
  n->expanded = false;
  notify_changed("Expanded", handle);
  TriggerEvent("itemcollapsed", {Value(handle)});
  return 1;
}

int TreeView::SetDropHighlight(long handle) {
  // 0 clears the highlight.
  if (handle != 0 && node(handle) == nullptr) return -1;
  drop_highlight_ = handle;
  notify_changed("DropHighlight", handle);
  return 1;
}

int TreeView::EditLabel(long handle) {
  if (!EditLabels || node(handle) == nullptr) return -1;
  // A beginlabeledit handler that answers 1 refuses the edit.
  if (TriggerEvent("beginlabeledit", {Value(handle)}) == 1) return -1;
  if (node(handle) == nullptr) return -1;
  editing_ = handle;
  notify_changed("EditLabel", handle);
  return 1;
}

int TreeView::Drag(int mode) {
  // Any other mode answers -1 and leaves the drag state and observers untouched.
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
  if (!is_reachable()) return -1;
  // The item is tested again after SelectItem, because the selection scripts may remove it;
  // clicked then gets 0.
  if (handle > 0 && node(handle) != nullptr) SelectItem(handle);
  return TriggerEvent("clicked", {Value(handle > 0 && node(handle) ? handle : 0L)});
}

long TreeView::select_by_user(long handle) {
  if (!is_reachable() || node(handle) == nullptr) return -1;
  if (SelectItem(handle) != 1) return -1;
  // The selection's script may have removed the item.
  if (node(handle) == nullptr) return -1;
  // Without key_selection_clicks, a selection by key answers 0 and raises no clicked.
  if (!key_selection_clicks) return 0;
  return TriggerEvent("clicked", {Value(handle)});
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
  // editing_ is cleared before the event, so a call back into end_label_edit from the handler
  // answers -1.
  editing_ = 0;
  const long result = TriggerEvent("endlabeledit", {Value(handle), text});
  // A refused text keeps the old label; a cancelled edit (null) changes nothing.
  // A handler that failed (-1) refuses too: the tree must not show a name the
  // script never stored.
  const bool refused = result == 1 || (result == -1 && has_event("endlabeledit"));
  if (!refused && !text.is_null()) {
    if (Node* n = node(handle)) {
      // The data keeps the old name: only the label changes.
      if (!n->data) n->data = std::make_unique<Value>(n->label);
      n->label = text.to_text();
      items_changed(handle);
    }
  }
  // Sent even when the edit was refused or cancelled, so a front end always closes its editor.
  notify_changed("EditLabel", 0);
  return result;
}

long TreeView::begin_drag(long handle) {
  if (!is_reachable() || node(handle) == nullptr) return -1;
  // The flag is set before begindrag runs, and the handler's result is answered as it is.
  dragging_ = true;
  notify_changed("Drag");
  return TriggerEvent("begindrag", {Value(handle)});
}

long TreeView::drop(Object& source, long handle) {
  if (!is_reachable()) return -1;
  dragging_ = false;
  // A tree the item was dragged from stops dragging too. The source rides in EventArgs::object for
  // dragdrop.
  if (auto* tv = dynamic_cast<TreeView*>(&source)) tv->dragging_ = false;
  notify_changed("Drag");
  return TriggerEvent("dragdrop", EventArgs({Value(node(handle) ? handle : 0L)}, &source));
}

}  // namespace rt
