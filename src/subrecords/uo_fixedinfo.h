// The sub-record pane `uo_fixedinfo`: a tab control with one page per kind of
// record an asset keeps, each with its list and its buttons (add, edit,
// delete; the loan page also return):
//   append "附件"  cb_add cb_edit cb_delete  dw_1 (d_product_fixed_append)
//   doc    "文档"  cb_1   cb_2    cb_3       dw_2 (d_product_fixed_files)
//   change "变更"  cb_4   cb_5    cb_6       dw_3 (d_product_fixed_change)
//   repair "维修"  cb_7   cb_8    cb_9       dw_4 (d_product_fixed_repair)
//   borrow "借用"  cb_10  cb_11   cb_12 cb_13 dw_5 (d_product_fixed_borrow)
//
// The register sheet holds one as `tab_1` and is the only writer of the
// current asset number, is_str_product.p_id. Each list retrieves with the
// asset number as its one argument.
//
// The five lists only ever hold records of the pane's asset: the sheet either
// writes the number together with reading the lists (its wf_setvalue), or
// moves it through of_setasset, which reads the lists again for another asset
// and empties them when no asset is left. A record window that saves reads its
// list with the same number, since it is modal over the pane.
//
// What the pane promises:
// - The commands act on the asset in is_str_product.p_id and on the current
//   row of their page's list (a click or a right-click makes a row current);
//   they test no right: the sheet disables the buttons a user may not press,
//   and a disabled edit button also stops the double-click of its list.
// - Add, edit and return write is_str_product.li_row (0, or the record's id)
//   and open the page's record window with a copy of the whole structure;
//   the window refreshes the page's list itself after its save.
// - Delete asks first, removes the one row by its id, and commits; anything
//   but exactly one row removed and committed is rolled back and told as
//   "删除失败", and the list keeps the row. Only a delete re-retrieves the
//   page's list from here.
#pragma once

#include <string>

#include "host/controls/host_controls.h"
#include "runtime/core/controls.h"
#include "shared/str_product.h"
#include "shared/asset_rules.h"

namespace subrecords {

// The key under which the host registers the asset register sheet, whose
// control `tab_1` is the pane.
inline constexpr const char* kRegisterSheetKey = fa::kRegisterSheetKey;

class uo_fixedinfo : public host::u_tab {
 public:
  uo_fixedinfo();

  fa::str_product is_str_product;

  rt::UserObject* append = nullptr;
  host::uo_xpbutton *cb_add = nullptr, *cb_edit = nullptr, *cb_delete = nullptr;
  host::u_dw1* dw_1 = nullptr;

  rt::UserObject* doc = nullptr;
  host::uo_xpbutton *cb_1 = nullptr, *cb_2 = nullptr, *cb_3 = nullptr;
  host::u_dw1* dw_2 = nullptr;

  rt::UserObject* change = nullptr;
  host::uo_xpbutton *cb_4 = nullptr, *cb_5 = nullptr, *cb_6 = nullptr;
  host::u_dw1* dw_3 = nullptr;

  rt::UserObject* repair = nullptr;
  host::uo_xpbutton *cb_7 = nullptr, *cb_8 = nullptr, *cb_9 = nullptr;
  host::u_dw1* dw_4 = nullptr;

  rt::UserObject* borrow = nullptr;
  host::uo_xpbutton *cb_10 = nullptr, *cb_11 = nullptr, *cb_12 = nullptr, *cb_13 = nullptr;
  host::u_dw1* dw_5 = nullptr;

  // What a page's commands work on.
  struct RecordPage {
    const char* table;         // the records' table
    const char* shown_column;  // the column the delete question names; null: "确定删除吗？"
    const char* window;        // the record window of add and edit
  };

  // Makes `asset_number` the pane's asset. Another asset than the one whose
  // records the lists show has them read again for it, page by page; an empty
  // number (the asset was deleted) empties them. The same asset keeps them.
  void of_setasset(const std::string& asset_number);

  // The commands, one template on five pages.
  void add_record(const RecordPage& page);
  void edit_record(host::u_dw1& list, const char* window);
  void delete_record(host::u_dw1& list, const RecordPage& page);

  // The lists' own events.
  void select_row(host::u_dw1& list, long row);
  void edit_by_doubleclick(long row, host::uo_xpbutton& edit_button);
};

// The pane of the open register sheet, or null when no register sheet is
// registered (the record windows skip their refresh then).
uo_fixedinfo* registered_pane();

}  // namespace subrecords
