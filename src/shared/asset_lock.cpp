// The locked reads before a write that hangs off a stored row (see asset_lock.h).
#include "shared/asset_lock.h"

namespace fa {

// Only the SQL code of the locked read matters, not the value read: 0 means found and locked, 100
// means no row, and any other code means the read failed.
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

CategoryLock lock_category(rt::Transaction& transaction, const std::string& name, std::string* parent) {
  rt::Value found("");
  // The same locked read, but it keeps the parent column. A failure is Busy when the transaction
  // reports the row held by another user.
  switch (transaction.SelectIntoForUpdate("select lvprt from product_sort_fixed where lvname = ?", {name}, {&found})) {
    case 0:
      if (parent) *parent = found.to_text();
      return CategoryLock::Held;
    case 100:
      return CategoryLock::Gone;
    default:
      return transaction.HeldByOther() ? CategoryLock::Busy : CategoryLock::Unreadable;
  }
}

// Gone does not stop the loop, so the remaining names are still locked and every missing name is
// collected. Unreadable or Busy return at once, and rows already locked stay locked until the
// caller ends the transaction.
CategoryLock lock_categories(rt::Transaction& transaction, const std::set<std::string>& names,
                             std::set<std::string>* gone, std::map<std::string, std::string>* parents) {
  CategoryLock all = CategoryLock::Held;
  for (const std::string& name : names) {
    std::string parent;
    switch (lock_category(transaction, name, &parent)) {
      case CategoryLock::Held:
        if (parents) (*parents)[name] = parent;
        break;
      case CategoryLock::Gone:
        if (gone) gone->insert(name);
        all = CategoryLock::Gone;
        break;
      case CategoryLock::Unreadable:
        return CategoryLock::Unreadable;
      case CategoryLock::Busy:
        return CategoryLock::Busy;
    }
  }
  return all;
}

}  // namespace fa
