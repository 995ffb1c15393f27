// The loan window `w_product_fixed_borrow_add` ("资产借用记录"): the record
// window frame on the loan form `d_product_fixed_borrow_add`, saving to
// Product_fixed_borrow and refreshing the pane's loan list.
//
// A new loan is lent today and planned back today, quantity 0, entered by
// the current user; its lender and lending department are the asset's
// custodian and custodian department as the header shows them. Those, the
// asset number, the operator and the return columns are never changed by an
// edit. Choosing the borrowing department narrows the borrower list to that
// department's employees.
#pragma once

#include <string>

#include "subrecords/record_window.h"

namespace subrecords {

class w_product_fixed_borrow_add : public w_record_window {
 public:
  w_product_fixed_borrow_add();

  // Event scripts.
  void dw_1_clicked(const std::string& dwo);
  void dw_1_itemchanged(long row, const std::string& column, const std::string& data);

 protected:
  void fill_new_record() override;
};

}  // namespace subrecords
