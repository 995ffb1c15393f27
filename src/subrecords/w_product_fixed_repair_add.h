// The repair window `w_product_fixed_repair_add` ("资产维修记录"): the
// record window frame on the repair form `d_product_fixed_repair_add`,
// saving to Product_fixed_repair and refreshing the pane's repair list.
//
// A new repair is under repair ("0"), sent and repaired today, with quantity
// and cost 0 and the current user as its operator. Its two dates change only
// through the date picker.
#pragma once

#include <string>

#include "subrecords/record_window.h"

namespace subrecords {

class w_product_fixed_repair_add : public w_record_window {
 public:
  w_product_fixed_repair_add();

  // Event scripts.
  void dw_1_constructor();
  void dw_1_clicked(const std::string& dwo);

 protected:
  void fill_new_record() override;
};

}  // namespace subrecords
