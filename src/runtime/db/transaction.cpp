// The transaction object: connection life, the open transaction, the result
// codes, the statement savepoints and fault injection. Everything that
// differs between SQL engines is asked of the driver; this file never tests
// which engine it talks to.
#include "runtime/db/transaction.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "runtime/db/driver.h"
#include "runtime/db/sql_scanner.h"
#include "runtime/db/table_def.h"
#include "runtime/values/gbk.h"

namespace rt {

namespace {

// The probe is recognised by its words, whatever the spacing or case.
std::string squeezed(std::string_view s) {
  std::string out;
  bool space = false;
  for (char ch : s) {
    if (std::isspace(static_cast<unsigned char>(ch))) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

bool is_probe(std::string_view sql) { return squeezed(sql) == squeezed(Transaction::kProbeSql); }

// The engines do not keep a NUL inside text alike (PostgreSQL refuses it, a
// C string stops at it), nor bytes that are not UTF-8 (PostgreSQL refuses
// them, SQLite stores them), so a text value holding either ends the
// statement rather than being stored on one engine and refused on the other.
bool holds_unstorable_text(const std::vector<Value>& params) {
  for (const Value& v : params) {
    if (!v.is_text()) continue;
    const std::string& text = v.text();
    if (text.find('\0') != std::string::npos) return true;
    char32_t cp = 0;
    for (size_t pos = 0; pos < text.size();) {
      const size_t size = decode_utf8(text, pos, cp);
      if (size == 0) return true;
      pos += size;
    }
  }
  return false;
}

}  // namespace

Value Cursor::get(int col, ValueType type) const {
  if (is_null(col)) return Value();
  if (type == ValueType::Null) type = column_type(col);
  switch (type) {
    case ValueType::Long:
      return Value(static_cast<long long>(get_long(col)));
    case ValueType::Decimal:
      return Value(get_decimal(col));
    case ValueType::Blob:
      return Value(get_blob(col));
    case ValueType::Text:
    case ValueType::Null:
      break;
  }
  return Value(get_text(col));
}

Transaction::Transaction() = default;

Transaction::~Transaction() {
  running_query_ = nullptr;  // closing the connection ends it
  notify_destroyed();
  // Work still open is not committed by going away.
  if (driver_) driver_->close();
}

// ------------------------------------------------------------------ bookkeeping

// Every call that talks to the database starts from a clean status, so a code
// left by an earlier call is never mistaken for this one's.
void Transaction::clear_status() {
  SQLCode = 0;
  SQLNRows = 0;
  SQLErrText.clear();
  SQLDBCode = 0;
  held_by_other_ = false;
}

void Transaction::fail(std::string message) {
  SQLCode = -1;
  SQLErrText = std::move(message);
  SQLDBCode = -1;
  held_by_other_ = false;
}

void Transaction::fail_from_driver() {
  SQLCode = -1;
  SQLErrText = driver_ ? driver_->error_text() : std::string("not connected");
  SQLDBCode = driver_ ? driver_->error_code() : -1;
  held_by_other_ = driver_ && driver_->held_by_other();
  if (driver_ && !driver_->is_open()) note_lost();
}

void Transaction::note_lost() {
  ++lost_calls_;
  may_reconnect_ = false;
  sync_transaction_state();
}

void Transaction::run_planned_interrupt() {
  if (faults_.interrupt_call <= 0 || --faults_.interrupt_call > 0) return;
  // Taken out first: the interruption may itself run statements elsewhere.
  auto interrupt = std::move(faults_.interrupt);
  faults_.interrupt = nullptr;
  if (interrupt) interrupt();
}

bool Transaction::open_connection() {
  if (faults_.fail_connect) {
    faults_.fail_connect = false;
    fail("the connection was refused (fault plan)");
    return false;
  }
  auto driver = make_driver(DBMS);
  if (!driver) {
    fail("no driver for the DBMS \"" + DBMS + "\"");
    return false;
  }
  if (!driver->open(Database, Bounds)) {
    fail(driver->error_text());
    SQLDBCode = driver->error_code();
    return false;
  }
  running_query_ = nullptr;  // it goes with the connection it ran on
  if (driver_) driver_->close();
  sync_transaction_state();  // a lost connection's transaction is gone
  driver_ = std::move(driver);
  in_transaction_ = false;
  holds_work_ = false;
  return true;
}

bool Transaction::ensure_connection() {
  if (!in_use_) {
    fail("not connected");
    return false;
  }
  // Only where nothing is at stake: otherwise the call fails whether the
  // loss shows now or when it runs.
  if (driver_ && !holds_work_) driver_->check_connection();
  if (driver_ && driver_->is_open()) return true;
  if (!holds_work_ && may_reconnect_) {
    if (open_connection()) return true;
  } else {
    fail(driver_ && !driver_->error_text().empty() ? driver_->error_text()
                                                   : std::string("the connection to the database was lost"));
  }
  note_lost();
  return false;
}

void Transaction::sync_transaction_state() {
  const bool open = driver_ && driver_->is_open() && driver_->in_transaction();
  if (in_transaction_ && !open) {
    // The engine ended it: a lost connection, or an error it rolled back for.
    in_transaction_ = false;
    notify_rolled_back();
  }
  in_transaction_ = open;
}

void Transaction::settle_query() {
  if (running_query_ != nullptr) running_query_->settle();  // ends it: cursor_statement_ended
  running_query_ = nullptr;
}

bool Transaction::before_statement(std::string_view sql, const std::vector<Value>& params,
                                   bool& guarded) {
  guarded = false;
  settle_query();
  clear_status();
  run_planned_interrupt();
  if (faults_.drop_connection && driver_) {
    faults_.drop_connection = false;
    driver_->drop_connection();
  }
  if (!ensure_connection()) return false;
  if (faults_.fail_probe && is_probe(sql)) {
    faults_.fail_probe = false;
    fail("the connection probe failed (fault plan)");
    return false;
  }
  if (faults_.fail_statement > 0 && --faults_.fail_statement == 0) {
    fail("the statement failed (fault plan)");
    return false;
  }
  if (holds_unstorable_text(params)) {
    fail("a text value holds a NUL character or bytes that are not UTF-8");
    return false;
  }
  sync_transaction_state();
  if (!autocommit_ && !in_transaction_) {
    if (!driver_->begin()) {
      fail_from_driver();
      sync_transaction_state();
      return false;
    }
    in_transaction_ = true;
  }
  if (in_transaction_ && driver_->failed_statement_aborts_transaction()) {
    if (!driver_->control(Driver::kSavepoint)) {
      fail_from_driver();
      sync_transaction_state();
      return false;
    }
    guarded = true;
  }
  return true;
}

int Transaction::end_statement(bool ok, bool guarded) {
  if (!ok) fail_from_driver();  // before the savepoint calls overwrite the driver's message
  if (guarded && driver_->is_open()) {
    if (ok) {
      if (!driver_->control(Driver::kReleaseSavepoint)) fail_from_driver();
    } else {
      driver_->control(Driver::kRollbackToSavepoint);
      driver_->control(Driver::kReleaseSavepoint);
    }
  }
  sync_transaction_state();
  return static_cast<int>(SQLCode);
}

void Transaction::cursor_finished(long rows_read) {
  SQLCode = 100;
  SQLNRows = rows_read;
}

void Transaction::cursor_failed(const std::string& message, long db_code) {
  SQLCode = -1;
  SQLErrText = message;
  SQLDBCode = db_code;
  if (driver_ && !driver_->is_open()) note_lost();
}

void Transaction::cursor_statement_ended(const DriverCursor* cursor, bool ok) {
  if (cursor == nullptr || cursor != running_query_) return;
  running_query_ = nullptr;
  end_statement(ok, running_guarded_);
}

// ------------------------------------------------------------------ connection

int Transaction::Connect() {
  clear_status();
  in_use_ = true;
  // An explicit attempt: its caller tells the user how it went. Until the
  // user's next turn no other attempt is made when this one fails.
  const bool live = driver_ && driver_->is_open() && !faults_.fail_connect;
  may_reconnect_ = live || open_connection();
  return may_reconnect_ ? 0 : -1;
}

int Transaction::Disconnect() {
  settle_query();
  clear_status();
  in_use_ = false;
  holds_work_ = false;
  may_reconnect_ = true;
  if (!driver_) return 0;
  sync_transaction_state();
  if (in_transaction_) {
    // Like the runtime's own DISCONNECT: what is open is committed first.
    if (driver_->commit()) {
      notify_committed();
    } else {
      fail_from_driver();
      notify_rolled_back();
    }
  }
  in_transaction_ = false;
  driver_->close();
  driver_.reset();
  return static_cast<int>(SQLCode);
}

bool Transaction::IsConnected() const { return driver_ && driver_->is_open(); }

int Transaction::Commit() { return commit(true); }

int Transaction::CommitScratch() { return commit(false); }

int Transaction::commit(bool stores_work) {
  settle_query();
  clear_status();
  run_planned_interrupt();
  const bool held_work = std::exchange(holds_work_, false);
  if (!driver_ || !driver_->is_open()) {
    sync_transaction_state();
    if (!in_use_) {
      fail("not connected");
      return -1;
    }
    // Only what was read is gone with the connection: nothing to commit.
    if (!held_work) return 0;
    fail("the connection to the database was lost");
    note_lost();
    return -1;
  }
  sync_transaction_state();
  if (faults_.fail_commit) {
    faults_.fail_commit = false;
    if (in_transaction_) driver_->rollback();
    in_transaction_ = false;
    fail("the commit failed (fault plan)");
    notify_rolled_back();
    return -1;
  }
  if (in_transaction_ && !driver_->commit()) {
    fail_from_driver();
    if (driver_->is_open() && driver_->in_transaction()) driver_->rollback();
    in_transaction_ = false;
    notify_rolled_back();
    return -1;
  }
  in_transaction_ = false;
  if (held_work && stores_work) ++stored_commits_;
  notify_committed();
  return 0;
}

int Transaction::Rollback() {
  settle_query();
  clear_status();
  holds_work_ = false;
  if (!driver_ || !driver_->is_open()) {
    sync_transaction_state();
    notify_rolled_back();
    if (in_use_) return 0;  // the lost connection took the work with it
    fail("not connected");
    return -1;
  }
  sync_transaction_state();
  if (in_transaction_ && !driver_->rollback()) fail_from_driver();
  in_transaction_ = false;
  sync_transaction_state();
  notify_rolled_back();
  return static_cast<int>(SQLCode);
}

void Transaction::EndReadOnlyTransaction() {
  if (holds_work_ || !driver_ || !driver_->is_open()) return;
  settle_query();
  sync_transaction_state();
  if (!in_transaction_) return;
  // Only reads: their end gives back the snapshot and nothing else.
  if (driver_->commit()) {
    in_transaction_ = false;
    notify_committed();
  }
  sync_transaction_state();
}

void Transaction::SetAutoCommit(bool on) {
  settle_query();
  if (on && !autocommit_ && driver_ && driver_->is_open()) {
    sync_transaction_state();
    if (in_transaction_) Commit();
  }
  autocommit_ = on;
}

// ------------------------------------------------------------------ statements

int Transaction::Execute(std::string_view sql, const std::vector<Value>& params) {
  bool guarded = false;
  if (!before_statement(sql, params, guarded)) return static_cast<int>(SQLCode);
  note_work();
  long rows = 0;
  const bool ok = driver_->execute(sql, params, rows);
  if (ok) SQLNRows = rows;
  return end_statement(ok, guarded);
}

int Transaction::ExecuteInsert(std::string_view sql, const std::vector<Value>& params,
                               std::string_view id_column, int64_t& generated_id) {
  bool guarded = false;
  if (!before_statement(sql, params, guarded)) return static_cast<int>(SQLCode);
  note_work();
  auto cursor = driver_->query(driver_->insert_returning(sql, id_column), params);
  bool ok = cursor != nullptr;
  long rows = 0;
  if (ok) {
    if (cursor->next()) {
      const int64_t id = cursor->get_long(0);
      while (cursor->next()) {
      }
      if (!cursor->failed()) generated_id = id;
    }
    ok = !cursor->failed();
    rows = cursor->rows_read();
  }
  cursor.reset();  // the statement is done before its savepoint goes
  if (ok) SQLNRows = rows;
  return end_statement(ok, guarded);
}

int Transaction::SelectInto(std::string_view sql, const std::vector<Value>& params,
                            std::initializer_list<Value*> into) {
  return select_into(sql, params, into, false);
}

int Transaction::SelectIntoForUpdate(std::string_view sql, const std::vector<Value>& params,
                                     std::initializer_list<Value*> into) {
  return select_into(sql, params, into, true);
}

int Transaction::select_into(std::string_view sql, const std::vector<Value>& params,
                             std::initializer_list<Value*> into, bool lock) {
  bool guarded = false;
  if (!before_statement(sql, params, guarded)) return static_cast<int>(SQLCode);
  if (lock || !statement_only_reads(sql)) note_work();
  std::unique_ptr<DriverCursor> cursor;
  if (!lock) {
    cursor = driver_->query(sql, params);
  } else if (!in_transaction_ || driver_->lock_for_writing()) {
    cursor = driver_->query(driver_->locking_select(sql), params);
  }
  bool ok = cursor != nullptr;
  bool found = false;
  std::vector<Value> values;
  if (ok && cursor->next()) {
    found = true;
    if (cursor->column_count() < static_cast<int>(into.size())) {
      driver_->set_error("the statement has fewer columns than there are targets", -1);
      ok = false;
    } else {
      int col = 0;
      for (Value* target : into) {
        values.push_back(cursor->get(col, target ? target->type() : ValueType::Null));
        ++col;
      }
      if (cursor->next()) {
        driver_->set_error("the statement found more than one row", -1);
        ok = false;
      }
    }
  }
  if (ok && cursor->failed()) ok = false;
  // A locking read finds its rows by their key at once, unless another
  // session holds one: the statement's time limit then ended that wait.
  const bool wait_ran_out = !ok && lock && driver_->time_limit_ended();
  cursor.reset();
  const int code = end_statement(ok, guarded);
  if (code != 0) {
    if (wait_ran_out && driver_->is_open()) held_by_other_ = true;
    return code;
  }
  if (!found) {
    SQLCode = 100;
    return 100;
  }
  size_t i = 0;
  for (Value* target : into) {
    if (target) *target = std::move(values[i]);
    ++i;
  }
  SQLNRows = 1;
  return 0;
}

int Transaction::SelectBlob(std::string_view sql, const std::vector<Value>& params, Value& into) {
  // A blob target: the column comes back as bytes whatever its type.
  Value typed(Blob{});
  const int code = SelectInto(sql, params, {&typed});
  if (code == 0) into = std::move(typed);
  return code;
}

int Transaction::SelectBlob(std::string_view sql, const std::vector<Value>& params, Blob& into) {
  Value v;
  const int code = SelectBlob(sql, params, v);
  if (code == 0) into = v.is_blob() ? v.blob() : Blob{};
  return code;
}

int Transaction::UpdateBlob(std::string_view sql, const Blob& blob,
                            const std::vector<Value>& params) {
  std::vector<Value> all;
  all.reserve(params.size() + 1);
  all.emplace_back(blob);
  all.insert(all.end(), params.begin(), params.end());
  return Execute(sql, all);
}

std::unique_ptr<Cursor> Transaction::Query(std::string_view sql,
                                           const std::vector<Value>& params) {
  bool guarded = false;
  if (!before_statement(sql, params, guarded)) return nullptr;
  if (!statement_only_reads(sql)) note_work();
  auto cursor = driver_->query(sql, params);
  const bool ok = cursor != nullptr;
  if (ok && cursor->running()) {
    // The engine is still at it: the statement ends when it is done.
    running_query_ = cursor.get();
    running_guarded_ = guarded;
    cursor->report_to(this);
    return cursor;
  }
  end_statement(ok, guarded);
  if (!ok) return nullptr;
  cursor->report_to(this);
  return cursor;
}

int Transaction::CreateTable(const TableDef& table) {
  if (!driver_) {
    fail("not connected");
    return -1;
  }
  for (const std::string& statement : driver_->create_table_sql(table)) {
    if (Execute(statement) != 0) return static_cast<int>(SQLCode);
  }
  return 0;
}

namespace {

// A name that can stand in a statement's text as it is.
bool plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

int Transaction::SetNotNull(std::string_view table, std::string_view column, const Value& fill) {
  clear_status();
  if (!driver_) {
    fail("not connected");
    return -1;
  }
  // The names become part of the statements' text.
  const auto plain = plain_name;
  if (!plain(table) || !plain(column)) {
    fail("not a plain table or column name");
    return -1;
  }
  if (WaitBrieflyForOthers() != 0) return static_cast<int>(SQLCode);
  const std::string name(column);
  if (Execute("update " + std::string(table) + " set " + name + " = ? where " + name + " is null", {fill}) != 0)
    return static_cast<int>(SQLCode);
  const std::string alter = driver_->set_not_null_sql(table, column);
  if (!alter.empty() && Execute(alter) != 0) return static_cast<int>(SQLCode);
  return 0;
}

int Transaction::WaitBrieflyForOthers() {
  clear_status();
  if (!driver_) {
    fail("not connected");
    return -1;
  }
  const std::string wait = driver_->brief_lock_wait_sql();
  return wait.empty() ? 0 : Execute(wait);
}

}  // namespace rt
