// The fixed texts that several screens of the module store, compare or show:
// the root of the category tree and its parent marker, the register sheet's
// key, the scrapped flag, the two depreciation methods and the messages of an
// asset that another user deleted, renumbered or changed. Each is written here once; a screen that
// needs one includes this header instead of spelling it again.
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

}  // namespace fa
