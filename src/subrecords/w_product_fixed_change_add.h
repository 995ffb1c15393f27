// The change window `w_product_fixed_change_add` ("资产变更记录"): the record
// window frame on the change form `d_product_fixed_change_add`. A change
// record keeps six attributes of the asset (state, custodian department,
// keeper, location, quantity, cost) as they were and as they are after the
// change, and its save writes the six after-values into the asset.
//
// Invariants:
// - A new record takes its before-values from the asset as it is stored when
//   the window opens (empty texts and 0 when there is no such asset), and
//   its after-values start as the same six values: the user changes only
//   what changed, and a record saved without touching them leaves the asset
//   as it was (rather than emptying its texts and zeroing its quantity and
//   cost). It is dated today with the current user as its operator. An
//   edited record keeps all it stored.
// - The save writes over the asset only as the window read it: the six
//   attributes are read when the window opens (in either mode), and at the
//   save, with the asset locked in its transaction, they must still hold
//   those values by the test that a form's "as read" Update uses (null equal
//   only to null, numbers by value). Otherwise another user changed the
//   asset meanwhile, and the save writes nothing and says so rather than
//   putting the old values back. The asset is locked on an edit as well as
//   for a new record, since both write into it by its number. The record's
//   own row is locked and written as read too, as in every record window;
//   since every save writes the asset, even an unchanged one, a record
//   another user deleted is refused whether or not the user changed it. An
//   asset no longer stored under the window's number (none found by the
//   lock: deleted or renumbered) stores nothing and ends with
//   "更新原资产信息失败".
// - The record and the asset's six columns are committed together or not at
//   all: the save writes the record, then the asset's row by its number,
//   which must be exactly one row, then commits; a failure of any step rolls
//   both back and the window stays open with the user's entries, the record
//   still pending, so that saving again writes it once. No other column of
//   the asset changes (its unit price, residual value and rates stay).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "subrecords/record_window.h"

namespace subrecords {

class w_product_fixed_change_add : public w_record_window {
 public:
  w_product_fixed_change_add();

  // Event scripts.
  void dw_1_constructor();
  void dw_1_clicked(const std::string& dwo);
  void dw_1_itemchanged(long row, const std::string& column, const std::string& data);
  void cb_save_clicked() override;

 protected:
  void fill_new_record() override;
  // Every save writes the record's after-values into the asset.
  bool has_something_to_write() const override { return true; }

 private:
  // The asset's state, custodian department, keeper, location, quantity and
  // cost, in this order.
  using Attributes = std::array<rt::Value, 6>;

  // Keeps the asset's attributes as they are stored when the window opens.
  void read_asset_as_opened();
  // Whether the asset, locked by the save, still holds the attributes read
  // at opening: 1 yes, 0 no, -1 when it cannot be told (a read failed).
  int asset_unchanged_since_opening();
  // Writes the after-values of the form's row into the asset: false when the
  // statement failed or did not change exactly one row, and, without a
  // statement, when the form holds no row.
  bool apply_to_asset();

  // The asset as read at opening; none when no asset had the number.
  std::optional<Attributes> asset_as_opened_;
  // The read at opening failed: the form's values are not the asset's, and
  // writing them would blank it.
  bool asset_unread_ = false;
};

}  // namespace subrecords
