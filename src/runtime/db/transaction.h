// The transaction object (`sqlca`): the one door to the database.
//
// Scripts and the data-view engine run every statement through here, always
// with bound values: no function of this layer takes user text as part of the
// SQL. Statements use `?` placeholders on every engine. After each call
// SQLCode is 0 (success), 100 (no row) or -1 (error), SQLNRows counts the rows
// touched and SQLErrText keeps the database's message for tests and logs;
// the user never sees it. A text value holding a NUL character is refused
// (-1) on every engine rather than stored cut short.
//
// Automatic commit is off by default: a transaction begins with the first
// statement and lasts until Commit or Rollback. A failed statement leaves the
// transaction usable for the next statement on every engine. Disconnect
// commits what is open, as the runtime's DISCONNECT does.
//
// Every wait on a server has a bound (Bounds): connecting, and each answer
// to a statement, to the next rows of a query, to a commit, a rollback or a
// savepoint. A call whose answer does not come in time fails, and the
// connection counts as lost, as when the server ends it or the network
// drops it. A lost connection takes the open work with it (the listeners
// hear of a rollback), and the transaction makes it again only between
// transactions, never in the middle of a command's work:
//   - a call that finds the connection gone before it starts connects again
//     first, when the open transaction holds nothing that was written or
//     locked (what the command did so far is then not at stake) and the
//     user has had the turn since the last attempt failed (AllowReconnect);
//   - a call that loses the connection on its way fails, and so does every
//     later call until the user has the turn again; the calls that follow a
//     write of the lost transaction fail until Commit or Rollback ends it.
// So a command that lost its connection midway fails whole: its remaining
// statements never run on a new connection, and nothing of it is replayed.
// Every call that failed because of a lost connection is counted
// (LostConnections), so that the host can tell the user why the command
// failed. Connect and Disconnect reset all of this.
//
// A cursor from Query sets SQLCode to 100 and SQLNRows to the rows read when
// its rows end, or -1 when reading fails. An engine may still be running the
// statement while its rows are read (PostgreSQL sends them as it finds
// them); the statement then ends, with its savepoint, when the engine is
// done with it, and any other call first lets it finish. The engines differ in nothing the
// caller sees: the drivers (driver.h) answer every difference.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/values/value.h"

namespace rt {

class Driver;
class DriverCursor;
struct TableDef;

// A SELECT being read row by row. Column accessors read the current row.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual bool next() = 0;  // false at the end, or on an error (SQLCode says which)
  virtual int column_count() const = 0;
  virtual std::string column_name(int col) const = 0;
  virtual bool is_null(int col) const = 0;
  virtual int64_t get_long(int col) const = 0;
  virtual std::string get_text(int col) const = 0;
  // The same text as get_text without a copy where the engine can lend it:
  // valid until the next call on this cursor (next, or another column read).
  // Readers of many rows take this one; the default keeps a copy of its own.
  virtual std::string_view text_view(int col) const {
    text_scratch_ = get_text(col);
    return text_scratch_;
  }
  // A cell in one call, for readers of many rows: false for a null, else
  // true with the value (text as text_view lends it). A driver that learns
  // both from one engine call overrides these.
  virtual bool read_text(int col, std::string_view& out) const {
    if (is_null(col)) return false;
    out = text_view(col);
    return true;
  }
  virtual bool read_long(int col, int64_t& out) const {
    if (is_null(col)) return false;
    out = get_long(col);
    return true;
  }
  virtual bool read_decimal(int col, Decimal& out) const {
    if (is_null(col)) return false;
    out = get_decimal(col);
    return true;
  }
  virtual Decimal get_decimal(int col) const = 0;
  virtual Blob get_blob(int col) const = 0;
  // The column's own type: from its declaration where the engine knows it,
  // else from the current row's value.
  virtual ValueType column_type(int col) const { return ValueType::Text; }
  // The column as a value of the given type; null stays null.
  Value get(int col, ValueType type) const;

 private:
  mutable std::string text_scratch_;
};

// Makes chosen operations fail, for tests of the failure paths.
struct FaultPlan {
  long fail_statement = 0;   // the Nth statement from now fails (1 = the next one)
  bool fail_commit = false;  // the next Commit fails (and rolls back)
  bool fail_probe = false;   // the next connection probe fails
  bool fail_connect = false; // the next Connect fails
  bool drop_connection = false;  // the connection is lost before the next statement
  // What happens elsewhere in the middle of a command (the server ends the
  // session, stops, or stops answering): `interrupt` runs just before the
  // Nth statement or commit from now (1 = the next).
  long interrupt_call = 0;
  std::function<void()> interrupt;
};

// How long one call may wait for a database that runs elsewhere (the
// PostgreSQL server; SQLite keeps its own busy timeout).
struct WaitBounds {
  // Making the connection, from the first packet to the ready session.
  std::chrono::milliseconds connect{10000};
  // Any answer: a statement, the next rows of a query, a commit, a rollback,
  // a savepoint. The server ends a statement that runs longer itself; the
  // connection counts as lost when not even that answer comes.
  std::chrono::milliseconds answer{30000};
};

// Told when the open transaction ends, so that a data view can give its rows
// back the statuses they had before an Update whose work was rolled back.
class TransactionListener {
 public:
  virtual ~TransactionListener() = default;
  virtual void transaction_committed() {}
  virtual void transaction_rolled_back() {}
  // The transaction object is going away; forget it.
  virtual void transaction_destroyed() {}
};

class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Connection settings, set before Connect.
  std::string DBMS = "SQLite";  // "SQLite" or "PostgreSQL"
  std::string Database;          // SQLite: the file; PostgreSQL: a libpq connection string
  WaitBounds Bounds;

  // Connect is asked for a connection until Disconnect, even when it fails:
  // the calls after it connect again (see above).
  int Connect();
  int Disconnect();
  // A live connection, now.
  bool IsConnected() const;
  // Connect was asked and Disconnect not since: calls go to the database,
  // connecting again first where a lost connection allows it.
  bool IsInUse() const { return in_use_; }
  // The calls that failed because the connection was lost or could not be
  // made again, counted since this object was made.
  long LostConnections() const { return lost_calls_; }
  // The commits that stored work (a write or a lock of a command), counted
  // since this object was made: not a commit of reads only, nor a
  // CommitScratch.
  long StoredCommits() const { return stored_commits_; }
  // The user has the turn again (a command has ended, or a window waits for
  // input): the next call may make a lost connection again.
  void AllowReconnect() { may_reconnect_ = true; }
  int Commit();
  // Commit for a transaction whose writes keep none of the user's data, only
  // rows the program keeps for itself (a user's list filter): the same
  // commit, not counted in StoredCommits, since nothing the user would enter
  // again is at stake when the connection goes after it.
  int CommitScratch();
  int Rollback();
  // The user has the turn: a transaction that holds nothing written or
  // locked (it only read) ends, so that an idle program keeps no snapshot
  // nor table lock on the server. One that holds work stays open as it is,
  // for its command to commit or roll back. The status (SQLCode...) of the
  // last call stays; a connection found lost here is not a lost call.
  void EndReadOnlyTransaction();
  bool AutoCommit() const { return autocommit_; }
  void SetAutoCommit(bool on);  // switching it on commits what is open

  long SQLCode = 0;
  long SQLNRows = 0;
  std::string SQLErrText;
  long SQLDBCode = 0;
  // The last call failed because it gave up waiting for a row, a table or
  // the database that another session held (a lock timeout, a busy
  // database, a deadlock broken, a locking read that the statement's time
  // limit ended), not because the database refused it nor the connection
  // was lost.
  bool HeldByOther() const { return held_by_other_; }

  // INSERT, UPDATE, DELETE or DDL. Returns SQLCode.
  int Execute(std::string_view sql, const std::vector<Value>& params = {});
  // INSERT that reads back the generated key column (e.g. "id").
  int ExecuteInsert(std::string_view sql, const std::vector<Value>& params,
                    std::string_view id_column, int64_t& generated_id);
  // Single-row SELECT INTO: 0 and the variables filled; 100 when no row, the
  // variables unchanged; -1 when several rows or an error. Each target keeps
  // its type when it has one (a null target takes the column's own type).
  int SelectInto(std::string_view sql, const std::vector<Value>& params,
                 std::initializer_list<Value*> into);
  // SelectInto for a command that writes on what it reads (a check and the
  // write it allows): the rows read stay as read until Commit or Rollback,
  // whichever other connection writes. Where the engine locks rows, the rows
  // the SELECT reads are locked; where a writer locks the whole database,
  // the open transaction takes the write lock now, so every later read of
  // the command is as safe as this one. A statement that must lock rows
  // reads the rows themselves (no aggregate, no DISTINCT). In automatic
  // commit mode the lock ends with the statement.
  int SelectIntoForUpdate(std::string_view sql, const std::vector<Value>& params,
                          std::initializer_list<Value*> into);
  // SELECTBLOB: one blob column of one row.
  int SelectBlob(std::string_view sql, const std::vector<Value>& params, Blob& into);
  // UPDATEBLOB: `sql` is "update t set col = ? where ..."; the blob binds first.
  int UpdateBlob(std::string_view sql, const Blob& blob, const std::vector<Value>& params);
  // A SELECT read row by row; nullptr (and SQLCode -1) when it cannot run.
  std::unique_ptr<Cursor> Query(std::string_view sql, const std::vector<Value>& params = {});

  // The connection probe the module runs before its saves.
  static constexpr std::string_view kProbeSql = "select count ( 1 ) from config";

  FaultPlan& faults() { return faults_; }
  Driver* driver() { return driver_.get(); }

  // CREATE TABLE IF NOT EXISTS and the table's indexes, in this engine's DDL.
  // Returns SQLCode.
  int CreateTable(const TableDef& table);
  // Gives the column's nulls the value `fill`, then makes the column refuse
  // nulls where the engine can change a column in place (PostgreSQL; SQLite
  // cannot without rebuilding the table, and only the nulls change there).
  // Every step waits only briefly for rows or a table another session
  // holds, and fails instead. `table` and `column` are plain names (letters,
  // digits, "_"); any other text is refused. Returns SQLCode.
  int SetNotNull(std::string_view table, std::string_view column, const Value& fill);
  // Makes the statements after it, until the transaction ends, wait only
  // briefly for rows, a table or the database that another session holds,
  // and fail instead (HeldByOther then says so). Returns SQLCode.
  int WaitBrieflyForOthers();
  // SELECTBLOB into a value: the blob, or null when the column is null.
  int SelectBlob(std::string_view sql, const std::vector<Value>& params, Value& into);

  // Cursors report here when their rows end (SQLCode 100, SQLNRows = rows
  // read) or when reading fails (SQLCode -1).
  void cursor_finished(long rows_read);
  void cursor_failed(const std::string& message, long db_code);
  // The engine is done with the statement of a Query cursor that was still
  // running when Query returned: `ok` false when it failed.
  void cursor_statement_ended(const DriverCursor* cursor, bool ok);

  // Listeners of the end of the open transaction (data views). Rollback and a
  // failed Commit tell them rolled_back, a successful Commit committed.
  void add_rollback_listener(TransactionListener* l) {
    for (auto* x : listeners_) if (x == l) return;
    listeners_.push_back(l);
  }
  void remove_rollback_listener(TransactionListener* l) {
    std::erase(listeners_, l);
  }

 private:
  // Shared bookkeeping of every statement: fault injection, values no engine
  // stores whole, lazy BEGIN, SQLCode/SQLNRows/SQLErrText, and the statement
  // savepoint of engines where a failed statement would spoil the open
  // transaction (`guarded` when one was set). False when the statement must
  // not run; SQLCode then says why.
  bool before_statement(std::string_view sql, const std::vector<Value>& params, bool& guarded);
  // Commit and CommitScratch: `stores_work` says whether a commit that held
  // work counts in StoredCommits.
  int commit(bool stores_work);
  int select_into(std::string_view sql, const std::vector<Value>& params,
                  std::initializer_list<Value*> into, bool lock);
  void clear_status();
  void fail(std::string message);
  // A connection for the next call: the live one, or a new one where a lost
  // connection may be made again (see above). False, with SQLCode -1, when
  // there is none.
  bool ensure_connection();
  // Opens a new connection in place of the one there was (none, or lost).
  bool open_connection();
  // A call failed because the connection is gone: counted, and no other
  // connection is made until the user's next turn.
  void note_lost();
  // The call about to run writes or locks: from here until the transaction
  // ends, a lost connection takes something of the command with it. A
  // SelectInto or Query counts as such unless statement_only_reads() says
  // it only reads (an "update ... returning", a "select ... for update").
  void note_work() {
    if (!autocommit_) holds_work_ = true;
  }
  // Runs the interruption a test planned for this call.
  void run_planned_interrupt();
  // Releases the statement savepoint, or rolls back to it after a failure.
  // Returns SQLCode.
  int end_statement(bool ok, bool guarded);
  void fail_from_driver();
  // After a lost connection or an engine that ended the transaction itself.
  void sync_transaction_state();
  // Lets a Query statement that is still running finish (its rows read
  // ahead for its reader) and ends it, before anything else uses the
  // connection or the status.
  void settle_query();

  std::unique_ptr<Driver> driver_;
  // The Query cursor whose statement the engine is still running, and
  // whether a statement savepoint waits for its end.
  DriverCursor* running_query_ = nullptr;
  bool running_guarded_ = false;
  FaultPlan faults_;
  bool autocommit_ = false;
  bool in_transaction_ = false;
  bool held_by_other_ = false;
  bool in_use_ = false;
  // The open transaction holds a write or a lock of the running command.
  bool holds_work_ = false;
  // Whether a lost connection may be made again before the next call.
  bool may_reconnect_ = true;
  long lost_calls_ = 0;
  long stored_commits_ = 0;
  // A listener may remove itself, or another listener (a view destroying its
  // drop-down children), while it is told: each call walks a copy and tells
  // only those still registered.
  bool is_listening(TransactionListener* l) const {
    return std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end();
  }
  void notify_committed() {
    auto copy = listeners_;
    for (auto* l : copy) if (is_listening(l)) l->transaction_committed();
  }
  void notify_rolled_back() {
    auto copy = listeners_;
    for (auto* l : copy) if (is_listening(l)) l->transaction_rolled_back();
  }
  void notify_destroyed() {
    auto copy = listeners_;
    for (auto* l : copy) {
      if (!is_listening(l)) continue;
      std::erase(listeners_, l);
      l->transaction_destroyed();
    }
    listeners_.clear();
  }
  std::vector<TransactionListener*> listeners_;
};

}  // namespace rt
