// The runtime's tree view: items addressed by long handles.
//
// Handles start at 1 and are never reused while the tree holds items; once
// the last item is deleted the count starts again at 1, so a tree built afresh
// after DeleteItem(0) gives its first item handle 1, as the host trees rely
// on. Every operation answers -1 for a handle that names no item.
//
// Since handles are dense, the items sit in a table indexed by handle, linked
// to parent, siblings and children: every lookup and every step of FindItem
// is constant time, so building or walking a tree of n items is linear in n
// however wide or deep it is. Items live in small blocks that never move: a
// growing tree adds a block, and a deleted item frees its label and data at
// once (its slot stays empty until the tree is empty again). One large block
// for all items would be faster to walk, but the allocator hands a block of
// that size back to the system when the tree goes, and every window that
// opens would pay for fresh pages again.
//
// Scripted operations (SelectItem, ExpandItem, ...) raise the tree's events as
// the runtime does; the front end reports the user's mouse through the
// entry points under "The user's input", which raise the events a click, a
// label edit or a drop raises.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/controls.h"
#include "runtime/values/value.h"

namespace rt {

enum class TreeNavigation {
  RootTreeItem,          // the first top-level item
  ChildTreeItem,         // the first child of the handle
  NextTreeItem,          // the next sibling
  PreviousTreeItem,      // the previous sibling
  ParentTreeItem,        // the parent (none for a top-level item)
  CurrentTreeItem,       // the selected item
  FirstVisibleTreeItem,  // the first top-level item
  NextVisibleTreeItem,   // the next item shown when walking the expanded tree
  DropHighlightTreeItem, // the item marked as drop target
};

struct TreeViewItem {
  long ItemHandle = 0;
  std::string Label;
  Value Data;
  long PictureIndex = 0;
  long SelectedPictureIndex = 0;
  long Level = 0;         // 1 for a top-level item
  bool Children = false;  // the item has children (or is marked as having some)
  bool Expanded = false;
  bool Selected = false;
  bool Bold = false;
  bool DropHighlighted = false;
};

class TreeView : public Control {
 public:
  TreeView();
  ObjectType TypeOf() const override { return ObjectType::TreeView; }

  Property<bool> EditLabels{this, "EditLabels", false};
  Property<bool> DragAuto{this, "DragAuto", false};
  Property<bool> HideSelection{this, "HideSelection", true};
  Property<bool> TrackSelect{this, "TrackSelect", false};
  Property<bool> SortAscending{this, "SortAscending", true};
  // Whether choosing an item with the keys counts as a click on it. Off, a
  // tree's `clicked` follows only the mouse; a window that answers the item
  // the user highlighted (a picker) turns it on.
  bool key_selection_clicks = false;

  // Pictures --------------------------------------------------------------
  int AddPicture(const std::string& name);  // its index, 1-based
  const std::vector<std::string>& pictures() const { return pictures_; }

  // Items -------------------------------------------------------------------
  // The new item's handle, or -1 when the parent (0 = top level) is unknown.
  long InsertItemLast(long parent, const std::string& label, long picture);
  long InsertItemLast(long parent, const std::string& label, const Value& data, long picture);
  long InsertItemLast(long parent, const TreeViewItem& item);
  long InsertItemLast(long parent, TreeViewItem&& item);
  // InsertItemLast of an item whose data is its own label, written straight
  // into its slot and kept once: GetItem gives the label as the data until
  // the label or the data changes. The quick way for trees of thousands.
  long insert_labelled(long parent, std::string_view label, long picture, long selected_picture);
  long InsertItemFirst(long parent, const TreeViewItem& item);
  // Among its siblings in label order (ascending unless SortAscending is off).
  long InsertItemSort(long parent, const std::string& label, long picture);
  long InsertItemSort(long parent, const TreeViewItem& item);
  // Removes the item and everything under it; 0 removes all items.
  int DeleteItem(long handle);

  // Another item's handle from `handle` (ignored for the root, current and
  // first visible item); -1 when there is none.
  long FindItem(TreeNavigation navigation, long handle) const;
  // Fills `item` (1), or -1 for an unknown handle.
  int GetItem(long handle, TreeViewItem& item) const;
  // Sets label, data, pictures, the children mark and boldness (1 / -1).
  int SetItem(long handle, const TreeViewItem& item);
  // Makes the item the selected one, raising `selectionchanging` (old, new;
  // 1 refuses) and `selectionchanged` (old, new). 1, or -1 when unknown or
  // refused. Selecting the selected item raises nothing.
  int SelectItem(long handle);
  int ExpandItem(long handle);  // raises `itemexpanded` when it opens
  int ExpandAll(long handle);   // the item and all below it
  int CollapseItem(long handle);  // raises `itemcollapsed` when it closes
  int SetDropHighlight(long handle);  // 0 clears it
  // Opens the label for editing when EditLabels is on: raises
  // `beginlabeledit` (handle; 1 refuses). 1, or -1.
  int EditLabel(long handle);
  // Drag mode of the runtime: 1 begin, 0 cancel, 2 end.
  int Drag(int mode);
  bool dragging() const { return dragging_; }

  long item_count() const { return count_; }
  // The handle whose label is open for editing, 0 when none.
  long editing() const { return editing_; }
  long selected() const { return selected_; }

  // While a batch is open, inserts, deletes and item changes report nothing to
  // the tree's observers; when the outermost batch ends, one "Items" change
  // for item 0 (all items) follows if any was held back, so a front end
  // redraws a tree of thousands of items once instead of once per item.
  // Events and every other change report as usual.
  class ItemBatch {
   public:
    explicit ItemBatch(TreeView& tree);
    ~ItemBatch();
    ItemBatch(const ItemBatch&) = delete;
    ItemBatch& operator=(const ItemBatch&) = delete;

   private:
    TreeView& tree_;
  };

  // The user's input ---------------------------------------------------------
  // A left click on an item (0 = no item): the item becomes selected, then
  // `clicked` (handle) runs. Answers the clicked event's result.
  long click_item(long handle);
  // The user made another item current with the keys (an arrow or page key,
  // Home/End, a typed letter): the item becomes selected and, when the
  // selection took and `key_selection_clicks` is on, `clicked` (handle) runs
  // as for a click. Answers the clicked event's result (0 when none runs);
  // -1 for an unknown item or a refused selection, which raise no click.
  long select_by_user(long handle);
  long double_click_item(long handle);  // `doubleclicked` (handle)
  long right_click_item(long handle);   // `rightclicked` (handle); selects nothing
  // The user ends a label edit with `text` (null when cancelled): raises
  // `endlabeledit` (handle, text); unless it answers 1 a text becomes the
  // label. Answers the event's result, -1 when no edit was open.
  long end_label_edit(const Value& text);
  // The user starts dragging an item: `begindrag` (handle), drag mode on.
  long begin_drag(long handle);
  // The dragged `source` is dropped on item `handle`: `dragdrop` (handle) with
  // the source as the event's object.
  long drop(Object& source, long handle);

 private:
  // What an item holds, packed: a tree of thousands is built, walked and
  // freed often (each time a window with one opens), and half the bytes a
  // node is half the memory touched. TreeViewItem is made from it on demand.
  struct Node {
    std::string label;
    std::unique_ptr<Value> data;  // null: the data is the label
    std::int32_t picture = 0;
    std::int32_t selected_picture = 0;
    std::int32_t level = 0;  // 1 for a top-level item
    long parent = 0;
    long first_child = 0;
    long last_child = 0;
    long previous = 0;  // sibling links, 0 at either end
    long next = 0;
    bool children_mark = false;
    bool expanded = false;
    bool bold = false;
    bool alive = true;  // false once deleted: the handle is never given again
  };
  // Inserts before the sibling `before`, or last when it is 0.
  long insert(long parent, TreeViewItem&& item, long before);
  // A new slot linked in before `before` (last when 0) under a known parent,
  // its level set; answers its handle. The caller fills in the rest.
  long link_new(long parent, long before);
  const Node* node(long handle) const;
  Node* node(long handle);
  // The item of a known handle; node() for one that may be unknown.
  Node& at(long handle) {
    const auto i = static_cast<std::size_t>(handle - 1);
    return chunks_[i / kChunk][i % kChunk];
  }
  const Node& at(long handle) const {
    const auto i = static_cast<std::size_t>(handle - 1);
    return chunks_[i / kChunk][i % kChunk];
  }
  void clear_items();
  // The ends of the child list of a known parent (0 = the top level).
  long& first_slot(long parent) { return parent == 0 ? first_root_ : at(parent).first_child; }
  long& last_slot(long parent) { return parent == 0 ? last_root_ : at(parent).last_child; }
  void unlink(long handle);
  void remove(long handle);  // unlinks the item, then empties it and its subtree
  int expand(long handle, bool announce);  // ExpandItem; `announce` raises itemexpanded
  bool shown(long handle) const;  // every ancestor expanded
  void items_changed(long handle);

  // The item with handle h is slot h - 1, in blocks of kChunk slots: a tree
  // of thousands is built and freed with one allocation per block, not per
  // item, and no node moves when the tree grows. Blocks stay small, so the
  // allocator serves them from memory it already has.
  static constexpr std::size_t kChunk = 128;
  std::vector<std::unique_ptr<Node[]>> chunks_;
  long slot_count_ = 0;  // handles given out since the last clear
  long count_ = 0;       // live items
  long first_root_ = 0;
  long last_root_ = 0;
  std::vector<std::string> pictures_;
  long selected_ = 0;
  long editing_ = 0;
  long drop_highlight_ = 0;
  bool dragging_ = false;
  int batches_ = 0;           // open ItemBatch scopes
  bool held_back_ = false;    // an "Items" change waits for the batch to end
};

}  // namespace rt
