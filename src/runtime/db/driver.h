// The SQL drivers behind the transaction object.
//
// One small class per SQL engine answers every question on which the engines
// differ: how placeholders are written, whether a failed statement spoils the
// open transaction (and so needs a savepoint around it), how a generated key is
// read back, how blobs and decimals travel, which type names and length checks
// the DDL uses, how NULLs sort and how LIKE treats letter case. The transaction
// object asks these questions and never tests which engine it talks to.
//
// A driver only runs what it is given: it keeps no transaction rules of its own
// (BEGIN, COMMIT and the savepoints come from the transaction object), shows
// nothing to the user, and takes values only as bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"
#include "runtime/values/value.h"

namespace rt {

class Driver;

// A cursor that a driver hands out. It belongs to the driver's connection:
// when the connection closes, the driver detaches it, and from then on it
// yields no more rows.
class DriverCursor : public Cursor {
 public:
  explicit DriverCursor(Driver* driver);
  ~DriverCursor() override;

  // The transaction that hears about the end of the rows (SQLCode 100) and
  // about a failure while reading (-1); none for the driver's own statements.
  void report_to(Transaction* owner) { owner_ = owner; }
  // True after a read failed; the driver's error_text() says why.
  bool failed() const { return failed_; }
  long rows_read() const { return rows_read_; }

  // The connection is going away: release what belongs to it.
  virtual void detach();

  // Whether the engine is still running the statement while its rows are
  // read (a server that sends rows as it finds them). Its work ends when the
  // last row has come, when the reader stops early, or when settle() has
  // read the rest ahead; the owner hears of it (statement_ended).
  virtual bool running() const { return false; }
  // Reads the rest of the rows ahead so that the connection can run another
  // statement; the reader still meets every row, and a failure where it
  // happened.
  virtual void settle() {}

 protected:
  void finished();
  void failed_with(std::string message, long code);
  // The engine is done with a running statement: `ok` false when it failed.
  void statement_ended(bool ok);

  Driver* driver_;
  Transaction* owner_ = nullptr;
  long rows_read_ = 0;
  bool failed_ = false;
};

class Driver {
 public:
  Driver() = default;
  virtual ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // ------------------------------------------------------------ connection
  // Every wait of an engine that runs elsewhere keeps to `bounds`: one that
  // passes its bound gives the connection up as lost.
  virtual bool open(const std::string& database, const WaitBounds& bounds) = 0;
  virtual void close() = 0;
  // False once closed or once the connection was found lost.
  virtual bool is_open() const = 0;
  // Finds out, without waiting, whether the engine ended the connection
  // while it was idle (the server ended the session or went away). False
  // when the connection is lost.
  virtual bool check_connection() { return is_open(); }
  // Tests: lose the connection the way a network failure would.
  virtual void drop_connection() = 0;
  // Whether the engine itself holds a transaction open right now.
  virtual bool in_transaction() const = 0;

  // ------------------------------------------------------------ dialect
  // True when a failed statement spoils the whole open transaction, so the
  // transaction object runs each statement under a savepoint.
  virtual bool failed_statement_aborts_transaction() const = 0;
  // An INSERT that also answers the generated key as its one result column.
  virtual std::string insert_returning(std::string_view insert_sql,
                                       std::string_view id_column) const;
  // DDL of one table: CREATE TABLE IF NOT EXISTS, then its indexes, then
  // whatever else the engine needs to keep the columns' rules.
  std::vector<std::string> create_table_sql(const TableDef& table) const;

  // The statement that makes the statements after it in the transaction
  // wait only briefly for rows or a table another session holds; "" where
  // the engine's own wait (SQLite's busy timeout) is already short.
  virtual std::string brief_lock_wait_sql() const { return {}; }
  // The statement that makes an existing column refuse nulls; "" where the
  // engine cannot change a column in place.
  virtual std::string set_not_null_sql(std::string_view table, std::string_view column) const { return {}; }

  // A command that writes what it has read locks what it read, so that no
  // other connection changes it between the check and the write. An engine
  // that locks rows answers the SELECT that keeps the rows it reads locked
  // until the transaction ends (" FOR UPDATE"); one where a writer locks the
  // whole database keeps the SELECT as it is and takes the write lock at once
  // (lock_for_writing) instead of at the transaction's first write.
  virtual std::string locking_select(std::string_view select_sql) const;
  // Called before a locking SELECT inside an open transaction. False when
  // the lock cannot be had (error_text() says why).
  virtual bool lock_for_writing() { return true; }

  static constexpr std::string_view kSavepoint = "SAVEPOINT fa_statement";
  static constexpr std::string_view kReleaseSavepoint = "RELEASE SAVEPOINT fa_statement";
  static constexpr std::string_view kRollbackToSavepoint = "ROLLBACK TO SAVEPOINT fa_statement";

  // ------------------------------------------------------------ statements
  // Transaction control and savepoints: no parameters, not cached.
  virtual bool control(std::string_view sql) = 0;
  virtual bool begin() { return control("BEGIN"); }
  virtual bool commit() { return control("COMMIT"); }
  virtual bool rollback() { return control("ROLLBACK"); }
  // A statement without a result; `rows` is the number of rows it touched.
  virtual bool execute(std::string_view sql, const std::vector<Value>& params, long& rows) = 0;
  // A statement with a result. nullptr when it cannot run (error_text() says why).
  virtual std::unique_ptr<DriverCursor> query(std::string_view sql,
                                              const std::vector<Value>& params) = 0;

  const std::string& error_text() const { return error_text_; }
  long error_code() const { return error_code_; }
  // The last failure was a wait given up on: another session held a row, a
  // table or the database longer than the engine waits.
  bool held_by_other() const { return held_by_other_; }
  // The last failure was a statement that the server's own time limit ended,
  // the connection kept: a long statement, or a long wait for a lock.
  bool time_limit_ended() const { return time_limit_ended_; }
  void set_error(std::string text, long code, bool held_by_other = false, bool time_limit_ended = false) {
    error_text_ = std::move(text);
    error_code_ = code;
    held_by_other_ = held_by_other;
    time_limit_ended_ = time_limit_ended;
  }

  // Cursor bookkeeping, used by DriverCursor.
  void attach(DriverCursor* c) { cursors_.insert(c); }
  void forget(DriverCursor* c) { cursors_.erase(c); }

 protected:
  // The pieces of DDL that differ.
  virtual std::string column_sql(const ColumnDef& column) const = 0;
  // A column of an index, with the order its values keep.
  virtual std::string index_column_sql(const ColumnDef& column) const { return column.name; }
  // Statements after the table and its indexes (IF NOT EXISTS, like them).
  virtual std::vector<std::string> table_rules_sql(const TableDef& table) const { return {}; }
  virtual std::string literal(const Value& v) const;
  // Detaches every live cursor; called before the connection goes.
  void detach_cursors();
  // True when the connection can run a statement; else false, with the
  // error saying whether it was lost or never open.
  bool ready();

  // Prepared statements are kept by their SQL text, looked up without a copy.
  struct SqlTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using BySqlText = std::unordered_map<std::string, T, SqlTextHash, std::equal_to<>>;
  static constexpr size_t kStatementCacheLimit = 200;

  // Set when the connection was found lost; open() clears it.
  bool lost_ = false;

 private:
  std::string error_text_;
  long error_code_ = 0;
  bool held_by_other_ = false;
  bool time_limit_ended_ = false;
  std::unordered_set<DriverCursor*> cursors_;
};

// The driver for a DBMS name ("SQLite", "PostgreSQL"; case ignored), or
// nullptr for a name no driver answers to.
std::unique_ptr<Driver> make_driver(std::string_view dbms);

}  // namespace rt
