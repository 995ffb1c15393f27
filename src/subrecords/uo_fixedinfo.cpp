// The sub-record pane: pages, lists, buttons, the lists' events and the
// page commands (see uo_fixedinfo.h).
#include "subrecords/uo_fixedinfo.h"

#include <string>

#include "host/frame/class_registry.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "runtime/core/window.h"

namespace subrecords {

namespace {

using host::sqlca;

// Messages of the pane, byte for byte.
constexpr const char* kNoAsset = "请先选中固定资产";
constexpr const char* kNoRow = "请选中行";
constexpr const char* kDeleteFailed = "删除失败";
constexpr const char* kFixedQuestion = "确定删除吗？";

constexpr uo_fixedinfo::RecordPage kAppendPage{"Product_fixed_append", "p_name", "w_product_fixed_append_add"};
constexpr uo_fixedinfo::RecordPage kDocPage{"Product_fixed_files", "filename", "w_product_fixed_files_add"};
constexpr uo_fixedinfo::RecordPage kChangePage{"Product_fixed_change", "reason", "w_product_fixed_change_add"};
constexpr uo_fixedinfo::RecordPage kRepairPage{"Product_fixed_repair", "reason", "w_product_fixed_repair_add"};
constexpr uo_fixedinfo::RecordPage kBorrowPage{"Product_fixed_borrow", nullptr, "w_product_fixed_borrow_add"};
constexpr const char* kReturnWindow = "w_product_fixed_borrow_back";

// Every page gets the same place and size: at (18, 112) and 3744 by 1036 it ends at 3762 by 1148,
// inside the pane's 3781 by 1164.
rt::UserObject* page(uo_fixedinfo& pane, const char* name, const char* text, const char* picture) {
  rt::UserObject* p = pane.add_page(name, text);
  p->Move(18, 112);
  p->Resize(3744, 1036);
  p->PictureName = picture;
  p->BackColor = rt::colour::ButtonFace;
  p->TabTextColor = rt::colour::WindowText;
  return p;
}

// The buttons stand in one row along the top of the page.
host::uo_xpbutton* button(rt::UserObject& page, const char* name, const char* text, const char* picture, long x) {
  auto* b = page.add_control<host::uo_xpbutton>(name, text, picture);
  b->buttonstyle = 4;
  // Each button is 334 wide and 116 high from y 8, so it ends at 124 and clears the list at y 140.
  // The x slots 14, 375, 741 and 1106 leave gaps of 27, 32 and 31 between buttons.
  b->Move(x, 8);
  b->Resize(334, 116);
  return b;
}
// Add, edit and delete sit in the same x slots on every page, so the loan page's return button
// takes the fourth slot in the same row.
host::uo_xpbutton* add_button(rt::UserObject& p, const char* name) {
  return button(p, name, "新增", "ico\\add.ico", 14);
}
host::uo_xpbutton* edit_button(rt::UserObject& p, const char* name) {
  return button(p, name, "修改", "ico\\edit.ico", 375);
}
host::uo_xpbutton* delete_button(rt::UserObject& p, const char* name) {
  return button(p, name, "删除", "ico\\delete.ico", 741);
}

host::u_dw1* list(rt::UserObject& page, const char* name, const char* data_object) {
  auto* dw = page.add_control<host::u_dw1>(name, data_object);
  // The list fills the page below the buttons: 5 + 3721 = 3726 across and 140 + 892 = 1032 down,
  // within the page's 3744 by 1036.
  dw->Move(5, 140);
  dw->Resize(3721, 892);
  return dw;
}

// The edit mask of a list's number column, from a host setting as it stands
// when the pane is created.
void mask(host::u_dw1& list, const char* column, const std::string& setting) {
  // A later change to the host setting reaches only lists whose constructor event fires after it.
  list.set_attribute(column, "editmask.mask", setting);
}

}  // namespace

uo_fixedinfo::uo_fixedinfo() {
  set_class_name("uo_fixedinfo");
  ul_newcolor = 51662948;
  Resize(3781, 1164);
  TabPosition = 0;

  append = page(*this, "append", "附件", "ico\\append.ico");
  cb_add = add_button(*append, "cb_add");
  cb_edit = edit_button(*append, "cb_edit");
  cb_delete = delete_button(*append, "cb_delete");
  dw_1 = list(*append, "dw_1", "d_product_fixed_append");

  doc = page(*this, "doc", "文档", "ico\\doc.ico");
  cb_1 = add_button(*doc, "cb_1");
  cb_2 = edit_button(*doc, "cb_2");
  cb_3 = delete_button(*doc, "cb_3");
  dw_2 = list(*doc, "dw_2", "d_product_fixed_files");

  change = page(*this, "change", "变更", "ico\\Refresh.ico");
  cb_4 = add_button(*change, "cb_4");
  cb_5 = edit_button(*change, "cb_5");
  cb_6 = delete_button(*change, "cb_6");
  dw_3 = list(*change, "dw_3", "d_product_fixed_change");

  repair = page(*this, "repair", "维修", "ico\\repair.ico");
  cb_7 = add_button(*repair, "cb_7");
  cb_8 = edit_button(*repair, "cb_8");
  cb_9 = delete_button(*repair, "cb_9");
  dw_4 = list(*repair, "dw_4", "d_product_fixed_repair");

  borrow = page(*this, "borrow", "借用", "ico\\borrow.ico");
  cb_10 = add_button(*borrow, "cb_10");
  cb_11 = edit_button(*borrow, "cb_11");
  cb_12 = delete_button(*borrow, "cb_12");
  // Only the loan page has a fourth button, built by the same helper as the other three.
  cb_13 = button(*borrow, "cb_13", "归还", "ico\\back.ico", 1106);
  dw_5 = list(*borrow, "dw_5", "d_product_fixed_borrow");

  on("constructor", [this] { of_setnewstyle(true); });

  // Lists: masks once at creation; the right button picks the current row
  // (not on the documents list); a double-click edits as the edit button does.
  dw_1->on("constructor", [this] {
    // Masks are set in the lists' own constructor events; dw_2 and dw_5 get none.
    mask(*dw_1, "p_qty", host::gs_qtynum);
    mask(*dw_1, "p_price", host::gs_pricenum);
    mask(*dw_1, "p_total", host::gs_totalnum);
  });
  dw_3->on("constructor", [this] {
    mask(*dw_3, "p_qtyend", host::gs_qtynum);
    mask(*dw_3, "p_totalend", host::gs_totalnum);
  });
  dw_4->on("constructor", [this] { mask(*dw_4, "p_price", host::gs_totalnum); });

  // dw is captured by value, so each handler selects within its own list; long_at(2) is the row
  // the event reports.
  for (host::u_dw1* dw : {dw_1, dw_3, dw_4, dw_5})
    dw->on("rbuttondown", [this, dw](const rt::EventArgs& a) { select_row(*dw, a.long_at(2)); });

  // Each list is paired with its own page's edit button, so a double-click is allowed exactly when
  // that button is enabled.
  const std::pair<host::u_dw1*, host::uo_xpbutton*> edits[] = {
      {dw_1, cb_edit}, {dw_2, cb_2}, {dw_3, cb_5}, {dw_4, cb_8}, {dw_5, cb_11}};
  for (auto [dw, edit] : edits)
    dw->on("doubleclicked", [this, edit](const rt::EventArgs& a) { edit_by_doubleclick(a.long_at(2), *edit); });

  // Commands.
  cb_add->on("clicked", [this] { add_record(kAppendPage); });
  // Edit passes only the window name, since edit_record needs no table or question.
  cb_edit->on("clicked", [this] { edit_record(*dw_1, kAppendPage.window); });
  cb_delete->on("clicked", [this] { delete_record(*dw_1, kAppendPage); });

  cb_1->on("clicked", [this] { add_record(kDocPage); });
  cb_2->on("clicked", [this] { edit_record(*dw_2, kDocPage.window); });
  cb_3->on("clicked", [this] { delete_record(*dw_2, kDocPage); });

  cb_4->on("clicked", [this] { add_record(kChangePage); });
  cb_5->on("clicked", [this] { edit_record(*dw_3, kChangePage.window); });
  cb_6->on("clicked", [this] { delete_record(*dw_3, kChangePage); });

  cb_7->on("clicked", [this] { add_record(kRepairPage); });
  cb_8->on("clicked", [this] { edit_record(*dw_4, kRepairPage.window); });
  cb_9->on("clicked", [this] { delete_record(*dw_4, kRepairPage); });

  cb_10->on("clicked", [this] { add_record(kBorrowPage); });
  cb_11->on("clicked", [this] { edit_record(*dw_5, kBorrowPage.window); });
  cb_12->on("clicked", [this] { delete_record(*dw_5, kBorrowPage); });
  // Return goes through edit_record, so it also needs a current loan row, passes that loan's id in
  // li_row, and warns the same way when no row is current.
  cb_13->on("clicked", [this] { edit_record(*dw_5, kReturnWindow); });
}

// The pane's asset ---------------------------------------------------------------------------

void uo_fixedinfo::of_setasset(const std::string& asset_number) {
  // An equal number, the empty one included, returns without touching the lists, so a repeated
  // call does not read them again.
  if (asset_number == is_str_product.p_id) return;
  is_str_product.p_id = asset_number;
  for (host::u_dw1* list : {dw_1, dw_2, dw_3, dw_4, dw_5}) {
    // An empty number clears all five lists instead of retrieving with it.
    if (asset_number.empty()) list->Reset();
    else list->Retrieve(asset_number);
  }
}

// List events ------------------------------------------------------------------------------

void uo_fixedinfo::select_row(host::u_dw1& list, long row) {
  // Row 0 clears every selection first, so only the clicked row stays highlighted.
  list.SelectRow(0, false);
  list.SelectRow(row, true);
  // ScrollToRow also makes the row current, so edit and delete, which use GetRow, act on the
  // right-clicked row.
  list.ScrollToRow(row);
}

void uo_fixedinfo::edit_by_doubleclick(long row, host::uo_xpbutton& edit_button) {
  // A row of 0 or less means the click hit no row. TriggerEvent runs the button's clicked handler,
  // so the page's edit command runs just as it does on a click.
  if (row > 0 && edit_button.Enabled) edit_button.TriggerEvent("clicked");
}

// Commands ---------------------------------------------------------------------------------

void uo_fixedinfo::add_record(const RecordPage& page) {
  // Without an asset there is nothing to attach a record to, so the warning is shown in place of
  // the window.
  if (host::f_isnull(is_str_product.p_id)) {
    host::f_showwarn(kNoAsset);
    return;
  }
  // The same structure serves every command, so an id left in li_row by an earlier edit must be
  // reset to 0 here.
  is_str_product.li_row = rt::Value(0L);
  host::open_window_by_name(page.window, rt::Parm(is_str_product));
}

void uo_fixedinfo::edit_record(host::u_dw1& list, const char* window) {
  // GetRow gives 0 when the list has no current row, for instance when it is empty.
  const long row = list.GetRow();
  if (row < 1) {
    host::f_showwarn(kNoRow);
    return;
  }
  // The window gets the record's id, not the list's row number.
  is_str_product.li_row = list.GetItemNumber(row, "id");
  host::open_window_by_name(window, rt::Parm(is_str_product));
}

void uo_fixedinfo::delete_record(host::u_dw1& list, const RecordPage& page) {
  const long row = list.GetRow();
  // Unlike edit, having no current row shows no warning; the click just does nothing.
  if (row < 1) return;
  // The id is read before the question, from the same row the question names.
  const rt::Value id = list.GetItemNumber(row, "id");
  // A record without the shown text is asked about with an empty name.
  const std::string question =
      page.shown_column ? "确定删除【" + list.GetItemString(row, page.shown_column).to_text() + "】吗？"
                        : std::string(kFixedQuestion);
  // An answer of 2 leaves before any statement runs, so nothing needs rolling back.
  if (host::f_showask(question, 2) == 2) return;

  // The table name comes only from the fixed RecordPage entries, and the id is bound as a
  // parameter.
  sqlca.Execute(std::string("delete from ") + page.table + " where id = ?", {id});
  // Exactly one row, and committed: anything else leaves the table as it was.
  if (sqlca.SQLCode != 0 || sqlca.SQLNRows != 1 || sqlca.Commit() != 0) {
    // The rollback also covers a statement that ran but touched more than one row or whose commit
    // failed.
    sqlca.Rollback();
    host::f_showerror(kDeleteFailed);
    return;
  }
  // The list is read again with the pane's asset, so the removed row leaves it; this runs only
  // after a successful commit.
  list.Retrieve(is_str_product.p_id);
}

uo_fixedinfo* registered_pane() {
  rt::Window* sheet = host::find_sheet(kRegisterSheetKey);
  // dynamic_cast gives null when the child is not a uo_fixedinfo, so callers need only one null
  // test.
  return sheet ? dynamic_cast<uo_fixedinfo*>(sheet->child("tab_1")) : nullptr;
}

}  // namespace subrecords
