// The asset-number change `w_product_fixedid_modi` ("物资编号修改"): the one
// way to give a stored asset another number.
//
// The new number is written into the asset's row of Product_fixed, its photo
// row and the `num` of the five record tables, and the change is logged, all
// in one transaction: it ends in a checked COMMIT, or in a ROLLBACK at the
// first failure, so the database holds the old number everywhere or the new
// one everywhere. Only then does the open card show the asset under its new
// number, with its previous and next buttons off for the rest of its life.
// Every refusal and failure leaves the window open with the typed text. Photo
// files keep the old number in their names.
#pragma once

#include <string>
#include <vector>

#include "host/controls/host_controls.h"
#include "host/frame/w_windows_ancestor.h"
#include "runtime/core/controls.h"

namespace card {

// One statement of the renumbering: it sets `column` of `table` from the old
// number to the new one; `failure` is what the user is told when it fails.
struct RenumberStep {
  std::string sql;  // binds the new number, then the old one
  const char* failure;
  // The asset's own row must be there, once: without it (deleted or renumbered
  // by someone else meanwhile) its records would be carried to a number that
  // names no asset.
  bool exactly_one_row = false;
};

// The statements of a renumbering, in the order they run: the asset first,
// so that a write which holds the asset's lock (fa::lock_asset) is never
// overtaken by a renumbering; then its photo row, then its records.
const std::vector<RenumberStep>& renumber_plan();

class w_product_fixedid_modi : public host::w_windows_ancestor {
 public:
  w_product_fixedid_modi();

  // Controls, in the order the window creates them.
  rt::StaticText* st_3 = nullptr;        // the warning for the network edition
  rt::StaticText* st_2 = nullptr;
  host::uo_xpbutton* cb_1 = nullptr;     // 修改
  rt::StaticText* st_1 = nullptr;        // 资产编号：
  host::uo_xp_textbox* sle_id = nullptr; // the new number

  std::string ls_oldid;  // the number the window was opened with

  // Event scripts.
  void open_event();
  void cb_1_clicked();
  void sle_id_ue_keydown(long key);
  void ue_color_change(long al_new_bck_color);

 private:
  // The failure tail: roll back everything the click wrote, then tell.
  void failed(const char* text);
};

}  // namespace card
