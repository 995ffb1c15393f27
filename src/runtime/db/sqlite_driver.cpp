// The SQLite driver: statement cache, binding, cursors, DDL type names, and
// the two functions (gbk_len, decimal collation) that the schema relies on.
#include "runtime/db/sqlite_driver.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <optional>

#include "runtime/values/gbk.h"

namespace rt {

namespace {

bool contains_word(std::string_view declared, std::string_view part) {
  if (declared.size() < part.size()) return false;
  for (size_t i = 0; i + part.size() <= declared.size(); ++i) {
    size_t k = 0;
    while (k < part.size() &&
           std::toupper(static_cast<unsigned char>(declared[i + k])) == part[k]) {
      ++k;
    }
    if (k == part.size()) return true;
  }
  return false;
}

// Our decimal columns are declared DECIMAL_TEXT(p,s): TEXT affinity, so a
// value keeps every digit, and a name that tells the reader it is a number.
ValueType type_from_declaration(const char* declared) {
  if (declared == nullptr) return ValueType::Null;
  const std::string_view d(declared);
  if (contains_word(d, "DECIMAL") || contains_word(d, "NUMERIC")) return ValueType::Decimal;
  if (contains_word(d, "INT")) return ValueType::Long;
  if (contains_word(d, "BLOB")) return ValueType::Blob;
  if (contains_word(d, "CHAR") || contains_word(d, "TEXT") || contains_word(d, "CLOB")) {
    return ValueType::Text;
  }
  return ValueType::Null;
}

void gbk_len_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int bytes = sqlite3_value_bytes(argv[0]);
  sqlite3_result_int64(ctx, gbk_length(std::string_view(text ? text : "", bytes)));
}

// fa_decimal(x, precision, scale): the value as a PostgreSQL numeric(p,s)
// column keeps it, rounded half away from zero to `scale` places (in its
// shortest spelling, as decimals are bound); an error, which ends the
// statement, for what is no number or has more whole digits than the column.
void decimal_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::optional<Decimal> d;
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER:
      d = Decimal(static_cast<long long>(sqlite3_value_int64(argv[0])));
      break;
    case SQLITE_FLOAT:
      d = Decimal::from_double(sqlite3_value_double(argv[0]), 15);
      break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
      const auto n = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
      d = Decimal::parse(std::string_view(p ? p : "", n));
      break;
    }
    default:
      break;  // a blob is no number
  }
  if (!d) {
    sqlite3_result_error(ctx, "invalid input syntax for type numeric", -1);
    return;
  }
  const int precision = sqlite3_value_int(argv[1]);
  const int scale = sqlite3_value_int(argv[2]);
  try {
    const Decimal r = d->round(scale).normalized();
    std::string whole = r.truncate(0).normalized().to_string();
    if (!whole.empty() && whole[0] == '-') whole.erase(0, 1);
    const int whole_digits = whole == "0" ? 0 : static_cast<int>(whole.size());
    if (whole_digits > precision - scale) {
      sqlite3_result_error(ctx, "numeric field overflow", -1);
      return;
    }
    const std::string text = r.to_string();
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } catch (const DecimalOverflow&) {
    sqlite3_result_error(ctx, "numeric field overflow", -1);
  }
}

// Numbers compare by value ("10" after "9.5"); anything that is not a number
// sorts after the numbers, byte by byte, so the order stays total.
int decimal_collation(void*, int n1, const void* p1, int n2, const void* p2) {
  const std::string_view a(static_cast<const char*>(p1), n1);
  const std::string_view b(static_cast<const char*>(p2), n2);
  const auto da = Decimal::parse(a);
  const auto db = Decimal::parse(b);
  if (da && db) {
    const auto c = *da <=> *db;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (da) return -1;
  if (db) return 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class SqliteCursor final : public DriverCursor {
 public:
  SqliteCursor(SqliteDriver* driver, SqliteDriver::Statement* st)
      : DriverCursor(driver), owner_driver_(driver), st_(st), stmt_(st->stmt) {}
  ~SqliteCursor() override { release(); }

  bool next() override {
    if (stmt_ == nullptr || done_) return false;
    const int rc = sqlite3_step(stmt_);
    owner_driver_->wait_ended();
    if (rc == SQLITE_ROW) {
      ++rows_read_;
      return true;
    }
    done_ = true;
    if (rc == SQLITE_DONE) {
      finished();
    } else {
      sqlite3* db = sqlite3_db_handle(stmt_);
      failed_with(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
    }
    return false;
  }
  int column_count() const override { return sqlite3_column_count(stmt_); }
  std::string column_name(int col) const override {
    const char* n = sqlite3_column_name(stmt_, col);
    return n ? n : "";
  }
  bool is_null(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int64_t get_long(int col) const override {
    int64_t v = 0;  // a null reads as 0
    read_long(col, v);
    return v;
  }
  std::string get_text(int col) const override { return std::string(text_view(col)); }
  std::string_view text_view(int col) const override {
    // Text before bytes: the text call may convert the value, and the byte
    // count must be the converted one.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (p == nullptr) return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
  }
  bool read_text(int col, std::string_view& out) const override {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (p == nullptr) {
      if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return false;
      out = {};
      return true;
    }
    out = std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
    return true;
  }
  bool read_long(int col, int64_t& out) const override {
    switch (sqlite3_column_type(stmt_, col)) {
      case SQLITE_NULL: return false;
      // "12.50" in a decimal column: the whole part, as Long() of the text would give.
      case SQLITE_TEXT: out = get_decimal(col).to_long(); return true;
      default: out = sqlite3_column_int64(stmt_, col); return true;
    }
  }
  Decimal get_decimal(int col) const override {
    Decimal d;  // a null reads as 0
    read_decimal(col, d);
    return d;
  }
  bool read_decimal(int col, Decimal& out) const override {
    switch (sqlite3_column_type(stmt_, col)) {
      case SQLITE_NULL:
        return false;
      case SQLITE_INTEGER:
        out = Decimal(static_cast<long long>(sqlite3_column_int64(stmt_, col)));
        return true;
      case SQLITE_FLOAT:
        // Only from an expression (an average, a sum): decimal columns hold text.
        out = Decimal::from_double(sqlite3_column_double(stmt_, col), 15).value_or(Decimal());
        return true;
      default:
        out = Decimal::parse(text_view(col)).value_or(Decimal());
        return true;
    }
  }
  Blob get_blob(int col) const override {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
    const auto n = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
    return p ? Blob(p, p + n) : Blob();
  }
  ValueType column_type(int col) const override {
    const ValueType declared = type_from_declaration(sqlite3_column_decltype(stmt_, col));
    if (declared != ValueType::Null) return declared;
    switch (sqlite3_column_type(stmt_, col)) {
      case SQLITE_INTEGER: return ValueType::Long;
      case SQLITE_FLOAT: return ValueType::Decimal;
      case SQLITE_BLOB: return ValueType::Blob;
      default: return ValueType::Text;
    }
  }

  void detach() override {
    release();
    DriverCursor::detach();
  }

 private:
  void release() {
    if (st_ != nullptr) owner_driver_->release(st_);
    st_ = nullptr;
    stmt_ = nullptr;
  }

  SqliteDriver* owner_driver_;
  SqliteDriver::Statement* st_;
  sqlite3_stmt* stmt_;
  bool done_ = false;
};

}  // namespace

SqliteDriver::SqliteDriver() = default;

SqliteDriver::~SqliteDriver() { close(); }

bool SqliteDriver::register_functions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(db, "gbk_len", 1, flags, nullptr, gbk_len_function, nullptr,
                                 nullptr, nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(db, "fa_decimal", 3, flags, nullptr, decimal_function, nullptr,
                                 nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  return sqlite3_create_collation_v2(db, std::string(kDecimalCollation).c_str(), SQLITE_UTF8,
                                     nullptr, decimal_collation, nullptr) == SQLITE_OK;
}

int SqliteDriver::on_busy(void* driver, int tries) {
  constexpr std::chrono::milliseconds kBusyTimeout{5000};
  constexpr int kRetryMs = 10;
  auto& self = *static_cast<SqliteDriver*>(driver);
  if (tries == 0 || !self.busy_wait_) {
    self.busy_wait_.emplace();
    self.busy_since_ = WaitNotice::Clock::now();
  }
  self.busy_wait_->still_waiting();
  if (WaitNotice::Clock::now() - self.busy_since_ >= kBusyTimeout) {
    self.wait_ended();
    return 0;  // SQLITE_BUSY for the call
  }
  sqlite3_sleep(kRetryMs);
  return 1;
}

// A local file: no server to wait for, and writers wait for each other up to
// the busy timeout, whatever the bounds.
bool SqliteDriver::open(const std::string& database, const WaitBounds&) {
  close();
  lost_ = false;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(database.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    set_error(db ? sqlite3_errmsg(db) : "cannot open the database file", rc);
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_handler(db, &SqliteDriver::on_busy, this);
  char* message = nullptr;
  const int prc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=OFF;", nullptr,
                               nullptr, &message);
  wait_ended();  // another connection's lock may have held up the switch to WAL
  if (prc != SQLITE_OK || !register_functions(db)) {
    set_error(message ? message : sqlite3_errmsg(db), prc);
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  return true;
}

void SqliteDriver::finalize_all() {
  detach_cursors();
  for (auto& [sql, st] : cache_) sqlite3_finalize(st->stmt);
  cache_.clear();
}

void SqliteDriver::close() {
  begin_pending_ = false;
  if (db_ == nullptr) return;
  finalize_all();
  // Whatever is still open rolls back, as on any closed connection.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteDriver::drop_connection() {
  close();
  lost_ = true;
}

bool SqliteDriver::in_transaction() const {
  return db_ != nullptr && (begin_pending_ || sqlite3_get_autocommit(db_) == 0);
}

bool SqliteDriver::begin() {
  if (!ready()) return false;
  begin_pending_ = true;
  return true;
}

bool SqliteDriver::begin_before(sqlite3_stmt* stmt) {
  if (sqlite3_stmt_readonly(stmt)) return true;
  return lock_for_writing();
}

bool SqliteDriver::lock_for_writing() {
  if (!ready()) return false;
  if (!begin_pending_ || sqlite3_get_autocommit(db_) == 0) return true;
  if (!control("BEGIN IMMEDIATE")) return false;
  begin_pending_ = false;
  return true;
}

bool SqliteDriver::commit() {
  begin_pending_ = false;
  return sqlite3_get_autocommit(db_) != 0 || control("COMMIT");
}

bool SqliteDriver::rollback() {
  begin_pending_ = false;
  return sqlite3_get_autocommit(db_) != 0 || control("ROLLBACK");
}

namespace {

// Another connection holds the database (or a table of it) past the busy
// timeout.
bool busy_code(int code) {
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

}  // namespace

void SqliteDriver::fail_with_db_error() {
  const int code = sqlite3_extended_errcode(db_);
  set_error(sqlite3_errmsg(db_), code, busy_code(code));
}

bool SqliteDriver::control(std::string_view sql) {
  if (!ready()) return false;
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  wait_ended();
  if (rc != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(db_);
    set_error(message ? message : sqlite3_errmsg(db_), code, busy_code(code));
    sqlite3_free(message);
    return false;
  }
  return true;
}

bool SqliteDriver::more_statements(std::string_view rest) const {
  bool blank = true;
  for (char ch : rest) blank = blank && (std::isspace(static_cast<unsigned char>(ch)) || ch == ';');
  if (blank) return false;
  sqlite3_stmt* next = nullptr;
  const int rc =
      sqlite3_prepare_v2(db_, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
  wait_ended();
  sqlite3_finalize(next);
  return rc != SQLITE_OK || next != nullptr;  // only comments are left when neither
}

SqliteDriver::Statement* SqliteDriver::acquire(std::string_view sql) {
  if (!ready()) return nullptr;
  auto it = cache_.find(sql);
  if (it != cache_.end() && !it->second->in_use) {
    it->second->in_use = true;
    return it->second.get();
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int prepared =
      sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  wait_ended();  // reading the schema may have waited
  if (prepared != SQLITE_OK) {
    fail_with_db_error();
    sqlite3_finalize(stmt);
    return nullptr;
  }
  if (stmt == nullptr) {
    set_error("the statement is empty", -1);
    return nullptr;
  }
  if (more_statements(sql.substr(static_cast<size_t>(tail - sql.data())))) {
    // SQLite would run the first one alone and drop the rest unseen;
    // PostgreSQL refuses such a text, and so does this driver.
    sqlite3_finalize(stmt);
    set_error("the text holds more than one statement", -1);
    return nullptr;
  }
  auto st = std::make_unique<Statement>();
  st->stmt = stmt;
  st->in_use = true;
  if (it != cache_.end()) return st.release();  // the cached one is busy: a private copy
  if (cache_.size() >= kStatementCacheLimit) {
    for (auto i = cache_.begin(); i != cache_.end();) {
      if (i->second->in_use) {
        ++i;
      } else {
        sqlite3_finalize(i->second->stmt);
        i = cache_.erase(i);
      }
    }
  }
  st->cached = true;
  Statement* raw = st.get();
  cache_.emplace(std::string(sql), std::move(st));
  return raw;
}

void SqliteDriver::release(Statement* st) {
  sqlite3_reset(st->stmt);
  sqlite3_clear_bindings(st->stmt);
  if (st->cached) {
    st->in_use = false;
  } else {
    sqlite3_finalize(st->stmt);
    delete st;
  }
}

bool SqliteDriver::bind(sqlite3_stmt* stmt, const std::vector<Value>& params, bool copy) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(params.size())) {
    set_error("the statement takes " + std::to_string(expected) + " values, " +
                  std::to_string(params.size()) + " given",
              -1);
    return false;
  }
  const auto keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  for (int i = 0; i < expected; ++i) {
    const Value& v = params[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    switch (v.type()) {
      case ValueType::Null:
        rc = sqlite3_bind_null(stmt, i + 1);
        break;
      case ValueType::Text:
        rc = sqlite3_bind_text64(stmt, i + 1, v.text().data(), v.text().size(), keep, SQLITE_UTF8);
        break;
      case ValueType::Long:
        rc = sqlite3_bind_int64(stmt, i + 1, v.long_value());
        break;
      case ValueType::Decimal: {
        // Canonical text: one spelling per value, so even a plain text
        // comparison finds it.
        const std::string s = v.decimal().normalized().to_string();
        rc = sqlite3_bind_text64(stmt, i + 1, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      case ValueType::Blob:
        if (v.blob().empty()) {
          rc = sqlite3_bind_zeroblob(stmt, i + 1, 0);
        } else {
          rc = sqlite3_bind_blob64(stmt, i + 1, v.blob().data(), v.blob().size(), keep);
        }
        break;
    }
    if (rc != SQLITE_OK) {
      fail_with_db_error();
      return false;
    }
  }
  return true;
}

bool SqliteDriver::execute(std::string_view sql, const std::vector<Value>& params, long& rows) {
  rows = 0;
  Statement* st = acquire(sql);
  if (st == nullptr) return false;
  if (!begin_before(st->stmt) || !bind(st->stmt, params, false)) {
    release(st);
    return false;
  }
  const sqlite3_int64 before = sqlite3_total_changes64(db_);
  int rc;
  long rows_out = 0;
  while ((rc = sqlite3_step(st->stmt)) == SQLITE_ROW) ++rows_out;
  wait_ended();
  const bool ok = rc == SQLITE_DONE;
  if (ok) {
    // The rows the statement itself wrote, not those of the triggers that
    // keep the decimal columns; a statement that writes nothing (DDL) leaves
    // sqlite3_changes at the last writer's count, hence the total first. A
    // SELECT counts the rows it answered, as on PostgreSQL.
    if (sqlite3_total_changes64(db_) != before) {
      rows = static_cast<long>(sqlite3_changes64(db_));
    } else if (sqlite3_stmt_readonly(st->stmt)) {
      rows = rows_out;
    }
  } else {
    fail_with_db_error();
  }
  release(st);
  return ok;
}

std::unique_ptr<DriverCursor> SqliteDriver::query(std::string_view sql,
                                                  const std::vector<Value>& params) {
  Statement* st = acquire(sql);
  if (st == nullptr) return nullptr;
  if (!begin_before(st->stmt) || !bind(st->stmt, params, true)) {
    release(st);
    return nullptr;
  }
  return std::make_unique<SqliteCursor>(this, st);
}

std::vector<std::string> SqliteDriver::table_rules_sql(const TableDef& table) const {
  // Decimal columns hold text, which keeps whatever it is given; these
  // triggers store each value as PostgreSQL's numeric(p,s) would (rounded to
  // the scale, too large refused), so both engines keep the same amounts.
  std::vector<const ColumnDef*> decimals;
  for (const ColumnDef& c : table.columns) {
    if (c.kind == ColumnKind::Decimal) decimals.push_back(&c);
  }
  if (decimals.empty()) return {};
  auto rounded = [](const ColumnDef& c, const std::string& value) {
    return "fa_decimal(" + value + ", " + std::to_string(c.size) + ", " + std::to_string(c.scale) +
           ")";
  };
  std::string when, set, columns;
  for (const ColumnDef* c : decimals) {
    if (!when.empty()) {
      when += " OR ";
      set += ", ";
      columns += ", ";
    }
    when += rounded(*c, "NEW." + c->name) + " IS NOT NEW." + c->name + " COLLATE BINARY";
    set += c->name + " = " + rounded(*c, c->name);
    columns += c->name;
  }
  const std::string body = "WHEN " + when + " BEGIN UPDATE " + table.name + " SET " + set +
                           " WHERE rowid = NEW.rowid; END";
  return {
      "CREATE TRIGGER IF NOT EXISTS " + table.name + "_decimals_insert AFTER INSERT ON " +
          table.name + " " + body,
      "CREATE TRIGGER IF NOT EXISTS " + table.name + "_decimals_update AFTER UPDATE OF " +
          columns + " ON " + table.name + " " + body,
  };
}

std::string SqliteDriver::column_sql(const ColumnDef& c) const {
  std::string s = c.name + " ";
  switch (c.kind) {
    case ColumnKind::Id:
      return s + "INTEGER PRIMARY KEY AUTOINCREMENT";
    case ColumnKind::Char:
      s += "VARCHAR(" + std::to_string(c.size) + ")";
      break;
    case ColumnKind::Long:
      s += "INTEGER";
      break;
    case ColumnKind::Decimal:
      s += "DECIMAL_TEXT(" + std::to_string(c.size) + "," + std::to_string(c.scale) +
           ") COLLATE " + std::string(kDecimalCollation);
      break;
    case ColumnKind::Blob:
      s += "BLOB";
      break;
  }
  if (!c.nullable) s += " NOT NULL";
  if (c.default_value) s += " DEFAULT " + literal(*c.default_value);
  if (c.kind == ColumnKind::Char) {
    s += " CHECK (gbk_len(" + c.name + ") <= " + std::to_string(c.size) + ")";
  }
  return s;
}

}  // namespace rt
