// The loan window (see w_product_fixed_borrow_add.h).
#include "subrecords/w_product_fixed_borrow_add.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"

namespace subrecords {

namespace {

// The frame reads list dw_5 on page borrow again after a save.
constexpr RecordShape kShape{
    .title = "资产借用记录",
    .width = 3305,
    .height = 1784,
    .body_height = 1404,
    .buttons_y = 1516,
    .form = "d_product_fixed_borrow_add",
    .form_width = 1906,
    .page = "borrow",
    .list = "dw_5",
};

}  // namespace

w_product_fixed_borrow_add::w_product_fixed_borrow_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_borrow_add");
  create_frame();
  // text_at(3) is the clicked object's name, which dw_1_clicked compares with column names.
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.text_at(3)); });
  dw_1->on("itemchanged", [this](const rt::EventArgs& a) { dw_1_itemchanged(a.long_at(0), a.text_at(1), a.text_at(2)); });
}

void w_product_fixed_borrow_add::fill_new_record() {
  // The date is read once, so the loan and planned-return dates are the same day even across
  // midnight.
  const std::string today = host::f_getdate();
  dw_1->SetItem(1, "p_qty", rt::Value(0L));
  dw_1->SetItem(1, "borrowdate", today);
  dw_1->SetItem(1, "rebackdate", today);
  dw_1->SetItem(1, "num", is_str_product.p_id);
  dw_1->SetItem(1, "keyman", host::gs_cuserid.value());
  // The lender is the asset's custodian when the loan is entered.
  dw_1->SetItem(1, "person", dw_info->GetItemString(1, "p_saveperson"));
  dw_1->SetItem(1, "department", dw_info->GetItemString(1, "p_savedepartment"));
}

void w_product_fixed_borrow_add::dw_1_clicked(const std::string& dwo) {
  // Only the two date columns open the date picker; other clicks do nothing here.
  if (dwo == "borrowdate" || dwo == "rebackdate") pick_date(dwo);
}

void w_product_fixed_borrow_add::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
  // data is the department as just chosen, since the row does not hold it yet during itemchanged;
  // other columns change nothing.
  if (column == "departmentend") filter_persons_by_department(*dw_1, "personend", data);
}

}  // namespace subrecords
