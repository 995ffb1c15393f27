// The commands that every asset list of the module offers alike, written once
// for the register sheet and the depreciation statistics sheet: deleting the
// current asset with everything that belongs to it, and the manual list order
// (ordering mode, moving the one highlighted row, saving the order).
//
// Each works on a sheet's list: a data-view control over Product_fixed with
// the columns p_id (the key) and sort (the only column its update writes),
// bound to host::sqlca. The functions tell the user what the command tells
// (the question, the refusals, the failures) and answer what happened; the
// sheet then does its own part (querying its list again, which differs per
// sheet).
//
// What they never do:
// - report success before the commit that makes it true: a failed statement
//   or a failed commit is rolled back, then told with the command's own text,
//   and the stored data is wholly as before;
// - put the asset number into a statement's text: it is always a bound value;
// - touch a file: the photo cache, photo copies and labels of a deleted asset
//   stay where they are.
//
// Ordering mode is the state of the sheet's toolbar items "排序设置" (normal),
// "上移", "下移" and "保存排序" (ordering): set_ordering_mode switches them,
// and only a successful save leaves ordering mode. A sheet whose toolbar lacks
// these items shows no mode; the moves and the save work all the same.
//
// They ask no right: a sheet whose commands follow a right asks it before it
// calls them.
#pragma once

#include <string>
#include <vector>

#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "runtime/dataview/datawindow.h"

namespace asset_register {

// Texts of the commands, byte for byte.
inline constexpr const char* kDeleteAssetFailed = "删除资产信息失败";
inline constexpr const char* kDeletePhotoFailed = "删除资产图片失败";
inline constexpr const char* kDeleteAppendFailed = "删除资产附件失败";
inline constexpr const char* kDeleteFilesFailed = "删除资产文档失败";
inline constexpr const char* kDeleteChangeFailed = "删除资产变动记录失败";
inline constexpr const char* kDeleteRepairFailed = "删除资产维修记录失败";
inline constexpr const char* kDeleteBorrowFailed = "删除资产借出记录失败";
inline constexpr const char* kNothingToOrder = "没有数据无法排序！";
inline constexpr const char* kMoveTitle = "提示信息";
inline constexpr const char* kNoRowToMove = "请选择要移动的行!";
inline constexpr const char* kOneRowOnly = "只能选择单行移动!";
inline constexpr const char* kOrderSaved = "保存排序成功";
inline constexpr const char* kOrderSaveFailed = "保存排序失败";

// The question before a delete: "确定删除【" + number + "】吗？".
std::string delete_question(const std::string& asset_number);

// Deleting ----------------------------------------------------------------------

// One statement of the delete cascade: what it deletes (binding the asset
// number), whether it must hit exactly one row, and what the user is told
// when it fails.
struct CascadeStep {
  const char* sql;
  bool exactly_one_row;
  const char* failure;
};

// The statements of a delete, in the order they run: the asset's own row
// first, so that a write which holds the asset's lock (fa::lock_asset) is
// never overtaken by a delete; then what hangs off its number.
const std::vector<CascadeStep>& delete_cascade();

enum class DeleteOutcome {
  kNoRow,     // the list is empty: nothing asked, nothing shown
  kDeclined,  // the user answered No: nothing changed
  kFailed,    // a statement or the commit failed: rolled back, then told
  kDeleted,   // committed; the caller queries its list again
};

// `ue_delete`: asks about the asset of the list's current row, then deletes
// its row of Product_fixed (exactly one row must go, else the asset has gone
// meanwhile), its photo row and its rows of the five record tables, in one
// transaction, and commits. The first failure is told with its step's text
// after the rollback (a failed commit with kDeleteAssetFailed). Once the
// delete is committed, the register's sub-record pane, when it showed that
// asset, is left without an asset and with empty lists.
DeleteOutcome delete_current_asset(rt::DataWindow& list);

// Manual order ----------------------------------------------------------------------

// Switches the toolbar items of ordering mode: on disables "排序设置" and
// enables "上移", "下移", "保存排序"; off the reverse.
void set_ordering_mode(host::u_sheet_ancestor_toolbar_onedw& sheet, bool on);

// `ue_sort`: enters ordering mode, or warns kNothingToOrder on an empty list
// (the toolbar then stays as it is). True when the mode was entered.
bool start_ordering(host::u_sheet_ancestor_toolbar_onedw& sheet, rt::DataWindow& list);

enum class MoveDirection { kUp, kDown };

// `ue_sortup` / `ue_sortdown`: moves the one highlighted row of the list one
// place; the row stays highlighted. Nothing happens on an empty list or at the
// list's end; no highlighted row or several are refused with a message box.
// True when a row moved.
bool move_highlighted_row(rt::DataWindow& list, MoveDirection direction);

enum class SaveOrderOutcome {
  kNoRow,   // the list is empty: nothing shown
  kFailed,  // the update or the commit failed: rolled back, then kOrderSaveFailed
  kSaved,   // committed and kOrderSaved shown; the caller leaves ordering mode
            // and queries its list again
};

// `ue_save`: numbers the listed rows 1 to n in their present order into sort
// and writes them through the list's update. On failure the list keeps its
// rows in the order the user made, so the save can be tried again.
SaveOrderOutcome save_list_order(rt::DataWindow& list);

}  // namespace asset_register
