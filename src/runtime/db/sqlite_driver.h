// The SQLite driver: the default database, one file in the data folder.
//
// The connection runs in WAL mode with a five-second busy timeout and foreign
// keys off (the module does its own cascades). Prepared statements are kept in
// a cache keyed by their SQL text, so the data-view engine's repeated
// statements cost one bind and one step each.
//
// Decimals never pass through binary floating point: decimal columns have TEXT
// affinity and a collation that compares them as numbers, values are bound as
// their canonical text and read back as text; a trigger per table rounds them
// to their column's scale through fa_decimal(x, p, s), as PostgreSQL's
// numeric(p,s) does. The function gbk_len(x) counts GBK bytes for the length
// checks of char(n) columns.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/db/driver.h"
#include "runtime/db/wait_notice.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rt {

class SqliteDriver final : public Driver {
 public:
  SqliteDriver();
  ~SqliteDriver() override;

  bool open(const std::string& database, const WaitBounds& bounds) override;
  void close() override;
  bool is_open() const override { return db_ != nullptr && !lost_; }
  // The call that may have waited for a lock has returned: its wait is over.
  void wait_ended() const { busy_wait_.reset(); }
  void drop_connection() override;
  bool in_transaction() const override;

  bool failed_statement_aborts_transaction() const override { return false; }

  // A transaction begins for real at its first writing statement, with
  // BEGIN IMMEDIATE: reads outside it each see the newest data and hold no
  // snapshot between commands, so another user's commit can never make this
  // connection's next write fail at once (a stale snapshot cannot be
  // upgraded), and a writer waits for another one up to the busy timeout.
  bool begin() override;
  // A writer locks the whole file: a locking read keeps its text and opens
  // the pending transaction with BEGIN IMMEDIATE now, so that what it reads
  // stays as read until the commit.
  std::string locking_select(std::string_view select_sql) const override {
    return std::string(select_sql);
  }
  bool lock_for_writing() override;
  bool commit() override;
  bool rollback() override;
  bool control(std::string_view sql) override;
  bool execute(std::string_view sql, const std::vector<Value>& params, long& rows) override;
  std::unique_ptr<DriverCursor> query(std::string_view sql,
                                      const std::vector<Value>& params) override;

  // A prepared statement, owned by the cache or, while the cached one is
  // busy in an open cursor, by its single user.
  struct Statement {
    sqlite3_stmt* stmt = nullptr;
    bool cached = false;
    bool in_use = false;
  };
  void release(Statement* st);

  // Registers gbk_len, fa_decimal and the decimal collation on a connection; the
  // benchmark uses it to give its raw connection the same schema functions.
  static bool register_functions(sqlite3* db);
  static constexpr std::string_view kDecimalCollation = "fa_decimal";

 protected:
  std::string column_sql(const ColumnDef& column) const override;
  std::vector<std::string> table_rules_sql(const TableDef& table) const override;

 private:
  Statement* acquire(std::string_view sql);
  // Whether what follows the first statement of a text holds another one.
  bool more_statements(std::string_view rest) const;
  bool bind(sqlite3_stmt* stmt, const std::vector<Value>& params, bool copy);
  void fail_with_db_error();
  void finalize_all();
  // Opens the pending transaction before a statement that writes.
  bool begin_before(sqlite3_stmt* stmt);

  // SQLite's wait for another connection's lock: up to the busy timeout,
  // told to the front end once it lasts (wait_notice.h).
  static int on_busy(void* driver, int tries);

  sqlite3* db_ = nullptr;
  mutable std::optional<WaitNotice> busy_wait_;
  WaitNotice::Clock::time_point busy_since_;
  bool begin_pending_ = false;  // begin() was asked, no statement has written yet
  BySqlText<std::unique_ptr<Statement>> cache_;
};

}  // namespace rt
