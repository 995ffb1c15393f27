// The record window frame (see record_window.h).
#include "subrecords/record_window.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/w_calendar.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "runtime/dataview/expression.h"
#include "shared/asset_lock.h"
#include "shared/asset_rules.h"
#include "subrecords/uo_fixedinfo.h"

namespace subrecords {

namespace {

using host::sqlca;

}  // namespace

namespace {

// Returns the button it was given, so the caller can place it and store the pointer in one
// expression.
host::uo_xpbutton* place_button(host::uo_xpbutton* b, long x, long y, long width, long tab_order) {
  b->Move(x, y);
  b->Width = width;
  b->TabOrder = tab_order;
  return b;
}

}  // namespace

// The Default and Cancel flags go to the unseen cb_2. The visible cb_exit only cancels.
RecordButtons add_record_buttons(rt::Window& window, const char* save_text, long save_x, long exit_x, long y) {
  RecordButtons b{};
  b.save = place_button(window.add_control<host::uo_xpbutton>("cb_save", save_text, "ico\\save.ico"), save_x, y, 379, 20);
  // Outside the window's area: never seen, only the default and cancel button.
  b.close = place_button(window.add_control<host::uo_xpbutton>("cb_2", "关闭(&E)", "ico\\close.ico"), 4361, 1868, 311, 40);
  b.close->Default = true;
  b.close->Cancel = true;
  b.exit = place_button(window.add_control<host::uo_xpbutton>("cb_exit", "关闭", "ico\\close.ico"), exit_x, y, 379, 30);
  b.exit->Cancel = true;
  return b;
}

// Only the shape, title and size are set here. The controls come from create_frame, which the
// member calls.
w_record_window::w_record_window(const RecordShape& shape) : shape_(shape) {
  set_class_name("w_record_window");
  Title = shape.title;
  Width = shape.width;
  Height = shape.height;
}

void w_record_window::create_frame() {
  // The header always uses the same definition; only the entry form comes from the member's shape.
  dw_info = add_control<rt::DataWindow>("dw_info", "d_product_fixed_info");
  dw_info->Move(37, 60);
  dw_info->Resize(1271, shape_.body_height);
  dw_info->TabOrder = 20;
  dw_info->LiveScroll = true;

  const RecordButtons buttons = add_record_buttons(*this, "保存", 1221, 1641, shape_.buttons_y);
  cb_save = buttons.save;
  cb_2 = buttons.close;
  cb_exit = buttons.exit;

  // The form's tab order of 10 puts entry in the form ahead of the save button and the header.
  dw_1 = add_control<host::u_dw_free>("dw_1", shape_.form);
  dw_1->Move(1335, 60);
  dw_1->Resize(shape_.form_width, shape_.body_height);
  dw_1->TabOrder = 10;
  dw_1->Border = true;

  on("open", [this] { open_event(); });
  on("ue_color_change", [this](const rt::EventArgs& a) { ue_color_change(a.long_at(0)); });
  on("ue_dwset1", [this] { ue_dwset1(); });

  dw_info->on("constructor", [this] {
    // The transaction is bound when the control is constructed, before open retrieves through it.
    // The quantity mask comes from the host's global setting.
    dw_info->SetTransObject(sqlca);
    dw_info->set_attribute("p_qty", "editmask.mask", host::gs_qtynum);
  });
  // The form's right button offers nothing here.
  dw_1->override_event("rbuttondown", [] {});

  cb_save->on("clicked", [this] { cb_save_clicked(); });
  cb_exit->on("clicked", [this] { rt::Close(*this); });
  cb_2->on("clicked", [this] { rt::Close(*this); });
}

// Opening ----------------------------------------------------------------------------------

void w_record_window::open_event() {
  // When the message carries no str_product, is_str_product keeps its default-constructed values.
  if (auto* parm = rt::message().power_object_as<fa::str_product>()) is_str_product = *parm;

  // A stored record retrieves the form by the record's id and the header by the asset number. No
  // row is inserted, so a record deleted before the window opened leaves the form empty.
  if (opened_on_stored_record()) {
    dw_1->Retrieve(is_str_product.li_row);
    dw_info->Retrieve(is_str_product.p_id);
    return;
  }
  dw_info->Retrieve(is_str_product.p_id);
  // InsertRow(0) appends the one row that fill_new_record then fills.
  dw_1->InsertRow(0);
  fill_new_record();
}

// Example: li_row 7 edits record 7, while 0, −1 or null opens a new record.
bool w_record_window::opened_on_stored_record() const { return is_str_product.li_row > rt::Value(0L); }

// Saving -------------------------------------------------------------------------------------

void w_record_window::cb_save_clicked() {
  // The steps run in this order and stop at the first false; each failing step has already told
  // the user. The lock comes before the member's check and the Update, so the row stays as found
  // until the COMMIT or ROLLBACK.
  if (!accept_input() || !lock_for_save() || !check_with_record() || !update_form() || !write_with_record()) return;
  // A failed COMMIT is rolled back like any other step, and the window stays open.
  if (sqlca.Commit() != 0) {
    save_failed(kSaveFailed);
    return;
  }
  // The page list is read again before the window closes, so it shows the row just written.
  refresh_page_list();
  rt::Close(*this);
}

bool w_record_window::accept_input() {
  if (dw_1->AcceptText() == 1) return true;
  // Nothing has run in the transaction yet, so the error is shown without a rollback.
  host::f_showerror(kSaveFailed);
  return false;
}

bool w_record_window::lock_for_save() {
  return opened_on_stored_record() ? lock_record() : lock_asset();
}

bool w_record_window::lock_asset(const char* gone_message) {
  switch (fa::lock_asset(sqlca, is_str_product.p_id)) {
    case fa::AssetLock::Held:
      return true;
    case fa::AssetLock::Gone:
      // A gone asset is a warning, not an error, and nothing has been written.
      save_failed(gone_message, true);
      // A stored record went with its asset (a delete takes the records
      // along, a renumbering carries them to the new number): the list lets
      // it go, so that the same save is not tried over it again.
      if (opened_on_stored_record()) refresh_page_list();
      return false;
    case fa::AssetLock::Unreadable:
      break;
  }
  // Unreadable falls through to the general failure text.
  save_failed(kSaveFailed);
  return false;
}

bool w_record_window::lock_record() {
  rt::Value found(0L);
  // The table is the form's own update table, so each member's record table is read without a
  // query of its own.
  const std::string read = "select id from " + dw_1->layout().update_table + " where id = ?";
  switch (sqlca.SelectIntoForUpdate(read, {is_str_product.li_row}, {&found})) {
    case 0:
      return true;
    case 100:
      // Nothing is locked or written in this case. The save goes on to an empty Update and the
      // COMMIT, and the refresh after it drops the gone row from the list.
      if (!has_something_to_write()) return true;
      save_failed(kRecordChangedByOther, true);
      refresh_page_list();
      return false;
    default:
      save_failed(kSaveFailed);
      return false;
  }
}

// Members may override this to count what the form does not hold, for example a chosen file.
bool w_record_window::has_something_to_write() const { return dw_1->ModifiedCount() > 0; }

bool w_record_window::update_form() {
  if (dw_1->Update() == 1) return true;
  // A row that another user changed since the retrieve gets the warning; any other failure of the
  // Update gets the general text.
  if (dw_1->row_changed_since_retrieve()) {
    save_failed(kRecordChangedByOther, true);
  } else {
    save_failed(kSaveFailed);
  }
  return false;
}

void w_record_window::save_failed(std::string_view message, bool warning) {
  // The rollback comes before the message, so no lock is held while the dialog waits for the user.
  sqlca.Rollback();
  if (warning) {
    host::f_showwarn(message);
  } else {
    host::f_showerror(message);
  }
}

void w_record_window::refresh_page_list() {
  // Without an open register sheet no pane is registered, and nothing is refreshed.
  uo_fixedinfo* pane = registered_pane();
  if (pane == nullptr) return;
  // The list is found by the path "page.list". If it is missing or is not a DataView, nothing is
  // retrieved.
  if (auto* list = dynamic_cast<rt::DataView*>(pane->find(std::string(shape_.page) + "." + shape_.list)))
    list->Retrieve(is_str_product.p_id);
}

// Colours and form settings ----------------------------------------------------------------

void w_record_window::ue_color_change(long al_new_bck_color) {
  // The colour number is set on the header as text.
  dw_info->set_attribute("datawindow", "color", std::to_string(al_new_bck_color));
}

void w_record_window::ue_dwset1() { dw_1->TriggerEvent("ue_dwset"); }

// Date columns -------------------------------------------------------------------------------

void w_record_window::pick_date(const std::string& column) {
  // The date is read from row 1, the form's only row.
  const rt::Value text = dw_1->GetItemString(1, column);
  // A null text opens the picker without a starting date. A non-null text that is not a date is
  // refused before the picker opens.
  if (!text.is_null() && !rt::IsDate(text.text())) {
    host::f_showwarn("【" + text.text() + "】不是合法的日期");
    return;
  }
  rt::OpenWithParm<host::w_calendar>(text.is_null() ? rt::Parm() : rt::Parm(text.text()));
  const std::string answer = rt::message().StringParm;
  // An empty answer means the picker was left without a choice, and the column keeps its value.
  if (answer.empty()) return;
  dw_1->SetItem(1, column, answer);
}

// Drop-downs ---------------------------------------------------------------------------------

void filter_persons_by_department(rt::DataView& form, const std::string& person_column, const std::string& data) {
  const std::string department = rt::Trim(data);
  rt::DataWindowChild persons;
  // When the column has no drop-down child, nothing is filtered.
  if (form.GetChild(person_column, persons) != 1) return;
  // The name is quoted as expression text, so a quote inside it stays part of the compared value.
  persons->SetFilter("(department ='" + rt::dw::quote_expression_text(department) + "')");
  persons->Filter();
}

}  // namespace subrecords
