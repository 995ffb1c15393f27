// The PostgreSQL driver: the dialect rewriting, prepared statements kept by
// SQL text, text and binary parameters, and cursors over whole results.
#include "runtime/db/postgres_driver.h"

#include <libpq-fe.h>
#include <sys/socket.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/db/sql_scanner.h"
#include "runtime/values/text_util.h"

namespace rt {

// ------------------------------------------------------------------ rewriting
//
// The statement is read as the runtime's SQL scanner cuts it, so that nothing
// inside quoted text, a quoted name, a dollar-quoted body or a comment is ever
// taken for a placeholder or a keyword. The rewriting then works on tokens
// only and copies everything else byte for byte.

namespace {

bool is_word(const SqlToken& t, std::string_view w) {
  return t.kind == SqlTokenKind::Word && dw::iequals(t.text, w);
}

bool is_any_word(const SqlToken& t, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (is_word(t, w)) return true;
  }
  return false;
}

size_t next_significant(const std::vector<SqlToken>& toks, size_t i) {
  while (i < toks.size() && toks[i].is_space()) ++i;
  return i;
}

size_t previous_significant(const std::vector<SqlToken>& toks, size_t i) {
  while (i > 0) {
    --i;
    if (!toks[i].is_space()) return i;
  }
  return toks.size();
}

// Words that end an ORDER BY list at its own level of parentheses. The
// window-frame words end it only after a whole item ("order by a rows
// between ..."), since they may also name a column.
bool ends_order_by(const SqlToken& t, bool item_started) {
  if (is_any_word(t, {"limit", "offset", "fetch", "for", "union", "except", "intersect",
                      "returning", "window"})) {
    return true;
  }
  return item_started && is_any_word(t, {"rows", "range", "groups"});
}

// Words that end the pattern of a LIKE: everything that binds more loosely
// than LIKE itself, and the clauses that may follow a condition.
bool ends_pattern(const SqlToken& t) {
  return is_any_word(t, {"and",    "or",        "not",    "is",     "isnull",  "notnull",
                         "escape", "then",      "else",   "when",   "end",     "between",
                         "in",     "like",      "ilike",  "similar", "from",   "where",
                         "group",  "having",    "order",  "limit",  "offset",  "fetch",
                         "for",    "union",     "except", "intersect", "as",   "asc",
                         "desc",   "nulls",     "window", "returning", "on",   "join",
                         "inner",  "left",      "right",  "full",   "cross",   "natural",
                         "using",  "into",      "values", "set",    "select"});
}

// The last token of the pattern of the LIKE at `like`, when it needs an
// explicit ESCAPE '' (SQLite's LIKE has no escape character, so a backslash
// must match itself here too); toks.size() when it has its own ESCAPE or is
// the ANY/ALL form, which takes none. The pattern also gets COLLATE "C":
// columns are "C" already, but two parameters or literals would compare in
// the database's collation, whose ILIKE folds letters beyond ASCII.
constexpr std::string_view kLikeTail = " COLLATE \"C\" ESCAPE ''";

size_t pattern_end(const std::vector<SqlToken>& toks, size_t like) {
  const size_t none = toks.size();
  size_t last = none;
  int depth = 0;
  int cases = 0;
  for (size_t k = next_significant(toks, like + 1); k < toks.size(); ++k) {
    const SqlToken& t = toks[k];
    if (t.is_space()) continue;
    if (last == none && is_any_word(t, {"any", "all", "some"})) return none;
    if (depth == 0) {
      if (t.kind == SqlTokenKind::Close || t.kind == SqlTokenKind::Comma ||
          t.kind == SqlTokenKind::Semicolon) {
        break;
      }
      const bool comparison_operator =
          t.kind == SqlTokenKind::Other && (t.text == "=" || t.text == "<" || t.text == ">" || t.text == "!");
      if (comparison_operator) break;
      if (is_word(t, "case")) {
        ++cases;
      } else if (cases > 0 && is_word(t, "end")) {
        --cases;
      } else if (cases == 0 && ends_pattern(t)) {
        if (is_word(t, "escape")) return none;
        break;
      }
    } else if (t.kind == SqlTokenKind::Semicolon) {
      break;
    }
    if (t.kind == SqlTokenKind::Open) ++depth;
    if (t.kind == SqlTokenKind::Close) --depth;
    last = k;
  }
  return last;
}

// One level of parentheses: whether it is inside an ORDER BY list, and what
// the current item looks like so far.
struct Level {
  bool in_order_by = false;
  bool item_started = false;
  size_t item_end = 0;            // output position just after the item's last token
  std::string last, before_last;  // the item's last two tokens, lower case
};

void note_item_token(Level& lv, const SqlToken& t, size_t out_pos) {
  if (!lv.in_order_by) return;
  lv.item_started = true;
  lv.item_end = out_pos;
  lv.before_last = std::move(lv.last);
  lv.last = dw::to_lower(t.text);
}

void finish_item(Level& lv, std::string& out) {
  if (lv.in_order_by && lv.item_started) {
    const bool explicit_nulls =
        lv.before_last == "nulls" && (lv.last == "first" || lv.last == "last");
    if (!explicit_nulls) {
      out.insert(lv.item_end, lv.last == "desc" ? " NULLS LAST" : " NULLS FIRST");
    }
  }
  lv.item_started = false;
  lv.last.clear();
  lv.before_last.clear();
}

}  // namespace

std::string PostgresDriver::translate_sql(std::string_view sql) {
  const std::vector<SqlToken> toks = scan_sql(sql);
  std::string out;
  out.reserve(sql.size() + 32);
  std::vector<Level> levels(1);
  int placeholder = 0;
  std::vector<bool> escape_after(toks.size(), false);  // tokens after which kLikeTail goes

  for (size_t i = 0; i < toks.size(); ++i) {
    const SqlToken& t = toks[i];
    Level& lv = levels.back();
    switch (t.kind) {
      case SqlTokenKind::Space:
      case SqlTokenKind::Comment:
        out += t.text;
        continue;
      case SqlTokenKind::Open:
        out += t.text;
        note_item_token(lv, t, out.size());
        levels.emplace_back();
        continue;
      case SqlTokenKind::Close:
        finish_item(lv, out);
        if (levels.size() > 1) levels.pop_back();
        out += t.text;
        if (escape_after[i]) out += kLikeTail;
        note_item_token(levels.back(), t, out.size());
        continue;
      case SqlTokenKind::Comma:
        finish_item(lv, out);
        out += t.text;
        continue;
      case SqlTokenKind::Semicolon:
        finish_item(lv, out);
        lv.in_order_by = false;
        out += t.text;
        continue;
      case SqlTokenKind::Placeholder:
        out += "$" + std::to_string(++placeholder);
        break;
      case SqlTokenKind::Word: {
        if (lv.in_order_by && ends_order_by(t, lv.item_started)) {
          finish_item(lv, out);
          lv.in_order_by = false;
        }
        // LIKE as a comparison; "(LIKE other_table)" in a CREATE TABLE stays.
        const size_t before = previous_significant(toks, i);
        const bool comparison = before < toks.size() && toks[before].kind != SqlTokenKind::Open &&
                                toks[before].kind != SqlTokenKind::Comma;
        if (is_word(t, "like") && comparison) {
          out += "ILIKE";
          const size_t end = pattern_end(toks, i);
          if (end < toks.size()) escape_after[end] = true;
          break;
        }
        out += t.text;
        if (is_word(t, "by") && !lv.in_order_by && before < toks.size() &&
            is_word(toks[before], "order")) {
          lv.in_order_by = true;
          lv.item_started = false;
          continue;  // "by" itself is not part of the first item
        }
        break;
      }
      default:
        out += t.text;
        break;
    }
    if (escape_after[i]) out += kLikeTail;
    note_item_token(lv, t, out.size());
  }
  while (!levels.empty()) {
    finish_item(levels.back(), out);
    levels.pop_back();
  }
  return out;
}

// ------------------------------------------------------------------ results

struct PostgresDriver::Result {
  explicit Result(PGresult* r) : res(r) {}
  ~Result() { PQclear(res); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  bool ok() const {
    const ExecStatusType s = PQresultStatus(res);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  PGresult* res;
};

namespace {

constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

class PostgresCursor final : public DriverCursor {
 public:
  PostgresCursor(Driver* driver, PGresult* res)
      : DriverCursor(driver), res_(res), rows_(PQntuples(res)), cols_(PQnfields(res)) {}
  ~PostgresCursor() override { PQclear(res_); }

  bool next() override {
    if (res_ == nullptr) return false;
    if (row_ + 1 < rows_) {
      ++row_;
      ++rows_read_;
      return true;
    }
    if (!done_) {
      done_ = true;
      finished();
    }
    return false;
  }
  int column_count() const override { return cols_; }
  std::string column_name(int col) const override {
    const char* n = res_ ? PQfname(res_, col) : nullptr;
    return n ? n : "";
  }
  bool is_null(int col) const override { return !valid(col) || PQgetisnull(res_, row_, col); }
  int64_t get_long(int col) const override {
    if (is_null(col)) return 0;
    const std::string_view s = raw_text(col);
    if (PQftype(res_, col) == kBoolOid) return s == "t" ? 1 : 0;
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
    return get_decimal(col).to_long();
  }
  std::string get_text(int col) const override {
    if (is_null(col)) return std::string();
    const Oid type = PQftype(res_, col);
    if (type == kByteaOid) {
      const Blob b = get_blob(col);
      return std::string(b.begin(), b.end());
    }
    if (type == kNumericOid) {
      // numeric(p,s) pads to its scale ("2.500000"); SQLite keeps the value's
      // own shortest spelling, and so does every reader here.
      if (auto d = Decimal::parse(raw_text(col))) return d->normalized().to_string();
    }
    return std::string(raw_text(col));
  }
  std::string_view text_view(int col) const override {
    if (is_null(col)) return {};
    const Oid type = PQftype(res_, col);
    // Both are spelled differently from what libpq lends: they need a copy.
    if (type == kByteaOid || type == kNumericOid) return Cursor::text_view(col);
    return raw_text(col);
  }
  Decimal get_decimal(int col) const override {
    if (is_null(col)) return Decimal();
    if (auto d = Decimal::parse(raw_text(col))) return d->normalized();
    // A float column in exponent notation ("1e+20").
    const std::string s(raw_text(col));
    return Decimal::from_double(std::strtod(s.c_str(), nullptr), 15).value_or(Decimal());
  }
  Blob get_blob(int col) const override {
    if (is_null(col)) return Blob();
    const std::string_view s = raw_text(col);
    if (PQftype(res_, col) != kByteaOid) return Blob(s.begin(), s.end());
    // bytea in its text form (hex or escaped); libpq's value ends with a NUL.
    size_t n = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res_, row_, col)), &n);
    Blob b(raw, raw + n);
    PQfreemem(raw);
    return b;
  }
  ValueType column_type(int col) const override {
    if (res_ == nullptr) return ValueType::Text;
    switch (PQftype(res_, col)) {
      case kInt2Oid: case kInt4Oid: case kInt8Oid: case kOidOid: case kBoolOid:
        return ValueType::Long;
      case kNumericOid: case kFloat4Oid: case kFloat8Oid:
        return ValueType::Decimal;
      case kByteaOid:
        return ValueType::Blob;
      default:
        return ValueType::Text;
    }
  }

  void detach() override {
    PQclear(res_);
    res_ = nullptr;
    rows_ = 0;
    DriverCursor::detach();
  }

 private:
  bool valid(int col) const { return res_ != nullptr && row_ >= 0 && col >= 0 && col < cols_; }
  std::string_view raw_text(int col) const {
    if (!valid(col)) return {};
    return std::string_view(PQgetvalue(res_, row_, col),
                            static_cast<size_t>(PQgetlength(res_, row_, col)));
  }

  PGresult* res_;
  int rows_;
  int cols_;
  int row_ = -1;
  bool done_ = false;
};

// Only these statements can be prepared on the server; everything else (DDL)
// runs unnamed.
bool preparable(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) ++i;
  size_t j = i;
  while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
  const std::string first = dw::to_lower(sql.substr(i, j - i));
  return first == "select" || first == "insert" || first == "update" || first == "delete" ||
         first == "with" || first == "values";
}

}  // namespace

// ------------------------------------------------------------------ connection

PostgresDriver::PostgresDriver() = default;

PostgresDriver::~PostgresDriver() { close(); }

bool PostgresDriver::open(const std::string& conninfo) {
  close();
  lost_ = false;
  // Bounds for a server that does not answer: the connection attempt, a
  // peer that vanished without closing (keepalives, unacknowledged sends)
  // and a statement that never ends. They come first, so that the same
  // keyword in the settings' connection string wins.
  const char* keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                            "keepalives_count", "tcp_user_timeout", "dbname", nullptr};
  const char* values[] = {"10", "1", "30", "10", "3", "60000", conninfo.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    set_error(conn ? PQerrorMessage(conn) : "cannot reach the database server", -1);
    PQfinish(conn);
    return false;
  }
  // Notices ("relation already exists, skipping") are not for anyone's eyes.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  if (PQsetClientEncoding(conn, "UTF8") != 0) {
    set_error("the server does not speak UTF-8", -1);
    PQfinish(conn);
    return false;
  }
  // The rewriting reads '...' as SQL does, a backslash being an ordinary
  // character; a server configured otherwise must not read it differently.
  Result sc(PQexec(conn, "SET standard_conforming_strings = on"));
  if (!sc.ok()) {
    set_error(PQerrorMessage(conn), -1);
    PQfinish(conn);
    return false;
  }
  // No statement runs without end, unless the server or the connection
  // string already chose a limit of its own.
  Result limit(PQexec(conn, "SHOW statement_timeout"));
  if (limit.ok() && PQntuples(limit.res) == 1 && std::string_view(PQgetvalue(limit.res, 0, 0)) == "0") {
    Result set(PQexec(conn, "SET statement_timeout = 120000"));
    if (!set.ok()) {
      set_error(PQerrorMessage(conn), -1);
      PQfinish(conn);
      return false;
    }
  }
  conn_ = conn;
  return true;
}

void PostgresDriver::close() {
  detach_cursors();
  prepared_.clear();
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
}

bool PostgresDriver::is_open() const {
  return conn_ != nullptr && !lost_ && PQstatus(conn_) == CONNECTION_OK;
}

void PostgresDriver::drop_connection() {
  // Cut the socket under libpq's feet: the next statement finds the
  // connection gone exactly as after a network failure.
  if (conn_ != nullptr && PQsocket(conn_) >= 0) ::shutdown(PQsocket(conn_), SHUT_RDWR);
}

bool PostgresDriver::in_transaction() const {
  if (conn_ == nullptr) return false;
  const PGTransactionStatusType s = PQtransactionStatus(conn_);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

int PostgresDriver::backend_pid() const { return conn_ ? PQbackendPID(conn_) : 0; }

void PostgresDriver::note_failure(const Result* result) {
  std::string message;
  long code = -1;
  if (result != nullptr && result->res != nullptr) {
    message = PQresultErrorMessage(result->res);
    if (const char* state = PQresultErrorField(result->res, PG_DIAG_SQLSTATE)) {
      long numeric = 0;
      const std::string_view s(state);
      const auto r = std::from_chars(s.data(), s.data() + s.size(), numeric);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) code = numeric;
    }
  }
  if (message.empty() && conn_ != nullptr) message = PQerrorMessage(conn_);
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    if (message.empty()) message = "the connection to the database was lost";
  }
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  set_error(std::move(message), code);
}

// ------------------------------------------------------------------ statements

bool PostgresDriver::control(std::string_view sql) {
  if (!ready()) return false;
  Result r(PQexec(conn_, std::string(sql).c_str()));
  if (!r.ok()) {
    note_failure(&r);
    return false;
  }
  return true;
}

bool PostgresDriver::commit() {
  if (!ready()) return false;
  Result r(PQexec(conn_, "COMMIT"));
  if (!r.ok()) {
    note_failure(&r);
    return false;
  }
  // A transaction that had failed answers COMMIT with ROLLBACK.
  if (std::strcmp(PQcmdStatus(r.res), "COMMIT") != 0) {
    set_error("the transaction was rolled back instead of committed", -1);
    return false;
  }
  return true;
}

std::unique_ptr<PostgresDriver::Result> PostgresDriver::run(std::string_view sql,
                                                            const std::vector<Value>& params) {
  if (!ready()) return nullptr;
  // Parameters as text, blobs as binary.
  const size_t n = params.size();
  std::vector<std::string> texts(n);
  std::vector<const char*> values(n, nullptr);
  std::vector<int> lengths(n, 0);
  std::vector<int> formats(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Value& v = params[i];
    switch (v.type()) {
      case ValueType::Null:
        break;
      case ValueType::Text:
        values[i] = v.text().c_str();
        break;
      case ValueType::Long:
        texts[i] = std::to_string(v.long_value());
        values[i] = texts[i].c_str();
        break;
      case ValueType::Decimal:
        texts[i] = v.decimal().to_string();
        values[i] = texts[i].c_str();
        break;
      case ValueType::Blob:
        values[i] = reinterpret_cast<const char*>(v.blob().data());
        if (values[i] == nullptr) values[i] = "";
        lengths[i] = static_cast<int>(v.blob().size());
        formats[i] = 1;
        break;
    }
  }
  const int count = static_cast<int>(n);
  PGresult* res = nullptr;
  if (!preparable(sql)) {
    const std::string translated = translate_sql(sql);
    res = PQexecParams(conn_, translated.c_str(), count, nullptr, values.data(), lengths.data(),
                       formats.data(), 0);
  } else {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      if (prepared_.size() >= kStatementCacheLimit) {
        Result d(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
      }
      const std::string name = "fa_" + std::to_string(++next_statement_);
      const std::string translated = translate_sql(sql);
      Result prep(PQprepare(conn_, name.c_str(), translated.c_str(), 0, nullptr));
      if (!prep.ok()) {
        note_failure(&prep);
        return nullptr;
      }
      it = prepared_.emplace(std::string(sql), name).first;
    }
    res = PQexecPrepared(conn_, it->second.c_str(), count, values.data(), lengths.data(),
                         formats.data(), 0);
  }
  auto result = std::make_unique<Result>(res);
  if (res == nullptr || !result->ok()) {
    note_failure(result.get());
    return nullptr;
  }
  return result;
}

bool PostgresDriver::execute(std::string_view sql, const std::vector<Value>& params, long& rows) {
  rows = 0;
  auto r = run(sql, params);
  if (!r) return false;
  const char* touched = PQcmdTuples(r->res);
  if (touched != nullptr && *touched != '\0') rows = std::strtol(touched, nullptr, 10);
  return true;
}

std::unique_ptr<DriverCursor> PostgresDriver::query(std::string_view sql,
                                                    const std::vector<Value>& params) {
  auto r = run(sql, params);
  if (!r) return nullptr;
  PGresult* res = r->res;
  r->res = nullptr;  // the cursor owns it now
  return std::make_unique<PostgresCursor>(this, res);
}

std::string PostgresDriver::column_sql(const ColumnDef& c) const {
  std::string s = c.name + " ";
  switch (c.kind) {
    case ColumnKind::Id:
      return s + "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    case ColumnKind::Char:
      // Byte order, as SQLite compares and sorts text; it also keeps ILIKE to
      // the ASCII letters, as SQLite's LIKE, whatever the server's locale.
      s += "varchar(" + std::to_string(c.size) + ") COLLATE \"C\"";
      break;
    case ColumnKind::Long:
      s += "bigint";
      break;
    case ColumnKind::Decimal:
      s += "numeric(" + std::to_string(c.size) + "," + std::to_string(c.scale) + ")";
      break;
    case ColumnKind::Blob:
      s += "bytea";
      break;
  }
  if (!c.nullable) s += " NOT NULL";
  if (c.default_value) s += " DEFAULT " + literal(*c.default_value);
  if (c.kind == ColumnKind::Char) {
    // Lengths count GBK bytes, as everywhere in the module: one for ASCII and
    // the euro sign, two for every other character, including those without
    // a GBK form (convert_to would refuse the whole value for one of them).
    s += " CHECK (char_length(" + c.name + ") + char_length(regexp_replace(" + c.name +
         ", '[\\u0001-\\u007f\\u20ac]', '', 'g')) <= " + std::to_string(c.size) + ")";
  }
  return s;
}

}  // namespace rt
