// The fixed texts that several screens of the module store, compare or show:
// the root of the category tree and its parent marker, the register sheet's
// key, the scrapped flag, the two depreciation methods, the messages of an
// asset that another user deleted, renumbered or changed and of a record
// another user changed or deleted, the refusals for a missing right and the
// order of the asset lists. Each is written here once; a screen that needs
// one includes this header instead of spelling it again.
#pragma once

namespace fa {

// The root category, parent of every top-level category, and the parent
// marker that the root itself carries in product_sort_fixed.lvprt.
inline constexpr const char* kRootCategory = "所有类别";
inline constexpr const char* kTopParent = "TOP";

// The key under which the host registers the asset register sheet, the one
// way other screens find it.
inline constexpr const char* kRegisterSheetKey = "固定资产管理";

// Product_fixed.p_stop.
inline constexpr const char* kScrappedYes = "是";
inline constexpr const char* kScrappedNo = "否";

// Product_fixed.p_oldtype.
inline constexpr const char* kStraightLine = "平均年限法";
inline constexpr const char* kSumOfYearsDigits = "年数总和法";

// An asset that is no longer stored under the number a screen holds.
inline constexpr const char* kAssetGone = "该资产不存在了";
// An asset that another user changed since a screen read it.
inline constexpr const char* kAssetChangedByOther = "该资产已被其他用户修改，请关闭后重新打开";
// A record (a sub-record, a category's row) that another user changed or
// deleted since a screen read it.
inline constexpr const char* kRecordChangedByOther = "该记录已被其他用户修改，请关闭后重新打开";

// The warnings to a user who lacks the right a command asks for.
inline constexpr const char* kNoAddRight = "你没有新增权限";
inline constexpr const char* kNoEditRight = "你没有修改权限";

// The ORDER BY that every list of assets ends its SELECT with: by the manual
// position, and assets of equal position (a new asset has 0) by their
// number, so that they stand alike on every engine and an edited asset keeps
// its place.
inline constexpr const char* kAssetListOrder = " order by sort ASC, p_id ASC";

}  // namespace fa
