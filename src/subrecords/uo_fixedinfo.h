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
// current asset number, is_str_product.p_id; writing it retrieves nothing.
// Each list retrieves with the asset number as its one argument.
#pragma once

#include "host/controls/host_controls.h"
#include "runtime/core/controls.h"
#include "shared/str_product.h"

namespace subrecords {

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
};

}  // namespace subrecords
