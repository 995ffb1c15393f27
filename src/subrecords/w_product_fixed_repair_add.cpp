// The repair window (see w_product_fixed_repair_add.h).
#include "subrecords/w_product_fixed_repair_add.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"

namespace subrecords {

namespace {

constexpr RecordShape kShape{
    .title = "资产维修记录",
    .width = 3305,
    .height = 1784,
    .body_height = 1404,
    .buttons_y = 1516,
    .form = "d_product_fixed_repair_add",
    .form_width = 1906,
    .page = "repair",
    .list = "dw_4",
};

}  // namespace

w_product_fixed_repair_add::w_product_fixed_repair_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_repair_add");
  create_frame();
  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.text_at(3)); });
}

void w_product_fixed_repair_add::fill_new_record() {
  // The date is read once so both dates of a new repair are the same day even if midnight passes
  // between the two SetItem calls.
  const std::string ls_date = host::f_getdate();
  dw_1->SetItem(1, "p_qty", rt::Value(0L));
  dw_1->SetItem(1, "mdate", ls_date);
  dw_1->SetItem(1, "devdate", ls_date);
  dw_1->SetItem(1, "num", is_str_product.p_id);
  // "0" is the state a new repair starts in.
  dw_1->SetItem(1, "p_repairstates", "0");
  dw_1->SetItem(1, "p_price", rt::Value(0L));
  dw_1->SetItem(1, "keyman", host::gs_cuserid.value());
}

void w_product_fixed_repair_add::dw_1_constructor() {
  // The cost column's edit mask follows the global gs_totalnum, set when the form is built.
  dw_1->set_attribute("p_price", "editmask.mask", host::gs_totalnum);
}

void w_product_fixed_repair_add::dw_1_clicked(const std::string& dwo) {
  // Only the two date columns open the picker; clicks anywhere else do nothing.
  if (dwo == "mdate" || dwo == "devdate") pick_date(dwo);
}

}  // namespace subrecords
