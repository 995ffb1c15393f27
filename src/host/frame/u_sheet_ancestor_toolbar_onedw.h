// The sheet ancestor `u_sheet_ancestor_toolbar_onedw`: a sheet of the main
// window's tab strip with a toolbar, one list `dw_1`, a search box with its
// query button, and the events a sheet extends.
//
// What it guarantees to the sheets built on it:
// - Its controls exist before the sheet's own (uo_toolbar, st_1, sle_id, cb_1,
//   cbx_powerfilter, dw_1, the invisible date group st_4, sle_datestart,
//   cb_2, st_5, sle_dateend, cb_3, and the invisible ddlb_1), and inv_resize
//   exists before any control's constructor runs.
// - dw_1 is bound to sqlca by its constructor, after the sheet chose its data
//   object, and again at ue_open if anything dropped the binding.
// - At ue_open, before the sheet's own part, dw_1 takes the layout that the
//   current user saved for its definition with 表格设置 (ue_dwset).
// - Every event a sheet extends has a handler here that runs first: ue_open,
//   ue_tabstrip_bck_color_changed (recolours the sheet and the ancestor's
//   labels), ue_new, ue_edit, ue_delete, ue_print, ue_save; dw_1's
//   constructor, clicked, doubleclicked, rbuttondown and ue_key; cb_1's
//   clicked. They do nothing that a sheet's script would have to undo.
// - It alone handles ue_export (dw_1 to an .xls file), ue_exit (closes the
//   sheet) and ue_dwset (the column settings window "w_dw_set", skipped when
//   that class is not registered).
// - Closing the sheet takes it out of the main window's registry.
//
// The host raises ue_open once, after creating the sheet (MainWindow).
#pragma once

#include <string>
#include <string_view>

#include "host/controls/host_controls.h"
#include "host/frame/n_cst_resize.h"
#include "runtime/core/controls.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/core/window.h"

namespace host {

class u_sheet_ancestor_toolbar_onedw : public rt::Window {
 public:
  u_sheet_ancestor_toolbar_onedw();

  // The resize service; declared first so it exists before any control.
  n_cst_resize inv_resize{*this};

  u_cst_toolbarstrip* uo_toolbar = nullptr;
  rt::StaticText* st_1 = nullptr;
  uo_xp_textbox* sle_id = nullptr;
  uo_xpbutton* cb_1 = nullptr;
  rt::CheckBox* cbx_powerfilter = nullptr;
  rt::DataWindow* dw_1 = nullptr;
  rt::StaticText* st_4 = nullptr;
  uo_xp_textbox* sle_datestart = nullptr;
  uo_xpbutton* cb_2 = nullptr;
  rt::StaticText* st_5 = nullptr;
  uo_xp_textbox* sle_dateend = nullptr;
  uo_xpbutton* cb_3 = nullptr;
  uo_xpddlb* ddlb_1 = nullptr;

  // The list's SELECT as the sheet keeps it at start-up.
  std::string ls_sql;

  // Adds a toolbar item: a click raises the event `event_name` on the sheet.
  // 1, or -1 for an empty text.
  int wf_add_toolbar_item(std::string text, std::string event_name, std::string picture, std::string tip,
                          bool enabled);
  // Builds the toolbar from the items added. 1.
  int wf_toolbar_init();
  // Whether the current user holds the right on this sheet (rights.h).
  bool wf_find_purview(std::string_view right) const;

 private:
  void ue_export();
};

}  // namespace host
