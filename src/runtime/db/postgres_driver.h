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
// order, unless it names its NULLS place itself. The rewritten statement is
// prepared on the server and kept by SQL text.
//
// Text columns compare byte by byte (COLLATE "C"), as SQLite's do, whatever
// the server's locale. Values travel as text (decimals in their exact
// notation into numeric(p,s) columns), blobs as binary parameters; results
// come back as text, numerics in their shortest spelling, bytea decoded from
// its hex form. A failed statement aborts a PostgreSQL transaction, so this
// driver asks the transaction object for a savepoint around each statement.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/db/driver.h"

typedef struct pg_conn PGconn;

namespace rt {

class PostgresDriver final : public Driver {
 public:
  PostgresDriver();
  ~PostgresDriver() override;

  bool open(const std::string& conninfo) override;
  void close() override;
  bool is_open() const override;
  void drop_connection() override;
  bool in_transaction() const override;

  bool failed_statement_aborts_transaction() const override { return true; }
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

 private:
  struct Result;
  std::unique_ptr<Result> run(std::string_view sql, const std::vector<Value>& params);
  void note_failure(const Result* result);

  PGconn* conn_ = nullptr;
  long next_statement_ = 0;
  BySqlText<std::string> prepared_;  // SQL -> name
};

}  // namespace rt
