// The commands every asset list shares (see asset_list_commands.h).
#include "register/asset_list_commands.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "runtime/builtins/builtins_ui.h"
#include "subrecords/uo_fixedinfo.h"

namespace asset_register {

namespace {

using host::sqlca;

bool step_succeeded(const CascadeStep& step) {
  return sqlca.SQLCode == 0 && (!step.exactly_one_row || sqlca.SQLNRows == 1);
}

// A failed command: its work undone first, then the user told.
template <class Outcome>
Outcome fail(const char* text, Outcome outcome) {
  sqlca.Rollback();
  host::f_showerror(text);
  return outcome;
}

// The one highlighted row of the list: 0 when none, -1 when several.
long single_highlighted_row(const rt::DataWindow& list) {
  long found = 0;
  for (long row = list.GetSelectedRow(0); row > 0; row = list.GetSelectedRow(row)) {
    if (found > 0) return -1;
    found = row;
  }
  return found;
}

}  // namespace

const std::vector<CascadeStep>& delete_cascade() {
  // The asset's own row first: when another user deleted it meanwhile,
  // nothing else is touched. Then the photo row and the five kinds of
  // records, each passing also when the asset has none.
  static const std::vector<CascadeStep> steps = {
      {"delete from Product_fixed where p_id = ?", true, kDeleteAssetFailed},
      {"delete from product_photo_fixed where p_id = ?", false, kDeletePhotoFailed},
      {"delete from Product_fixed_append where num = ?", false, kDeleteAppendFailed},
      {"delete from Product_fixed_files where num = ?", false, kDeleteFilesFailed},
      {"delete from Product_fixed_change where num = ?", false, kDeleteChangeFailed},
      {"delete from Product_fixed_repair where num = ?", false, kDeleteRepairFailed},
      {"delete from Product_fixed_borrow where num = ?", false, kDeleteBorrowFailed},
  };
  return steps;
}

std::string delete_question(const std::string& asset_number) {
  return "确定删除【" + asset_number + "】吗？";
}

DeleteOutcome delete_current_asset(rt::DataWindow& list) {
  if (list.RowCount() < 1) return DeleteOutcome::kNoRow;
  const std::string number = list.GetItemString(list.GetRow(), "p_id").to_text();
  if (host::f_showask(delete_question(number), 2) == 2) return DeleteOutcome::kDeclined;

  for (const CascadeStep& step : delete_cascade()) {
    sqlca.Execute(step.sql, {number});
    if (!step_succeeded(step)) return fail(step.failure, DeleteOutcome::kFailed);
  }
  if (sqlca.Commit() != 0) return fail(kDeleteAssetFailed, DeleteOutcome::kFailed);
  // The register's pane must not go on offering the records just deleted.
  if (subrecords::uo_fixedinfo* pane = subrecords::registered_pane(); pane && pane->is_str_product.p_id == number)
    pane->of_setasset("");
  return DeleteOutcome::kDeleted;
}

void set_ordering_mode(host::u_sheet_ancestor_toolbar_onedw& sheet, bool on) {
  sheet.uo_toolbar->of_setenabled("排序设置", !on);
  sheet.uo_toolbar->of_setenabled("上移", on);
  sheet.uo_toolbar->of_setenabled("下移", on);
  sheet.uo_toolbar->of_setenabled("保存排序", on);
}

bool start_ordering(host::u_sheet_ancestor_toolbar_onedw& sheet, rt::DataWindow& list) {
  if (list.RowCount() <= 0) {
    host::f_showwarn(kNothingToOrder);
    return false;
  }
  set_ordering_mode(sheet, true);
  return true;
}

bool move_highlighted_row(rt::DataWindow& list, MoveDirection direction) {
  const long count = list.RowCount();
  if (count <= 0) return false;
  const long row = single_highlighted_row(list);
  if (row == 0) {
    rt::MessageBox(kMoveTitle, kNoRowToMove);
    return false;
  }
  if (row < 0) {
    rt::MessageBox(kMoveTitle, kOneRowOnly);
    return false;
  }
  // Moving a row down is moving the row below it up.
  const long upper = direction == MoveDirection::kUp ? row - 1 : row;
  if (upper < 1 || upper + 1 > count) return false;
  return list.RowsMove(upper + 1, upper + 1, rt::DwBuffer::Primary, list, upper, rt::DwBuffer::Primary) == 1;
}

SaveOrderOutcome save_list_order(rt::DataWindow& list) {
  const long count = list.RowCount();
  if (count <= 0) return SaveOrderOutcome::kNoRow;
  for (long row = 1; row <= count; ++row) list.SetItem(row, "sort", row);
  list.AcceptText();
  if (list.Update() != 1) return fail(kOrderSaveFailed, SaveOrderOutcome::kFailed);
  if (sqlca.Commit() != 0) return fail(kOrderSaveFailed, SaveOrderOutcome::kFailed);
  host::tell_done(kOrderSaved);
  return SaveOrderOutcome::kSaved;
}

}  // namespace asset_register
