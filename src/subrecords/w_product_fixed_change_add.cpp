// The change window (see w_product_fixed_change_add.h).
#include "subrecords/w_product_fixed_change_add.h"

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "runtime/core/window.h"
#include "runtime/dataview/update_plan.h"
#include "shared/asset_rules.h"

namespace subrecords {

namespace {

using host::sqlca;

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

// The form's before-columns of the six attributes; each after-column is the
// same name with "end".
constexpr const char* kAttributeColumns[] = {"p_states", "p_savedepartment", "p_saveperson",
                                             "p_address", "p_qty", "p_total"};

// What a new record shows of an asset that is not stored: empty texts and 0.
std::array<rt::Value, 6> no_asset() {
  return {rt::Value(""), rt::Value(""), rt::Value(""), rt::Value(""), rt::Value(rt::Decimal(0)), rt::Value(rt::Decimal(0))};
}

// The asset's six attributes into `into`: 0, 100 when no asset has the
// number, -1 on an error. Quantity and cost are read as decimals.
int read_attributes(const std::string& number, std::array<rt::Value, 6>& into) {
  into = no_asset();
  return sqlca.SelectInto(
      "select p_states, p_savedepartment, p_saveperson, p_address, p_qty, p_total from Product_fixed where p_id = ?",
      {number}, {&into[0], &into[1], &into[2], &into[3], &into[4], &into[5]});
}

}  // namespace

w_product_fixed_change_add::w_product_fixed_change_add() : w_record_window(kShape) {
  set_class_name("w_product_fixed_change_add");
  create_frame();
  // A new record reads the asset as it fills its row; a stored one here.
  on("open", [this] {
    if (opened_on_stored_record()) read_asset_as_opened();
  });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.text_at(3)); });
  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("itemchanged", [this](const rt::EventArgs& a) { dw_1_itemchanged(a.long_at(0), a.text_at(1), a.text_at(2)); });
}

// Opening ---------------------------------------------------------------------------------

void w_product_fixed_change_add::read_asset_as_opened() {
  Attributes read;
  const int rc = read_attributes(is_str_product.p_id, read);
  asset_unread_ = rc < 0;
  asset_as_opened_.reset();
  if (rc == 0) asset_as_opened_ = read;
}

void w_product_fixed_change_add::fill_new_record() {
  dw_1->SetItem(1, "mdate", host::f_getdate());

  // The asset as it stands; an asset that is not there gives empty texts and 0.
  read_asset_as_opened();
  const Attributes stands = asset_as_opened_.value_or(no_asset());

  dw_1->SetItem(1, "num", is_str_product.p_id);
  // Before and after alike: what the user leaves untouched did not change.
  for (std::size_t i = 0; i < stands.size(); ++i) {
    dw_1->SetItem(1, kAttributeColumns[i], stands[i]);
    dw_1->SetItem(1, std::string(kAttributeColumns[i]) + "end", stands[i]);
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
  // The asset is written too, by its number: locked on an edit as well.
  if (!accept_input() || !lock_asset(kAssetUpdateFailed)) return;
  if (opened_on_stored_record() && !lock_record()) return;
  const int unchanged = asset_unchanged_since_opening();
  if (unchanged != 1) {
    save_failed(unchanged == 0 ? fa::kAssetChangedByOther : kAssetUpdateFailed, true);
    return;
  }
  if (!update_form()) return;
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

int w_product_fixed_change_add::asset_unchanged_since_opening() {
  if (asset_unread_) return -1;
  // Stored now (the lock found it) but not when the window opened.
  if (!asset_as_opened_) return 0;
  // The asset is found only while it holds the six as read, by the test
  // that a form's Update finds its row by.
  static const std::vector<std::string> columns(std::begin(kAttributeColumns), std::end(kAttributeColumns));
  std::vector<rt::Value> params{is_str_product.p_id};
  const std::string as_read = rt::dw::as_read_condition(
      columns, std::vector<rt::Value>(asset_as_opened_->begin(), asset_as_opened_->end()), params);
  rt::Value found(0L);
  if (sqlca.SelectInto("select count(1) from Product_fixed where p_id = ? and " + as_read, params, {&found}) != 0)
    return -1;
  return found.to_long() == 1 ? 1 : 0;
}

bool w_product_fixed_change_add::apply_to_asset() {
  // A record that vanished before it was opened has no after-values to write.
  if (dw_1->RowCount() < 1) return false;
  sqlca.Execute(
      "update Product_fixed set p_states = ?, p_savedepartment = ?, p_saveperson = ?, "
      "p_address = ?, p_qty = ?, p_total = ? where p_id = ?",
      {dw_1->GetItemString(1, "p_statesend"), dw_1->GetItemString(1, "p_savedepartmentend"),
       dw_1->GetItemString(1, "p_savepersonend"), dw_1->GetItemString(1, "p_addressend"),
       dw_1->GetItemNumber(1, "p_qtyend"), dw_1->GetItemDecimal(1, "p_totalend"), is_str_product.p_id});
  return sqlca.SQLCode == 0 && sqlca.SQLNRows == 1;
}

}  // namespace subrecords
