// The asset-number change (see w_product_fixedid_modi.h).
#include "card/w_product_fixedid_modi.h"

#include "card/w_product_fixedadd.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"

namespace card {

namespace {

using host::sqlca;

// The key code that sle_id_ue_keydown compares against to run the change from the text box.
constexpr long kEnterKey = 13;
// The most that rt::Len may report for the trimmed, capitalised new number. A number of 50 passes
// and one of 51 is refused with kNumberTooLong.
constexpr long kNumberBytes = 50;
constexpr long kDarkRed = 128;

constexpr const char* kNumberEmpty = "编号不能为空！";
constexpr const char* kNumberTooLong = "编号最大支持50个字符";
constexpr const char* kNumberUnchanged = "修改的编号不能和原编号一样";
constexpr const char* kNumberTaken = "系统中已存在相同的编号！";
constexpr const char* kAskRenumber = "修改编号，会更新所有已调用过的单据编号，是否继续？";
constexpr const char* kAssetFailed = "更新资产信息失败";
constexpr const char* kLogFailed = "插入系统日志失败";
constexpr const char* kDone = "更改完成";

// Places a static text at a fixed height of 72 with the window's shared font and colours. It
// returns the same pointer, so the constructor can assign it and still adjust it afterwards, as it
// does for st_3's text colour.
rt::StaticText* label(rt::StaticText* st, long x, long y, long w, const char* text) {
  st->Move(x, y);
  st->Resize(w, 72);
  st->Text = text;
  st->FaceName = "Arial";
  st->TextSize = 9;
  st->Weight = 400;
  st->BackColor = rt::colour::ButtonFace;
  st->TextColor = rt::colour::WindowText;
  return st;
}

}  // namespace

// Built once on the first call and returned as the same vector afterwards. Only the asset's own
// step must touch exactly one row; the others may touch none, as for an asset with no photo or
// records.
const std::vector<RenumberStep>& renumber_plan() {
  static const std::vector<RenumberStep> plan = {
      {"update Product_fixed set p_id = ? where p_id = ?", kAssetFailed, true},
      {"update product_photo_fixed set p_id = ? where p_id = ?", "更新资产图片失败"},
      {"update Product_fixed_append set num = ? where num = ?", "更新资产附件表失败"},
      {"update Product_fixed_borrow set num = ? where num = ?", "更新借还表失败"},
      {"update Product_fixed_change set num = ? where num = ?", "更新资产变更表失败"},
      {"update Product_fixed_files set num = ? where num = ?", "更新资产文档表失败"},
      {"update Product_fixed_repair set num = ? where num = ?", "更新资产维修记录表失败"},
  };
  return plan;
}

w_product_fixedid_modi::w_product_fixedid_modi() {
  set_class_name("w_product_fixedid_modi");
  Title = "物资编号修改";
  Width = 1829;
  Height = 444;

  st_3 = label(add_control<rt::StaticText>("st_3"), 32, 244, 1765,
               "注意：如果是网络版，请其它人退出软件再修改，以防修改不成功");
  st_3->TextColor = kDarkRed;
  st_2 = label(add_control<rt::StaticText>("st_2"), 32, 148, 1765,
               "修改编号后系统会自动更新所有已经调用过的单据，不会对数据造成影响");
  cb_1 = add_control<host::uo_xpbutton>("cb_1", "修改", "ico\\edit.ico");
  cb_1->Move(1458, 24);
  cb_1->Height = 96;
  cb_1->TabOrder = 60;
  st_1 = label(add_control<rt::StaticText>("st_1"), 32, 40, 283, "资产编号：");
  sle_id = add_control<host::uo_xp_textbox>("sle_id");
  sle_id->Move(306, 28);
  sle_id->Resize(1106, 88);
  sle_id->TabOrder = 50;

  on("open", [this] { open_event(); });
  on("ue_color_change", [this](const rt::EventArgs& a) { ue_color_change(a.long_at(0)); });
  cb_1->on("clicked", [this] { cb_1_clicked(); });
  sle_id->on("ue_keydown", [this](const rt::EventArgs& a) { sle_id_ue_keydown(a.long_at(0)); });
}

// The parameter is the number the card passed, kept as ls_oldid. The checks compare against it,
// and every renumbering statement binds it as the old number.
void w_product_fixedid_modi::open_event() {
  const std::string ls_id = rt::message().StringParm;
  sle_id->of_settext(ls_id);
  ls_oldid = ls_id;
}

void w_product_fixedid_modi::failed(const char* text) {
  sqlca.Rollback();
  host::f_showerror(text);
}

// The refusals come in order: empty, too long, unchanged, taken, then the question. Each returns
// before anything is written, so none needs a rollback. Example: the old number is "AB12" and the
// user types " ab12 ", which becomes "AB12" and is refused as unchanged.
void w_product_fixedid_modi::cb_1_clicked() {
  // The new number is taken in capitals, however it was typed; every check
  // and statement below uses that form.
  const std::string ls_id = rt::Trim(rt::Upper(sle_id->of_gettext()));
  if (ls_id.empty()) {
    host::f_showwarn(kNumberEmpty);
    return;
  }
  if (rt::Len(ls_id) > kNumberBytes) {
    host::f_showinfo(kNumberTooLong);
    return;
  }
  if (ls_id == ls_oldid) {
    host::f_showinfo(kNumberUnchanged);
    return;
  }
  rt::Value li_count(0L);
  sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {ls_id}, {&li_count});
  if (li_count.to_long() > 0) {
    host::f_showwarn(kNumberTaken);
    return;
  }
  // An answer of 2 ends the click with nothing written.
  if (host::f_showask(kAskRenumber, 2) == 2) return;

  // A failed statement, or an asset step touching other than one row, rolls back every earlier
  // step of the plan.
  for (const RenumberStep& step : renumber_plan()) {
    const bool done = sqlca.Execute(step.sql, {ls_id, ls_oldid}) == 0;
    if (!done || (step.exactly_one_row && sqlca.SQLNRows != 1)) return failed(step.failure);
  }
  // The log entry comes before the commit, so its failure also undoes the renumbering.
  if (!host::f_writelog(host::gs_cuserid + "将资产编号" + ls_oldid + "修改为" + ls_id)) return failed(kLogFailed);
  // A commit that fails has undone the change: told as the asset's failure.
  if (sqlca.Commit() != 0) return failed(kAssetFailed);

  // The card is reloaded only after the commit. When no card window is open, only the message and
  // the close follow.
  if (auto* card = rt::Application::current().find_window<w_product_fixedadd>()) {
    card->dw_1->Retrieve(ls_id);
    card->cb_back->Enabled = false;
    card->cb_next->Enabled = false;
  }
  host::tell_done(kDone);
  rt::Close(*this);
}

// Enter runs the whole click, with all of its checks.
void w_product_fixedid_modi::sle_id_ue_keydown(long key) {
  if (key == kEnterKey) cb_1->TriggerEvent("clicked");
}

// Only the three labels take the new background; the text box and the button keep theirs.
void w_product_fixedid_modi::ue_color_change(long al_new_bck_color) {
  st_1->BackColor = al_new_bck_color;
  st_2->BackColor = al_new_bck_color;
  st_3->BackColor = al_new_bck_color;
}

}  // namespace card
