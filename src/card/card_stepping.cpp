// The card's previous and next buttons: they move the current row of the
// register's list and load that row's asset (see w_product_fixedadd.h).
//
// The list is always the register sheet's, found in the sheet registry, also
// when another sheet opened the card. A button is disabled only by a click
// that finds the list already at its end; a step the other way enables it
// again. A step replaces the form's row without asking: unsaved edits go.
// A step onto an asset that is no longer stored says so and keeps the form
// as it is.
#include "card/w_product_fixedadd.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_main.h"
#include "shared/asset_rules.h"

namespace card {

namespace {

constexpr const char* kAtLast = "已经是最后一条记录了";
constexpr const char* kAtFirst = "已经达到第一条记录了";

// Whether an asset has the number; a read that fails counts as yes, and the
// retrieve then shows what it finds, as it did before this check.
bool still_stored(const rt::Value& number) {
  rt::Value count(1L);
  if (host::sqlca.SelectInto("select count(1) from Product_fixed where p_id = ?", {number}, {&count}) != 0) return true;
  return count.to_long() > 0;
}

}  // namespace

void w_product_fixedadd::cb_next_clicked() { step(+1); }

void w_product_fixedadd::cb_back_clicked() { step(-1); }

void w_product_fixedadd::step(int direction) {
  const bool forward = direction > 0;
  host::uo_xpbutton* self = forward ? cb_next : cb_back;
  host::uo_xpbutton* other = forward ? cb_back : cb_next;

  if (!probe_connection()) return;
  dw_1->SetTransObject(host::sqlca);
  auto* sheet = host::find_sheet<host::u_sheet_ancestor_toolbar_onedw>(kRegisterSheetKey);
  if (sheet == nullptr) return;
  rt::DataWindow& list = rt::require(sheet->dw_1, "dw_1");
  const long li_count = list.RowCount();
  if (li_count <= 0) return;
  const long li_row = list.GetRow();

  if (forward ? li_row >= li_count : li_row <= 1) {
    host::f_showwarn(forward ? kAtLast : kAtFirst);
    self->Enabled = false;
    other->Enabled = true;
    return;
  }
  const long target = li_row + (forward ? 1 : -1);
  list.SelectRow(0, false);
  list.SelectRow(target, true);
  list.ScrollToRow(target);
  const rt::Value p_id = list.GetItemString(target, "p_id");
  other->Enabled = true;
  // An asset another user deleted since the list was read leaves the card
  // on the asset it shows (the list has moved on, so the next step goes past
  // it): an empty form would only end in a save refused for no number.
  if (!still_stored(p_id)) {
    host::f_showwarn(fa::kAssetGone);
    return;
  }
  dw_1->Retrieve(p_id);
  pending_photo.reset();  // it went with the unsaved row
  lock_number_once_stored();
  if (!host::gs_userpic.is_null() && host::gs_userpic != "0") wf_showpic(p_id.is_null() ? "" : p_id.text());
}

}  // namespace card
