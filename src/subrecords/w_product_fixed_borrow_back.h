// The return window `w_product_fixed_borrow_back` ("归还"): records that a
// loan came back. It shows only a box for the return remark; "归还" writes
// today's date and the remark (blanks around it removed) into the loan whose
// id the pane passed in li_row, commits, refreshes the pane's loan list on
// the register sheet and closes. A loan returned before is overwritten.
//
// The return writes only its loan, found by its id: it writes no asset
// number, so another user renumbering the asset meanwhile does not concern
// it. The statement must change exactly the one loan (another user may have
// deleted it, or the asset with its loans, meanwhile) and it and its commit
// are checked: a failure of any step rolls back, warns "归还失败" and keeps
// the window open with the remark as typed. A loan that is gone is then also
// dropped from the pane's loan list, read again, so that the same return is
// not tried over it again.
#pragma once

#include "host/controls/host_controls.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/core/controls.h"
#include "shared/str_product.h"

namespace subrecords {

class w_product_fixed_borrow_back : public host::w_windows_ancestor {
 public:
  w_product_fixed_borrow_back();

  // The window's copy of its parameter: p_id the asset, li_row the loan.
  fa::str_product is_str_product;

  // Controls, in the order the window creates them.
  rt::StaticText* st_1 = nullptr;            // "归还说明："
  host::uo_xpbutton* cb_save = nullptr;      // 归还
  host::uo_xpbutton* cb_2 = nullptr;         // default and cancel button, out of sight
  host::uo_xpbutton* cb_exit = nullptr;      // 关闭
  host::uo_xp_textbox* sle_content = nullptr;

  // Event scripts.
  void open_event();
  void ue_color_change(long al_new_bck_color);
  void cb_save_clicked();

 private:
  // Rolls back and warns; the window stays open with the remark.
  void return_failed(const char* message);
  // Re-retrieves the pane's loan list on the register sheet, when one is open.
  void refresh_loan_list();
};

}  // namespace subrecords
