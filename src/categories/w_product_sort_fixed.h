// The category window `w_product_sort_fixed` ("资产类别设置"): the asset
// categories as a tree `tv_1` and as a grid `dw_1`, with the commands to add,
// rename (renaming the category in every asset too), delete, move by drag
// and drop, save the order codes, and exchange the categories with a
// spreadsheet.
//
// Categories are known by name: an asset stores its category's `lvname`, a
// category its parent's. Every command that writes runs in one transaction of
// `host::sqlca` and either commits all of it or rolls all of it back; the
// tree is a picture of the table that the commands keep in step, and it never
// names a category other than the one an item shows (an item's Data always
// equals its label, and a selection that no longer names a shown category is
// dropped rather than left pointing at another item).
//
// Other users change the table at any time, so the grid and the tree may be
// older than the stored rows. Every check that a write relies on (the parent
// still stored, no child under a category deleted, no loop made by a move)
// reads the stored rows after the command's first locking read, which keeps
// them as read until the commit, and the rename's cascade changes the stored
// children. The stored categories thus always form one tree; a command that
// another user overtook fails with its own text, and like every failed
// command it then shows the stored categories, on a connection made again
// when it was lost. The grid's save alone keeps the user's entries: when
// another user changed or deleted a row it writes, it says so, and the
// window opened again shows the stored order.
//
// The register sheet shows the categories as a tree of its own. When the
// window closes after any of its commands committed a change, it asks the
// register (found in the host's sheet registry) to read its tree again.
//
// The event scripts are the member functions below, one per event, each in
// the order of its steps; the constructor only builds the controls and wires
// the events to them.
#pragma once

#include <memory>
#include <string>

#include "host/controls/host_controls.h"
#include "host/spreadsheet/n_cst_import_xls.h"
#include "host/controls/uo_treeview.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/core/controls.h"
#include "runtime/core/menu.h"
#include "runtime/values/value.h"
#include "shared/asset_rules.h"

namespace categories {

using fa::kRootCategory;
using fa::kTopParent;

// The name of a category that was added but not yet named.
inline constexpr const char* kPlaceholderCategory = "请输入新类别名称";

class w_product_sort_fixed : public host::w_windows_ancestor {
 public:
  w_product_sort_fixed();
  ~w_product_sort_fixed() override;

  // Controls, in the order the window creates them.
  host::uo_xpbutton* cb_8 = nullptr;  // 帮助
  rt::StaticText* st_4 = nullptr;     // empty label: a double-click shows cb_7
  rt::StaticText* st_3 = nullptr;
  host::uo_xpbutton* cb_7 = nullptr;  // 导入(&I), hidden at start
  host::uo_xpbutton* cb_6 = nullptr;  // 导出(&E)
  host::uo_xpbutton* cb_5 = nullptr;  // 保存排序(&S)
  host::u_dw* dw_1 = nullptr;         // the category grid
  rt::StaticText* st_2 = nullptr;
  rt::StaticText* st_1 = nullptr;
  host::uo_treeview_type* tv_1 = nullptr;  // the category tree
  host::uo_xpbutton* cb_4 = nullptr;  // 退出(&E), the cancel button
  host::uo_xpbutton* cb_3 = nullptr;  // 删除(&D)
  host::uo_xpbutton* cb_2 = nullptr;  // 修改(&E)
  host::uo_xpbutton* cb_1 = nullptr;  // 新增(&A)
  rt::GroupBox* gb_1 = nullptr;
  rt::GroupBox* gb_2 = nullptr;
  rt::GroupBox* gb_3 = nullptr;

  // Instance variables.
  long ii_handle = 0;      // the tree item last selected; 1 is the root
  std::string is_label;    // the category's name when its label edit began
  std::string flag;        // "1" while the grid holds imported rows not yet saved
  std::unique_ptr<rt::Menu> m_r;  // the popup menu, once the start-up made it
  std::unique_ptr<host::n_cst_import_xls> n_import;

  // Window functions.
  void wf_purview_init();
  void wf_snyc_type_dw();
  bool wf_typeedit(const std::string& as_oldlabel, const std::string& as_newlabel);
  bool wf_find_label(const std::string& as_label);

  // Event scripts.
  void open_event();
  void ue_color_change(long al_new_bck_color);
  void tv_1_selectionchanged(long oldhandle, long newhandle);
  void tv_1_clicked(long handle);
  long tv_1_endlabeledit(long handle, const rt::Value& newtext);
  void tv_1_rightclicked(long handle);
  void tv_1_ue_dragdrop(long al_from, long al_to);
  void cb_1_clicked();  // add
  void cb_2_clicked();  // start renaming
  void cb_3_clicked();  // delete
  void cb_4_clicked();  // close
  void cb_5_clicked();  // save the grid
  void cb_6_clicked();  // export
  void cb_7_clicked();  // import
  void cb_8_clicked();  // help
  void st_4_doubleclicked();
  void close_event();

 private:
  // The connection probe before a command writes: false (the user has been
  // told) when the connection is gone and cannot be made again.
  bool probe_connection();
  // Gives the tree a new row store holding a copy of the grid's rows.
  void copy_grid_to_tree_store(bool new_store);
  // Rebuilds every tree item from the row store, expands the tree, and
  // selects the category that was selected before by its name (or clears the
  // selection when it is gone).
  void rebuild_tree();
  // After a command failed or another user overtook it: rolls back what it
  // wrote and shows the stored categories.
  void undo_and_show_stored();
  // Reads the stored categories into the grid and shows them in the tree
  // (rebuilt only when they differ from what it shows). When the read fails
  // (the command lost its connection), the grid is left empty and
  // reread_pending_ set, and the next command's probe reads again, on the
  // connection made again, before the command relies on the grid.
  void show_stored();
  bool reread_pending_ = false;
  // A command of this window committed a change to the stored categories.
  bool categories_changed_ = false;
  // Whether the tree's row store holds the grid's names and parents, row by row.
  bool tree_store_matches_grid() const;
  // The label of the item `handle`, when the tree holds such an item.
  bool item_label(long handle, std::string& label) const;
  // Whether renaming and deleting the item `handle` are allowed: never for
  // the root (handle 1), otherwise unless any entry of the rights list
  // denies them.
  struct ItemRights {
    bool edit = true;
    bool del = true;
  };
  ItemRights item_rights(long handle) const;
};

}  // namespace categories
