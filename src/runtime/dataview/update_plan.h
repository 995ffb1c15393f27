// What a data view's Update writes, worked out from its buffers alone.
//
// The plan reads the rows (status, values, the original values of changed
// columns) and the definition (update table, key, updatable and generated
// columns) and says which statements run, in which order, with which bound
// values. It never touches a database; the view runs the plan on its
// transaction (DataView::Update).
//
// What a plan guarantees:
// - Deletes run first, then updates, then inserts, so that a key a deleted or
//   renamed row gives up is free before another row takes it. Rows of the
//   primary buffer come before rows of the filter buffer, each in row order.
// - An update that keeps its key runs before every update that changes one; a
//   row whose new key another pending row still holds waits until that row
//   has moved on. Rows waiting on each other (two keys swapped) keep their
//   order; the table's unique key then refuses the Update.
// - Updates and deletes find their row by the key values as retrieved (the
//   originals), never by what the user typed. With UpdateWhere::KeyAndUpdatable
//   they also compare every other updatable column (neither generated nor
//   marked uncompared) with its value as retrieved, so that a row another
//   user changed since is not found (as_read_test below: an original null is
//   matched by "IS NULL" and binds nothing). The engine's own comparison
//   serves each type: decimals compare as numbers on every engine (SQLite's
//   decimal columns carry a collation that compares them so).
// - An update sets only the columns that changed and may be written
//   (updatable, not generated); a row with no such column writes nothing. An
//   insert writes the updatable and key columns that hold a value, never the
//   generated one; a row with none writes "DEFAULT VALUES".
// - Rows that never reached the table (New!, or NewModified! in the delete
//   buffer) and unchanged rows write nothing.
// - All or nothing: a row that must be written but cannot be named (no update
//   table, no key, a null original key value) refuses the whole plan, and
//   then it holds no statement at all.
// - Values travel only as bound parameters: a statement's text is built from
//   the definition's names, and rows of the same shape share one text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dataview/definition.h"
#include "runtime/dataview/row_store.h"
#include "runtime/values/value.h"

namespace rt::dw {

// One statement and the row it writes.
struct PlannedStatement {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Insert;
  std::size_t text = 0;       // index into UpdatePlan::texts
  std::vector<Value> params;  // values written, then the originals compared (key first)
  Buffer buffer = Buffer::Primary;
  std::size_t index = 0;      // 0-based row of that buffer
};

struct UpdatePlan {
  // A row that must be written cannot be: nothing may run.
  bool refused = false;
  std::vector<std::string> texts;             // one per shape of statement
  std::vector<PlannedStatement> statements;   // in the order they run
  int identity = -1;  // column whose generated value an insert reads back; -1 none
  long inserts = 0, updates = 0, deletes = 0;

  const std::string& sql(const PlannedStatement& s) const { return texts[s.text]; }
};

// The "as read" test of one column, by which a write finds a row only while
// it still holds what was read: a value read as null matches only null
// ("IS NULL", binding nothing); any other value is compared by the engine
// ("= ?", binding the value read), so numbers match by value (2 = 2.00) and
// texts byte for byte. The plan finds its rows by this test, and a screen
// that checks a row it read before writing next to it uses the same test.
std::string as_read_test(std::string_view column, bool read_null);
// The tests of `columns` against `values` (as read, one each) joined by
// " AND "; the values that bind are appended to `params` in that order.
std::string as_read_condition(const std::vector<std::string>& columns, const std::vector<Value>& values,
                              std::vector<Value>& params);

// `def` is the definition as it stands (Modify applied); the buffers are the
// view's primary, filter and delete buffers.
UpdatePlan plan_update(const Definition& def, const std::vector<Row>& primary,
                       const std::vector<Row>& filter, const std::vector<Row>& deleted);

}  // namespace rt::dw
