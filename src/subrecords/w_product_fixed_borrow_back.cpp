// The return window (see w_product_fixed_borrow_back.h).
#include "subrecords/w_product_fixed_borrow_back.h"

#include <string>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "subrecords/record_window.h"
#include "subrecords/uo_fixedinfo.h"

namespace subrecords {

namespace {

using host::sqlca;

constexpr const char* kReturnFailed = "归还失败";

}  // namespace

w_product_fixed_borrow_back::w_product_fixed_borrow_back() {
  set_class_name("w_product_fixed_borrow_back");
  Title = "归还";
  Width = 2235;
  Height = 464;

  st_1 = add_control<rt::StaticText>("st_1");
  st_1->Text = "归还说明：";
  st_1->Move(37, 72);
  st_1->Resize(283, 72);
  st_1->FaceName = "Arial";
  st_1->TextSize = 9;
  st_1->Weight = 400;
  st_1->TextColor = rt::colour::WindowText;
  st_1->BackColor = rt::colour::ButtonFace;
  st_1->FocusRectangle = false;
  // The save, close and exit buttons come from the shared helper; only cb_save touches the
  // database, and the other two just close.
  const RecordButtons buttons = add_record_buttons(*this, "归还", 645, 1065, 200);
  cb_save = buttons.save;
  cb_2 = buttons.close;
  cb_exit = buttons.exit;
  sle_content = add_control<host::uo_xp_textbox>("sle_content");
  sle_content->Move(311, 60);
  sle_content->Resize(1833, 88);
  sle_content->TabOrder = 60;

  on("open", [this] { open_event(); });
  on("ue_color_change", [this](const rt::EventArgs& a) { ue_color_change(a.long_at(0)); });
  cb_save->on("clicked", [this] { cb_save_clicked(); });
  cb_exit->on("clicked", [this] { rt::Close(*this); });
  cb_2->on("clicked", [this] { rt::Close(*this); });
}

void w_product_fixed_borrow_back::open_event() {
  // Without a str_product parameter the window keeps its default structure, and a save then
  // updates by that structure's li_row.
  if (auto* parm = rt::message().power_object_as<fa::str_product>()) is_str_product = *parm;
}

// Keeps the label's background in step with the window's colour change.
void w_product_fixed_borrow_back::ue_color_change(long al_new_bck_color) { st_1->BackColor = al_new_bck_color; }

void w_product_fixed_borrow_back::cb_save_clicked() {
  const std::string ls_date = host::f_getdate();
  // Trimmed, so a remark of only blanks is stored empty.
  const std::string ls_content = rt::Trim(sle_content->of_gettext());

  sqlca.Execute("update Product_fixed_borrow set backdate = ?, backcontent = ? where id = ?",
                {ls_date, ls_content, is_str_product.li_row});
  // This is taken before Commit or Rollback can change SQLCode and SQLNRows: a statement that
  // succeeded but matched 0 rows means the loan no longer exists.
  const bool loan_gone = sqlca.SQLCode == 0 && sqlca.SQLNRows == 0;
  // Commit runs only after exactly one row changed; for example, 2 changed rows skip it and go
  // straight to the rollback.
  if (sqlca.SQLCode != 0 || sqlca.SQLNRows != 1 || sqlca.Commit() != 0) {
    return_failed(kReturnFailed);
    // The list lets the gone loan go, so that it is not returned again.
    if (loan_gone) refresh_loan_list();
    return;
  }

  // The list is read again only after the commit succeeded.
  refresh_loan_list();
  rt::Close(*this);
}

void w_product_fixed_borrow_back::refresh_loan_list() {
  // With no register sheet open there is no refresh, and the committed return still stands.
  if (uo_fixedinfo* pane = registered_pane()) pane->dw_5->Retrieve(is_str_product.p_id);
}

void w_product_fixed_borrow_back::return_failed(const char* message) {
  // The rollback runs before the warning shows, so no part of the update stays pending while the
  // message waits.
  sqlca.Rollback();
  host::f_showwarn(message);
}

}  // namespace subrecords
