// The accessory window `w_product_fixed_append_add` ("附件信息"): the record
// window frame on the accessory form `d_product_fixed_append_add`, saving to
// Product_fixed_append and refreshing the pane's accessory list.
//
// A new accessory starts with quantity, unit price and amount 0. The amount
// cannot be typed: typing a quantity or a unit price sets it to their
// product, brought to the money places of gst_num (null when either is
// null). Nothing else computes it, so a stored amount stays as it is until
// one of the two is typed again.
#pragma once

#include <string>

#include "subrecords/record_window.h"

namespace subrecords {

class w_product_fixed_append_add : public w_record_window {
 public:
  w_product_fixed_append_add();

  // Event scripts.
  void dw_1_constructor();
  void dw_1_itemchanged(long row, const std::string& column, const std::string& data);

 protected:
  void fill_new_record() override;
};

}  // namespace subrecords
