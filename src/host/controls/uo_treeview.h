// The host's two category tree controls: `uo_treeview` (the register sheet's
// and the picker's tree) and `uo_treeview_type` (the category window's tree).
//
// Both are runtime tree views that build their items from a row store of
// categories, one item per row: Label and Data hold the category name, an
// item lies under the item named by the row's parent column, rows whose
// parent is "TOP" are the top-level items, and siblings keep the store's row
// order. A build always starts from an empty tree, so handles run from 1 in
// insertion order (each item followed by its whole subtree) and the first
// "TOP" row is handle 1.
//
// The stored links are not trusted: a row whose parent is not in the store,
// or that hangs in a loop of parents (A under B, B under A), is shown under
// the root item, where the user can see it and drag it to its place; without
// any "TOP" row such rows become top-level items. A row never appears twice
// and every build ends. Names are compared exactly as stored.
//
// Each class registers its own handling of the events that screens extend in
// its constructor, so a screen's `on` always runs after it and only when it
// succeeded. These controls never touch the database.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/dataview/datastore.h"
#include "runtime/core/tree_view.h"
#include "shared/asset_rules.h"

namespace host {

// Picture list of both controls: index 1 closed folder, 2 open folder.
inline constexpr const char* kFolderClosePicture = "ico\\Folderclose.ico";
inline constexpr const char* kFolderOpenPicture = "ico\\Folderopen.ico";

// The parent marker of a top-level category.
inline constexpr std::string_view kTopParent = fa::kTopParent;

// Replaces all items of `tree` with the categories of `store`, taking the
// name from column `label_column` and the parent's name from `parent_column`.
// Answers the number of items, or -1 (and leaves the tree alone) when there
// is no store or it has no such column.
long build_category_tree(rt::TreeView& tree, const rt::DataView* store, std::string_view label_column,
                         std::string_view parent_column);

// The first item of `tree` labelled `label`, in the order the tree shows its
// items (each item before its children); -1 when none.
long find_labelled_item(const rt::TreeView& tree, std::string_view label);

// The register sheet's and the picker's tree.
class uo_treeview : public rt::TreeView {
 public:
  uo_treeview();

  std::unique_ptr<rt::DataStore> ids_child;  // the category rows, filled by the screen
  std::string lvname;                        // name of the label column
  std::string lvprt;                         // name of the parent column

  // Raises `ue_gettree` (store as the event's object, then the two column
  // names as values). The control's own handling builds the items; a
  // missing store or unknown column builds nothing and is no error.
  long ue_gettree(rt::DataStore* store, const std::string& label_column, const std::string& parent_column);
};

// The category window's tree: builds from `ids_child`, finds items by label,
// edits labels and reports a drop of one of its items onto another as
// `ue_dragdrop` (al_from, al_to).
class uo_treeview_type : public rt::TreeView {
 public:
  uo_treeview_type();

  std::unique_ptr<rt::DataStore> ids_child;  // the category rows, filled by the window

  // Builds all items from `ids_child` (columns lvname and lvprt), replacing
  // any items the tree held. Answers the item count, -1 without a store.
  long wf_tv_init();

  // The first item labelled `label`, in the order the tree shows its items;
  // with `ab_select` true it is also selected. Answers -1 when none.
  long findtreeitem(bool ab_select, const std::string& label);

  // The item a drag of this tree started from, 0 when none is under way.
  long drag_source() const { return drag_from_; }

 private:
  long drag_from_ = 0;
};

}  // namespace host
