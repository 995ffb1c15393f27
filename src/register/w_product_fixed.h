// The asset register sheet `w_product_fixed`, the program's main screen: the
// category tree `tv_2` on the left, the asset list `dw_1` with its search box
// and status filter `ddlb_type` on the right, the photo panel `dw_2` over the
// list's right part and the sub-record pane `tab_1` under it; its toolbar
// carries the asset commands (new, edit, delete, print, import, export, the
// manual order, help, close).
//
// The host opens it in its tab strip under kSheetKey and raises `ue_open`
// once; the other screens reach it only through the host's sheet registry:
// the asset card moves the current row of `dw_1` and triggers the query of
// `cb_1`, the record windows retrieve their own page list of `tab_1`.
//
// What the sheet keeps between events:
// - `ls_sql`, the list's SELECT, kept once at start-up; every query builds a
//   new statement from it, so a query drops a category filter and a category
//   click drops the search text and the status.
// - `currow` and `row_count`, the row the arrow keys move from and the row
//   count as last read. Both follow the list (query, click, arrow keys,
//   category click with rows); `currow` never names a row beyond the list.
// - `ls_sort`, the category last clicked, the default category of a new asset.
//   The tree is built by `ue_getsort`, posted at start-up and again by the
//   category window when it closes after a change; a rebuild keeps `ls_sort`
//   and its item selected while a category of that name exists, and clears it
//   otherwise, so a new asset never gets a category that is gone.
// - the pane's asset number (`tab_1.is_str_product.p_id`), which only this
//   sheet writes: a click or an arrow key writes it together with the pane's
//   five lists (wf_setvalue); a query with rows moves it to row 1, and the
//   pane then reads its lists for that asset when it is another one, so the
//   lists never show records of an asset other than the pane's.
// - the user's category filter, the rows of temp_sort under gs_cuserid, always
//   replaced as a whole in one transaction; other users' rows are never
//   touched. They store none of the user's work (a scratch commit): a click
//   that loses its connection says only that.
//
// Every value from outside (the search text, the user id, an asset number)
// reaches the database as a bound value. Each command that writes commits its
// own work, or rolls it back before telling the user it failed.
#pragma once

#include <memory>
#include <string>

#include "host/controls/host_controls.h"
#include "host/controls/uo_treeview.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "runtime/core/controls.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/datawindow.h"
#include "shared/str_product.h"
#include "subrecords/uo_fixedinfo.h"
#include "shared/asset_rules.h"

namespace asset_register {

// The key of the register sheet in the host's sheet registry, also its Tag.
inline constexpr const char* kSheetKey = fa::kRegisterSheetKey;

// The entries of the status list, in order.
inline constexpr const char* kStatusAll = "显示全部资产";
inline constexpr const char* kStatusNotScrapped = "不显示报废资产";
inline constexpr const char* kStatusScrappedOnly = "只显示报废资产";

class w_product_fixed : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  w_product_fixed();
  ~w_product_fixed() override;

  // Own controls, in the order they are created.
  host::uo_treeview* tv_2 = nullptr;
  rt::DataWindow* dw_2 = nullptr;
  rt::CheckBox* cbx_1 = nullptr;
  subrecords::uo_fixedinfo* tab_1 = nullptr;
  rt::DataWindow* dw_print_label_one = nullptr;
  rt::DataWindow* dw_print_label_all = nullptr;
  rt::DataWindow* dw_print_one = nullptr;
  rt::StaticText* st_2 = nullptr;
  host::uo_xpddlb* ddlb_type = nullptr;

  // Instance variables.
  std::unique_ptr<rt::DataStore> ids_dstastore;
  long currow = 0;
  long row_count = 0;
  std::string ls_photopath;
  std::string ls_photoshowbig;
  std::string ls_sort;
  fa::str_product ls_product;

  // Object functions.
  void wf_set_sort(long al_handle);
  void treelist(long handle);
  void wf_setvalue(const std::string& ls_id);
  void wf_getpic(const std::string& ls_id);

 private:
  // The sheet's events.
  void ue_open();
  void ue_tabstrip_bck_color_changed(long al_new_bck_color);
  void ue_getsort();
  void ue_new();
  void ue_edit();
  void ue_delete();
  void ue_import();
  void ue_help();
  void ue_sort();
  void ue_sortup();
  void ue_sortdown();
  void ue_save();

  // The controls' events.
  void dw_1_constructor();
  void dw_1_clicked(long row);
  void dw_1_doubleclicked(long row);
  void dw_1_rbuttondown(long row);
  void dw_1_ue_key(long key);
  void cb_1_clicked();
  void tab_1_constructor();
  void ddlb_type_constructor();
  void tv_2_constructor();
  void cbx_1_clicked();
  void dw_2_constructor();
  void dw_2_doubleclicked();

  // Steps shared by the events.
  // Disables the toolbar items and pane buttons of the rights the user
  // lacks: 新增 (with 导入), 修改 (with 排序设置) and 删除.
  void apply_rights();
  // Whether the current user may run a command under `right`.
  bool holds_right(const char* right) const;
  // A command under `right` (新增 or 修改) that the user lacks: warned, and
  // true, so that the command stops.
  bool refused_without(const char* right);
  // Clears every highlight and highlights, scrolls to and focuses on `row`
  // as the events that move the list do.
  void highlight(long row);
  // The photo of the row just selected, unless photos are off.
  void show_photo_of(const std::string& ls_id);
  // After a query or a category click row 1 is current: the pane reads its
  // asset's lists and the panel shows its photo. A list without rows leaves
  // both alone.
  void follow_first_row();
  // Opens the asset card on an asset of the list after making sure it still
  // exists; tells "该资产不存在了" and queries again when it is gone.
  void edit_asset(const std::string& number);
  void query();
  void expand_tree(bool expanded);
  void show_picture(const std::string& file);
  std::string config_ini() const;
};

}  // namespace asset_register
