// The locked read of an asset before a write that hangs off it (see asset_lock.h).
#include "shared/asset_lock.h"

namespace fa {

AssetLock lock_asset(rt::Transaction& transaction, const std::string& number) {
  rt::Value found("");
  switch (transaction.SelectIntoForUpdate("select p_id from Product_fixed where p_id = ?", {number}, {&found})) {
    case 0:
      return AssetLock::Held;
    case 100:
      return AssetLock::Gone;
    default:
      return AssetLock::Unreadable;
  }
}

}  // namespace fa
