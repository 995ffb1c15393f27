// The check that every write hanging off an asset number makes first: the
// record windows' saves, the loan return and the card's photo upload. Another
// user may have deleted the asset or given it another number since the screen
// read it, and a row written under a number no asset has stays behind unseen.
//
// The asset's row is read with a lock in the write's own transaction, before
// the write: an asset found then stays as found (no other user deletes or
// renumbers it, as both change that row first) until the write commits or
// rolls back. The caller ends the transaction on every path.
#pragma once

#include <string>

#include "runtime/db/transaction.h"

namespace fa {

enum class AssetLock {
  Held,        // stored; its row is locked until the transaction ends
  Gone,        // no asset has this number
  Unreadable,  // the read failed: whether it is stored cannot be told
};

AssetLock lock_asset(rt::Transaction& transaction, const std::string& number);

}  // namespace fa
