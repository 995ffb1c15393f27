// The accessory window (see w_product_fixed_append_add.h).
#include "subrecords/w_product_fixed_append_add.h"

#include "host/frame/globals.h"
#include "runtime/builtins/builtins.h"
#include "subrecords/typed_number.h"

namespace subrecords {

namespace {

// The page and list entries name the pane's accessory page and list; the body, 1200 high, ends
// above the buttons at y 1300.
constexpr RecordShape kShape{
    .title = "附件信息",
    .width = 3438,
    .height = 1556,
    .body_height = 1200,
    .buttons_y = 1300,
    .form = "d_product_fixed_append_add",
    .form_width = 2039,
    .page = "append",
    .list = "dw_1",
};

}  // namespace

// create_frame runs before the handlers are attached, because they attach to dw_1.
w_product_fixed_append_add::w_product_fixed_append_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_append_add");
  create_frame();
  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("itemchanged", [this](const rt::EventArgs& a) { dw_1_itemchanged(a.long_at(0), a.text_at(1), a.text_at(2)); });
}

void w_product_fixed_append_add::fill_new_record() {
  dw_1->SetItem(1, "p_qty", rt::Value(0L));
  dw_1->SetItem(1, "p_price", rt::Value(0L));
  dw_1->SetItem(1, "p_total", rt::Value(0L));
  dw_1->SetItem(1, "num", is_str_product.p_id);
}

void w_product_fixed_append_add::dw_1_constructor() {
  dw_1->set_attribute("p_qty", "editmask.mask", host::gs_qtynum);
  dw_1->set_attribute("p_price", "editmask.mask", host::gs_pricenum);
  dw_1->set_attribute("p_total", "editmask.mask", host::gs_totalnum);
}

// data is the typed text, which is not yet in the row, so the typed side comes from typed_number
// and the other from row 1. For example, a typed quantity of 3 with a price of 2.5 and two money
// places gives Round(7.5, 2) = 7.5.
void w_product_fixed_append_add::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
  rt::Value qty, price;
  if (column == "p_qty") {
    qty = typed_number(*dw_1, column, data);
    price = dw_1->GetItemDecimal(1, "p_price");
  } else if (column == "p_price") {
    price = typed_number(*dw_1, column, data);
    qty = dw_1->GetItemDecimal(1, "p_qty");
  } else {
    // Typing the amount or any other column leaves the amount as it is.
    return;
  }
  dw_1->SetItem(1, "p_total", rt::Round(qty * price, static_cast<int>(host::gst_num.d_total)));
}

}  // namespace subrecords
