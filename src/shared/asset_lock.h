// The checks that every write hanging off a stored row makes first.
//
// An asset: a record window's save of a new record and the change window's
// update of its asset, the card's photo upload and delete. (An edit of a
// stored record finds it by its id, wherever a renumbering moved it.)
// Another user may have deleted the asset or given it another number since
// the screen read it, and a row written under a number no asset has stays
// behind unseen. The asset's row is read with a lock in the write's own
// transaction, before the write: an asset found then stays as found (no other
// user deletes or renumbers it, as both change that row first: see the
// register's delete cascade and the card's renumbering plan) until the write
// commits or rolls back.
//
// A category: the card's save, the category window's commands and the asset
// import. An asset stored under a category name another user renamed or
// deleted meanwhile would stand under a name no category has. The category's
// row is read with a lock the same way; the rename and the delete change
// that row first, so they wait for the write (and a rename then carries the
// assets just written along).
//
// A command that locks more than one category (the import, the move, the
// rename with the children it carries along) locks them all through
// lock_categories, in the one order of their names, before it writes any of
// them: two such commands then never each hold a row the other waits for. A
// lock that still cannot be had (another user's transaction held it past the
// bound, however the engine ended the wait, or the engine broke a deadlock)
// is Busy, the command's failure, not a failed read; a server that stops
// answering is the lost connection, never Busy.
//
// The caller ends the transaction on every path.
#pragma once

#include <map>
#include <set>
#include <string>

#include "runtime/db/transaction.h"

namespace fa {

enum class AssetLock {
  Held,        // stored; its row is locked until the transaction ends
  Gone,        // no asset has this number
  Unreadable,  // the read failed: whether it is stored cannot be told
};

AssetLock lock_asset(rt::Transaction& transaction, const std::string& number);

enum class CategoryLock {
  Held,        // stored; its row is locked until the transaction ends
  Gone,        // no category has this name
  Unreadable,  // the read failed: whether it is stored cannot be told
  Busy,        // another user's transaction holds it (a wait that ran out or a deadlock broken)
};

// Locks the category `name`; when held, `parent` (if given) receives its
// stored parent ("" when the row has none).
CategoryLock lock_category(rt::Transaction& transaction, const std::string& name, std::string* parent = nullptr);

// Locks every category of `names`, one by one in the order of the set (the
// names' bytes), and stops at the first that is Unreadable or Busy. Held
// when all are stored; Gone when some are not (`gone`, if given, receives
// them; the others are locked). `parents` (if given) receives the stored
// parent of each category locked.
CategoryLock lock_categories(rt::Transaction& transaction, const std::set<std::string>& names,
                             std::set<std::string>* gone = nullptr,
                             std::map<std::string, std::string>* parents = nullptr);

}  // namespace fa
