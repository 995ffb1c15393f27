// The asset card: creation, opening and rights, the form's own events, the
// value and rate computation, the side buttons, saving and closing (see
// w_product_fixedadd.h).
//
// Every statement binds its values; every text placed into a Modify goes
// through set_attribute or quote_modify_value, so a setting or a stored path
// can neither end the value nor add a modification.
#include "card/w_product_fixedadd.h"

#include <string_view>

#include "card/w_product_fixedid_modi.h"
#include "categories/w_product_sortlist_fixed.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_main.h"
#include "host/services/w_calendar.h"
#include "host/services/w_dw_set.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "runtime/dataview/expression.h"
#include "shared/asset_figures.h"
#include "shared/asset_lock.h"
#include "shared/asset_rules.h"
#include "shared/new_asset.h"

namespace card {

namespace {

using host::sqlca;

// Messages of the card, byte for byte.
constexpr const char* kDuplicateNumber = "编号重复";
constexpr const char* kNumberEmpty = "资产编号不能为空";
constexpr const char* kNameEmpty = "资产名称不能为空";
constexpr const char* kLifeBelowOne = "使用年限不能小于1";
constexpr const char* kQtyBelowOne = "数量不能小于1";
constexpr const char* kSaved = "保存成功";
constexpr const char* kSaveFailed = "保存失败";
std::string category_gone(const std::string& category) { return "类别:" + category + " 已不存在,请重新选择类别"; }
constexpr const char* kPickerCancel = categories::kPickerCancel;

// The columns whose change recomputes the figures. A changed life does not:
// the rates follow it at the next save.
bool recomputes(std::string_view column) { return column == "p_qty" || column == "p_price" || column == "p_oldrate"; }

bool is_date_column(std::string_view column) {
  return column == "p_usedate" || column == "p_indate" || column == "p_makedate";
}

bool is_administrator_or_nobody() { return host::gs_cuserid.is_null() || host::gs_cuserid == host::kAdministrator; }

host::uo_xpbutton* button(host::uo_xpbutton* b, long x, long y, long tab_order) {
  b->Move(x, y);
  b->TabOrder = tab_order;
  return b;
}

}  // namespace

// Creation ----------------------------------------------------------------------------------

w_product_fixedadd::w_product_fixedadd() {
  set_class_name("w_product_fixedadd");
  Title = "资产信息";
  Tag = kRegisterSheetKey;  // the card shares the register's rights
  Width = 3163;
  Height = 2220;

  dw_1 = add_control<host::u_dw_free>("dw_1", "d_product_fixedadd");
  dw_1->Move(37, 36);
  dw_1->Resize(3063, 1876);
  dw_1->TabOrder = 10;
  dw_1->Border = true;

  cb_5 = button(add_control<host::uo_xpbutton>("cb_5", "", "ico\\edit.ico"), 1006, 72, 20);
  cb_5->Resize(87, 76);
  cb_2 = button(add_control<host::uo_xpbutton>("cb_2", "", "ico\\Folderopen.ico"), 2034, 336, 50);
  cb_2->Resize(87, 76);
  cb_addphoto = button(add_control<host::uo_xpbutton>("cb_addphoto", "上传", "ico\\photo.ico"), 2176, 784, 30);
  cb_addphoto->Resize(288, 88);
  cb_photo = button(add_control<host::uo_xpbutton>("cb_photo", "放大", "ico\\finds.ico"), 2482, 784, 40);
  cb_photo->Resize(274, 88);
  cb_del = button(add_control<host::uo_xpbutton>("cb_del", "删除", "ico\\Image-Del.ico"), 2779, 784, 50);
  cb_del->Resize(274, 88);
  for (host::uo_xpbutton* b : {cb_5, cb_2, cb_addphoto, cb_photo, cb_del}) b->buttonstyle = 4;
  cb_4 = button(add_control<host::uo_xpbutton>("cb_4", "配置", "ico\\config.ico"), 503, 1960, 30);
  cb_4->Width = 306;
  cb_save = button(add_control<host::uo_xpbutton>("cb_save", "保存(&S)", "ico\\save.ico"), 827, 1960, 30);
  cb_save->Width = 315;
  cb_back = button(add_control<host::uo_xpbutton>("cb_back", "上一记录(&B)", "ico\\up.ico"), 1166, 1960, 30);
  cb_back->Width = 462;
  cb_next = button(add_control<host::uo_xpbutton>("cb_next", "下一记录(&N)", "ico\\down.ico"), 1646, 1960, 40);
  cb_next->Width = 462;
  cb_exit = button(add_control<host::uo_xpbutton>("cb_exit", "关闭(&E)", "ico\\close.ico"), 2130, 1960, 40);
  cb_exit->Cancel = true;
  cb_add = button(add_control<host::uo_xpbutton>("cb_add", "保存新增(&R)", "ico\\saveadd.ico"), 251, 1740, 20);
  cb_add->Width = 462;
  cb_add->Visible = false;

  on("open", [this] { open_event(); });
  on("close", [this] { close_event(); });
  on("ue_dwset1", [this] { ue_dwset1(); });

  dw_1->on("constructor", [this] { dw_1_constructor(); });
  dw_1->on("itemchanged",
           [this](const rt::EventArgs& a) { return dw_1_itemchanged(a.long_at(0), a.text_at(1), a.text_at(2)); });
  dw_1->on("clicked", [this](const rt::EventArgs& a) { dw_1_clicked(a.long_at(2), a.text_at(3)); });
  // The right button does nothing here: no settings menu on the card's form.
  dw_1->override_event("rbuttondown", [] {});

  cb_5->on("clicked", [this] { cb_5_clicked(); });
  cb_4->on("clicked", [this] { cb_4_clicked(); });
  cb_2->on("clicked", [this] { cb_2_clicked(); });
  cb_save->on("clicked", [this] {
    cb_save_clicked();
    lock_number_once_stored();
  });
  cb_exit->on("clicked", [this] { cb_exit_clicked(); });
  cb_next->on("clicked", [this] { cb_next_clicked(); });
  cb_back->on("clicked", [this] { cb_back_clicked(); });
  cb_addphoto->on("clicked", [this] { cb_addphoto_clicked(); });
  cb_del->on("clicked", [this] { cb_del_clicked(); });
  cb_photo->on("clicked", [this] { cb_photo_clicked(); });
}

w_product_fixedadd::~w_product_fixedadd() = default;

// Opening, rights and closing ------------------------------------------------------------------

void w_product_fixedadd::open_event() {
  n_dlg = std::make_unique<host::n_chgcommdlg>();
  n_dlg->uf_open();

  ls_product = rt::require(rt::message().power_object_as<fa::str_product>(), "PowerObjectParm");
  const std::string& mode_text = ls_product.flag;

  if (mode_text == "new") {
    const std::string today = host::f_getdate();
    flag = CardMode::New;
    dw_1->InsertRow(0);
    for (const auto& [column, value] : fa::new_asset_defaults(ls_product.p_sort, today)) dw_1->SetItem(1, column, value);
    cb_5->Hide();
    apply_right(host::kRightAdd);
    return;
  }

  dw_1->Retrieve(mode_text);
  lock_number();
  if (!host::gs_userpic.is_null() && host::gs_userpic != "0") wf_showpic(mode_text);
  apply_right(host::kRightEdit);
  apply_right(host::kRightAdd);
}

void w_product_fixedadd::apply_right(const char* right) {
  if (is_administrator_or_nobody() || wf_find_purview(right)) return;
  if (std::string_view(right) == host::kRightEdit) {
    cb_save->Enabled = false;
    cb_del->Enabled = false;
  } else {
    cb_add->Enabled = false;
    cb_addphoto->Enabled = false;
  }
}

void w_product_fixedadd::lock_number() {
  dw_1->Modify("p_id.protect=1");
  dw_1->set_attribute("p_id", "background.color", host::gs_lockcolor);
  dw_1->set_attribute("p_id_t_t", "brush.color", host::gs_lockcolor);
}

void w_product_fixedadd::lock_number_once_stored() {
  if (!holds_stored_row()) return;
  lock_number();
  cb_5->Show();
}

void w_product_fixedadd::close_event() {
  if (n_dlg) n_dlg->uf_close();
}

void w_product_fixedadd::ue_dwset1() { dw_1->TriggerEvent("ue_dwset"); }

// The form's own events ------------------------------------------------------------------------------

void w_product_fixedadd::dw_1_constructor() {
  // The two required fields' labels in red, the two computed amounts locked.
  dw_1->Modify("p_name_t_t.pen.color='255'");
  dw_1->Modify("p_id_t_t.pen.color='255'");
  dw_1->set_attribute("p_price", "editmask.mask", host::gs_pricenum);
  dw_1->set_attribute("p_total", "editmask.mask", host::gs_totalnum);
  dw_1->set_attribute("p_oldtotal", "editmask.mask", host::gs_totalnum);
  dw_1->set_attribute("p_oldrate", "editmask.mask", host::gs_qtynum);
  for (const char* column : {"p_total", "p_oldtotal"}) {
    dw_1->set_attribute(column, "protect", "1");
    dw_1->set_attribute(column, "background.color", host::gs_lockcolor);
    dw_1->set_attribute(std::string(column) + "_t_t", "brush.color", host::gs_lockcolor);
  }
}

long w_product_fixedadd::dw_1_itemchanged(long row, const std::string& column, const std::string& data) {
  dw_1->AcceptText();

  if (column == "p_id" && flag == CardMode::New) {
    rt::Value count(0L);
    sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {rt::Trim(data)}, {&count});
    if (sqlca.SQLCode == 0 && count.to_long() > 0) {
      host::f_showinfo(kDuplicateNumber);
      dw_1->SetFocus();
      dw_1->SetColumn("p_id");
      editflag = "1";
      return 0;
    }
  }
  if (recomputes(column)) wf_rate();
  if (column == "p_savedepartment") {
    // The person lists offer the department's employees; who is chosen stays.
    const std::string filter = "(department ='" + rt::dw::quote_expression_text(rt::Trim(data)) + "')";
    for (const char* person : {"p_saveperson", "p_useperson"}) {
      rt::DataWindowChild list;
      if (dw_1->GetChild(person, list) != 1) continue;
      list->SetFilter(filter);
      list->Filter();
    }
  }
  return 0;
}

void w_product_fixedadd::dw_1_clicked(long row, const std::string& object) {
  if (!is_date_column(object)) return;
  const rt::Value value = dw_1->GetItemString(row, object);
  const std::string text = value.is_null() ? std::string() : value.text();
  if (!rt::IsDate(text)) {
    host::f_showwarn("【" + text + "】不是合法的日期");
    return;
  }
  rt::OpenWithParm<host::w_calendar>(text);
  const std::string answer = rt::message().StringParm;
  if (!answer.empty()) dw_1->SetItem(row, object, answer);
}

// Value and rates -------------------------------------------------------------------------------------

void w_product_fixedadd::wf_rate() {
  dw_1->AcceptText();
  const rt::Value p_qty = dw_1->GetItemNumber(1, "p_qty");
  const rt::Value p_maxyear = dw_1->GetItemNumber(1, "p_maxyear");
  const rt::Value p_price = dw_1->GetItemDecimal(1, "p_price");
  const rt::Value p_oldrate = dw_1->GetItemDecimal(1, "p_oldrate");
  const fa::AssetFigures figures =
      fa::compute_asset_figures(p_qty, p_maxyear, p_price, p_oldrate, rt::Value(host::gst_num.d_total));
  dw_1->SetItem(1, "p_total", figures.total);
  dw_1->SetItem(1, "p_oldtotal", figures.oldtotal);
  dw_1->SetItem(1, "p_yearrate", figures.yearrate);
  dw_1->SetItem(1, "p_monthrate", figures.monthrate);
}

// Side buttons: number change, form settings, category ------------------------------------------------------

void w_product_fixedadd::cb_5_clicked() {
  if (!is_administrator_or_nobody() && !wf_find_purview(host::kRightEdit)) {
    host::f_showwarn(fa::kNoEditRight);
    return;
  }
  dw_1->AcceptText();
  const rt::Value number = dw_1->GetItemString(1, "p_id");
  if (host::f_isnull(number)) return;
  rt::OpenWithParm<w_product_fixedid_modi>(number.text());
}

void w_product_fixedadd::cb_4_clicked() {
  rt::OpenWithParm<host::w_dw_set>(static_cast<rt::Object&>(*dw_1));
  dw_1->of_setdw();
}

void w_product_fixedadd::cb_2_clicked() {
  rt::OpenWithParm<categories::w_product_sortlist_fixed>("modi");
  const std::string answer = rt::message().StringParm;
  // No answer (the picker closed by its window's button) is no choice either:
  // the asset keeps its category.
  if (answer == kPickerCancel || answer.empty()) return;
  dw_1->SetItem(1, "p_sort", answer);
}

// Saving and closing --------------------------------------------------------------------------------------------

bool w_product_fixedadd::probe_connection() {
  rt::Value count(0L);
  sqlca.SelectInto(rt::Transaction::kProbeSql, {}, {&count});
  if (sqlca.SQLCode < 0 && host::f_re_connect() != 1) {
    host::f_showwarn(host::kReconnectFailed);
    return false;
  }
  return true;
}

bool w_product_fixedadd::holds_stored_row() const {
  if (dw_1->RowCount() < 1) return false;
  const rt::DwItemStatus status = dw_1->GetItemStatus(1, 0);
  return status == rt::DwItemStatus::NotModified || status == rt::DwItemStatus::DataModified;
}

void w_product_fixedadd::save_failed() {
  sqlca.Rollback();
  host::f_showerror(kSaveFailed);
}

void w_product_fixedadd::save_refused(const std::string& text) {
  sqlca.Rollback();
  host::f_showinfo(text);
}

bool w_product_fixedadd::takes_new_category(const rt::Value& category) const {
  // The root is never renamed or deleted; no category names nothing to check.
  if (host::f_isnull(category) || category == rt::Value(fa::kRootCategory)) return false;
  if (!holds_stored_row()) return true;
  return !(dw_1->GetItemString(1, "p_sort", rt::DwBuffer::Primary, true) == category);
}

void w_product_fixedadd::cb_save_clicked() {
  if (!probe_connection()) return;
  dw_1->SetTransObject(sqlca);
  dw_1->AcceptText();

  rt::Value number = dw_1->GetItemString(1, "p_id");
  rt::Value name = dw_1->GetItemString(1, "p_name");
  const rt::Value life = dw_1->GetItemNumber(1, "p_maxyear");
  const rt::Value qty = dw_1->GetItemNumber(1, "p_qty");
  if (!number.is_null()) dw_1->SetItem(1, "p_id", number = rt::Value(rt::Trim(number.text())));
  if (!name.is_null()) dw_1->SetItem(1, "p_name", name = rt::Value(rt::Trim(name.text())));

  // An empty life or quantity passes: a comparison with null is not true.
  const char* refusal = host::f_isnull(number) ? kNumberEmpty
                        : host::f_isnull(name) ? kNameEmpty
                        : life < rt::Value(1L) ? kLifeBelowOne
                        : qty < rt::Value(1L)  ? kQtyBelowOne
                                               : nullptr;
  if (refusal != nullptr) {
    host::f_showinfo(refusal);
    return;
  }

  wf_rate();
  dw_1->AcceptText();

  // A stored asset keeps its number: only the number change renumbers, in
  // every table that holds it.
  if (holds_stored_row() && !(dw_1->GetItemString(1, "p_id", rt::DwBuffer::Primary, true) == number))
    return save_failed();
  // A category the asset did not have as read must still be stored, and
  // stays so until the commit.
  const rt::Value category = dw_1->GetItemString(1, "p_sort");
  if (takes_new_category(category)) {
    const fa::CategoryLock stored = fa::lock_category(sqlca, category.text());
    if (stored == fa::CategoryLock::Gone) return save_refused(category_gone(category.text()));
    if (stored != fa::CategoryLock::Held) return save_failed();
  }
  // Checked to its commit: success is told only for what is stored. After a
  // failure the form keeps the user's row, still pending, for the next save.
  // The update finds the stored row only as the form read it.
  if (dw_1->Update() != 1) return dw_1->row_changed_since_retrieve() ? save_refused(fa::kAssetChangedByOther) : save_failed();
  // A photo chosen before the asset was stored goes in with it.
  if (pending_photo && !store_pending_photo(number.text())) return save_failed();
  if (sqlca.Commit() != 0) return save_failed();
  dw_1->Retrieve(number);
  host::tell_done(kSaved);
  if (pending_photo) finish_pending_photo(number.text());
}

void w_product_fixedadd::cb_exit_clicked() {
  if (host::gs_fast == "1") {
    if (auto* sheet = host::find_sheet<host::u_sheet_ancestor_toolbar_onedw>(kRegisterSheetKey))
      rt::require(sheet->cb_1, "cb_1").TriggerEvent("clicked");
  }
  rt::Close(*this);
}

}  // namespace card
