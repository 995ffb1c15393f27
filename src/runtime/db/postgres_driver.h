// The PostgreSQL driver, through libpq.
//
// Statements arrive in the runtime's dialect and are rewritten once per SQL
// text, token by token as the runtime's SQL scanner reads them (this
// server's lexical rules), so nothing inside quoted text (also E'...' and
// $tag$...$tag$), quoted names or comments (nested too) is touched: `?` becomes $1, $2, ...; LIKE becomes ILIKE with
// COLLATE "C" ESCAPE '' after its whole pattern expression (SQLite's LIKE
// ignores ASCII letter case only, also between two parameters, and has no
// escape character); and every ORDER BY item, in
// subqueries, aggregates and window definitions alike, gets NULLS FIRST when
// it sorts ascending and NULLS LAST when descending, which is SQLite's own
// order, unless it names its NULLS place itself or names a column that
// cannot hold a null (the catalog says so, for the outermost ORDER BY: the
// clause would keep the server from reading that column's index in order).
// The rewritten statement is prepared on the server and kept by SQL text.
// An index on a column that may hold nulls keeps them first, in the order
// the rewritten ORDER BY asks.
//
// Text columns compare byte by byte (COLLATE "C"), as SQLite's do, whatever
// the server's locale. Values travel as text (decimals in their exact
// notation into numeric(p,s) columns), blobs as binary parameters; results
// come back as text, numerics in their shortest spelling, bytea decoded from
// its hex form. A query's rows come one by one as the server sends them
// (single-row mode), so a long result is never held whole; while they come
// the connection carries nothing else, and any other statement first reads
// the rest ahead (see PostgresCursor). A failed statement aborts a PostgreSQL
// transaction, so this driver asks the transaction object for a savepoint
// around each statement.
//
// No call waits without a bound: libpq runs without blocking and every wait
// is one on the socket with a deadline (postgres_wait.h): connecting within
// the connect bound, any answer (a statement, the next rows, a commit, a
// savepoint) within the answer bound and a second more, so that a server
// that still works answers first with its own statement_timeout, which is
// the answer bound where the server and the connection string set none.
// When a deadline passes, the driver gives the connection up: it is lost,
// its socket is shut so that the server, once it answers again, finds it
// closed and rolls back what it ran for us.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/driver.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace rt {

class PostgresCursor;

class PostgresDriver final : public Driver {
 public:
  // A column that an item of the outermost ORDER BY names plainly: "sort"
  // (table empty) or "product_fixed.sort".
  struct OrderColumn {
    std::string table;
    std::string name;
  };

  PostgresDriver();
  ~PostgresDriver() override;

  bool open(const std::string& conninfo, const WaitBounds& bounds) override;
  void close() override;
  bool is_open() const override;
  bool check_connection() override;
  void drop_connection() override;
  bool in_transaction() const override;

  bool failed_statement_aborts_transaction() const override { return true; }
  std::string brief_lock_wait_sql() const override;
  std::string set_not_null_sql(std::string_view table, std::string_view column) const override;
  // The rewriting described above, from the runtime's dialect to this server's.
  static std::string translate_sql(std::string_view sql);

  bool control(std::string_view sql) override;
  bool commit() override;
  bool execute(std::string_view sql, const std::vector<Value>& params, long& rows) override;
  std::unique_ptr<DriverCursor> query(std::string_view sql,
                                      const std::vector<Value>& params) override;

  // The server process id of this connection (tests end it from outside).
  int backend_pid() const;

 protected:
  std::string column_sql(const ColumnDef& column) const override;
  std::string index_column_sql(const ColumnDef& column) const override;

 private:
  friend class PostgresCursor;
  struct Result;
  struct Bound;
  // The rewriting; the plain columns of the outermost ORDER BY whose place
  // in `bare` is true keep no NULLS clause, and `columns` (when given)
  // receives every such column in order.
  static std::string translate(std::string_view sql, const std::vector<bool>& bare,
                               std::vector<OrderColumn>* columns);
  // The name of the prepared statement for `sql`, preparing it the first
  // time; nullptr when the server refuses it.
  const std::string* statement_name(std::string_view sql);
  bool prepare(const std::string& name, std::string_view sql);
  // For each column, whether the prepared statement's result column of that
  // name is a table column that refuses nulls.
  std::vector<bool> not_null_columns(const std::string& name, const std::vector<OrderColumn>& columns);
  std::unique_ptr<Result> run(std::string_view sql, const std::vector<Value>& params);
  void note_failure(const PGresult* result);

  // Waiting for the server, each wait within its deadline.
  using Clock = std::chrono::steady_clock;
  Clock::time_point answer_deadline() const { return Clock::now() + answer_wait_; }
  // The next result of the command under way; nullptr when the command has
  // ended, or when the connection was lost on the way (lost_ then says so,
  // and error_text() why).
  PGresult* next_result(Clock::time_point deadline);
  // The outcome of the command just sent (`sent` as PQsend* answered): its
  // last result, or its first failure; nullptr when it could not be sent or
  // the connection was lost on the way.
  PGresult* command_result(int sent, Clock::time_point deadline);
  PGresult* exec(const std::string& sql, Clock::time_point deadline);
  PGresult* exec(const std::string& sql) { return exec(sql, answer_deadline()); }
  // Reads and drops what is left of the command under way.
  void discard_results();
  // Gives the connection up: the server did not answer in time, or libpq
  // found it broken.
  void give_up(std::string why);
  // Reads ahead the rest of the rows still coming, so that the connection
  // can carry another statement.
  void settle_running();

  PGconn* conn_ = nullptr;
  std::chrono::milliseconds answer_wait_{0};
  long next_statement_ = 0;
  BySqlText<std::string> prepared_;  // SQL -> name
  PostgresCursor* running_ = nullptr;  // the cursor whose rows are still coming
};

}  // namespace rt
