// The change window (see w_product_fixed_change_add.h).
#include "subrecords/w_product_fixed_change_add.h"

#include <string>
#include <utility>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "runtime/core/window.h"

namespace subrecords {

namespace {

using host::sqlca;

constexpr const char* kSaveFailed = "保存失败";
constexpr const char* kAssetUpdateFailed = "更新原资产信息失败";

constexpr RecordShape kShape{
    .title = "资产变更记录",
    .width = 3305,
    .height = 1784,
    .body_height = 1404,
    .buttons_y = 1516,
    .form = "d_product_fixed_change_add",
    .form_width = 1906,
    .page = "change",
    .list = "dw_3",
};

}  // namespace

w_product_fixed_change_add::w_product_fixed_change_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_change_add");
  create_frame();
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.text_at(3)); });
  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("itemchanged", [this](const rt::EventArgs& a) { dw_1_itemchanged(a.long_at(0), a.text_at(1), a.text_at(2)); });
}

// Opening ---------------------------------------------------------------------------------

void w_product_fixed_change_add::fill_new_record() {
  dw_1->SetItem(1, "mdate", host::f_getdate());

  // The asset as it stands; an asset that is not there gives empty texts and 0.
  rt::Value states(""), department(""), person(""), address("");
  rt::Value qty(rt::Decimal(0)), total(rt::Decimal(0));
  asset_unread_ = sqlca.SelectInto(
                      "select p_states, p_savedepartment, p_saveperson, p_address, p_qty, p_total "
                      "from Product_fixed where p_id = ?",
                      {is_str_product.p_id}, {&states, &department, &person, &address, &qty, &total}) < 0;

  dw_1->SetItem(1, "num", is_str_product.p_id);
  // Before and after alike: what the user leaves untouched did not change.
  const std::pair<const char*, const rt::Value*> attributes[] = {
      {"p_states", &states}, {"p_savedepartment", &department}, {"p_saveperson", &person},
      {"p_address", &address}, {"p_qty", &qty}, {"p_total", &total}};
  for (const auto& [before, value] : attributes) {
    dw_1->SetItem(1, before, *value);
    dw_1->SetItem(1, std::string(before) + "end", *value);
  }
  dw_1->SetItem(1, "keyman", host::gs_cuserid.value());
}

// Form events -------------------------------------------------------------------------------

void w_product_fixed_change_add::dw_1_constructor() {
  dw_1->set_attribute("p_qtyend", "editmask.mask", host::gs_qtynum);
  dw_1->set_attribute("p_totalend", "editmask.mask", host::gs_totalnum);
}

void w_product_fixed_change_add::dw_1_clicked(const std::string& dwo) {
  if (dwo == "mdate") pick_date(dwo);
}

void w_product_fixed_change_add::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
  if (column == "p_savedepartmentend") filter_persons_by_department(*dw_1, "p_savepersonend", data);
}

// Saving --------------------------------------------------------------------------------------

void w_product_fixed_change_add::cb_save_clicked() {
  if (!accept_input()) return;
  if (dw_1->Update() != 1) {
    save_failed(kSaveFailed);
    return;
  }
  if (!apply_to_asset()) {
    save_failed(kAssetUpdateFailed, true);
    return;
  }
  if (sqlca.Commit() != 0) {
    save_failed(kSaveFailed);
    return;
  }
  refresh_page_list();
  rt::Close(*this);
}

bool w_product_fixed_change_add::apply_to_asset() {
  // A record that vanished before it was opened has no after-values to write.
  if (dw_1->RowCount() < 1 || asset_unread_) return false;
  sqlca.Execute(
      "update Product_fixed set p_states = ?, p_savedepartment = ?, p_saveperson = ?, "
      "p_address = ?, p_qty = ?, p_total = ? where p_id = ?",
      {dw_1->GetItemString(1, "p_statesend"), dw_1->GetItemString(1, "p_savedepartmentend"),
       dw_1->GetItemString(1, "p_savepersonend"), dw_1->GetItemString(1, "p_addressend"),
       dw_1->GetItemNumber(1, "p_qtyend"), dw_1->GetItemDecimal(1, "p_totalend"), is_str_product.p_id});
  return sqlca.SQLCode == 0 && sqlca.SQLNRows == 1;
}

}  // namespace subrecords
