// The PostgreSQL driver: the dialect rewriting, prepared statements kept by
// SQL text, text and binary parameters, and cursors that read rows as the
// server sends them.
#include "runtime/db/postgres_driver.h"

#include <libpq-fe.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <initializer_list>
#include <vector>

#include "runtime/db/postgres_wait.h"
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
  std::vector<SqlToken> item;     // the item's tokens, blanks left out
};

void note_item_token(Level& lv, const SqlToken& t, size_t out_pos) {
  if (!lv.in_order_by) return;
  lv.item_started = true;
  lv.item_end = out_pos;
  lv.before_last = std::move(lv.last);
  lv.last = dw::to_lower(t.text);
  lv.item.push_back(t);
}

// The name an identifier token stands for: an unquoted word in lower case,
// as the server folds it; a quoted one as written. Empty for anything else.
std::string identifier(const SqlToken& t) {
  if (t.kind == SqlTokenKind::QuotedName && t.text.size() >= 2) {
    std::string name;
    const std::string_view inner = t.text.substr(1, t.text.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      name += inner[i];
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return name;
  }
  if (t.kind != SqlTokenKind::Word || t.text.empty()) return {};
  const unsigned char first = static_cast<unsigned char>(t.text[0]);
  if (!std::isalpha(first) && first != '_' && first < 0x80) return {};  // a number or $n
  return dw::to_lower(t.text);
}

// Words after which a column of a table that cannot hold a null may still
// come out null (outer joins, grouping sets) or come from elsewhere (set
// operations): a statement holding any of them keeps every NULLS clause.
bool may_null_a_not_null_column(const std::vector<SqlToken>& toks) {
  for (const SqlToken& t : toks) {
    if (is_any_word(t, {"left", "right", "full", "outer", "union", "intersect", "except",
                        "rollup", "cube", "grouping"})) {
      return true;
    }
  }
  return false;
}

// Whether `name` names a table in the statement and nothing else: every
// occurrence either qualifies a column ("name.") or follows FROM, JOIN or a
// comma. An alias of that spelling ("from t name", "as name") could stand
// for another table.
bool names_only_its_table(const std::vector<SqlToken>& toks, const std::string& name) {
  for (size_t i = 0; i < toks.size(); ++i) {
    if (identifier(toks[i]) != name) continue;
    const size_t next = next_significant(toks, i + 1);
    if (next < toks.size() && toks[next].kind == SqlTokenKind::Other && toks[next].text == ".") {
      continue;
    }
    const size_t before = previous_significant(toks, i);
    if (before < toks.size() &&
        (toks[before].kind == SqlTokenKind::Comma || is_any_word(toks[before], {"from", "join"}))) {
      continue;
    }
    return false;
  }
  return true;
}

// What the rewriting learns and is told about the outermost ORDER BY.
struct OrderPlan {
  const std::vector<SqlToken>* toks = nullptr;
  bool plain_items_allowed = false;
  const std::vector<bool>* bare = nullptr;                  // plain items left without NULLS
  std::vector<PostgresDriver::OrderColumn>* columns = nullptr;  // the plain items found
  size_t plain_items = 0;
};

// The column an item names plainly ("sort", "product_fixed.sort", with ASC
// or DESC after it), if it does.
std::optional<PostgresDriver::OrderColumn> plain_column(const std::vector<SqlToken>& item) {
  size_t n = item.size();
  if (n > 0 && is_any_word(item[n - 1], {"asc", "desc"})) --n;
  if (n == 1) {
    std::string name = identifier(item[0]);
    if (name.empty()) return std::nullopt;
    return PostgresDriver::OrderColumn{{}, std::move(name)};
  }
  if (n == 3 && item[1].kind == SqlTokenKind::Other && item[1].text == ".") {
    std::string table = identifier(item[0]);
    std::string name = identifier(item[2]);
    if (table.empty() || name.empty()) return std::nullopt;
    return PostgresDriver::OrderColumn{std::move(table), std::move(name)};
  }
  return std::nullopt;
}

void finish_item(Level& lv, std::string& out, bool outermost, OrderPlan& plan) {
  if (lv.in_order_by && lv.item_started) {
    const bool explicit_nulls =
        lv.before_last == "nulls" && (lv.last == "first" || lv.last == "last");
    bool bare = false;
    if (!explicit_nulls && outermost && plan.plain_items_allowed) {
      std::optional<PostgresDriver::OrderColumn> column = plain_column(lv.item);
      if (column && (column->table.empty() || names_only_its_table(*plan.toks, column->table))) {
        const size_t index = plan.plain_items++;
        bare = plan.bare != nullptr && index < plan.bare->size() && (*plan.bare)[index];
        if (plan.columns != nullptr) plan.columns->push_back(std::move(*column));
      }
    }
    if (!explicit_nulls && !bare) {
      out.insert(lv.item_end, lv.last == "desc" ? " NULLS LAST" : " NULLS FIRST");
    }
  }
  lv.item_started = false;
  lv.last.clear();
  lv.before_last.clear();
  lv.item.clear();
}

}  // namespace

std::string PostgresDriver::translate_sql(std::string_view sql) { return translate(sql, {}, nullptr); }

std::string PostgresDriver::translate(std::string_view sql, const std::vector<bool>& bare,
                                      std::vector<OrderColumn>* columns) {
  const std::vector<SqlToken> toks = scan_sql(sql);
  std::string out;
  out.reserve(sql.size() + 32);
  std::vector<Level> levels(1);
  int placeholder = 0;
  std::vector<bool> escape_after(toks.size(), false);  // tokens after which kLikeTail goes
  OrderPlan plan;
  plan.toks = &toks;
  plan.plain_items_allowed = !may_null_a_not_null_column(toks);
  plan.bare = &bare;
  plan.columns = columns;
  auto finish = [&](Level& lv) { finish_item(lv, out, &lv == &levels.front(), plan); };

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
        finish(lv);
        if (levels.size() > 1) levels.pop_back();
        out += t.text;
        if (escape_after[i]) out += kLikeTail;
        note_item_token(levels.back(), t, out.size());
        continue;
      case SqlTokenKind::Comma:
        finish(lv);
        out += t.text;
        continue;
      case SqlTokenKind::Semicolon:
        finish(lv);
        lv.in_order_by = false;
        out += t.text;
        continue;
      case SqlTokenKind::Placeholder:
        out += "$" + std::to_string(++placeholder);
        break;
      case SqlTokenKind::Word: {
        if (lv.in_order_by && ends_order_by(t, lv.item_started)) {
          finish(lv);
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
          lv.item.clear();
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
    finish(levels.back());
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

// A numeric value in its shortest spelling: numeric(p,s) pads to its scale
// ("2.500000") where SQLite keeps "2.5", and every reader here sees the
// latter. The padding is cut from the text, so that the common value is
// read once, by Decimal's quick path.
std::optional<Decimal> numeric_value(std::string_view s) {
  const size_t point = s.find('.');
  if (point != std::string_view::npos) {
    size_t end = s.size();
    while (end > point + 1 && s[end - 1] == '0') --end;
    if (end == point + 1) end = point;
    s = s.substr(0, end);
  }
  return Decimal::parse(s);
}

}  // namespace

// The rows of one statement. The server runs the statement while its rows
// are read: in single-row mode libpq hands over each row as it arrives, so
// the reader holds one row of libpq's beside what it keeps, never the whole
// result. The statement is `running` until its last row (or its failure)
// has come; until then the connection carries nothing else, so before any
// other statement the driver has settle() read the rest ahead into
// `ahead_`. The reader still meets every row, and a failure where it
// happened; the owner hears when the server's part is over
// (statement_ended), which may be long before the reader gets there.
class PostgresCursor final : public DriverCursor {
 public:
  // `first` is the statement's first result: a row of a running statement,
  // or the whole (possibly empty) result of one that has ended.
  PostgresCursor(PostgresDriver* driver, PGresult* first, bool running)
      : DriverCursor(driver), pg_(driver), running_(running) {
    cols_ = PQnfields(first);
    types_.reserve(static_cast<size_t>(cols_));
    names_.reserve(static_cast<size_t>(cols_));
    for (int c = 0; c < cols_; ++c) {
      types_.push_back(PQftype(first, c));
      names_.emplace_back(PQfname(first, c));
    }
    if (PQntuples(first) > 0) ahead_.push_back(first);
    else PQclear(first);
  }
  ~PostgresCursor() override {
    release_rows();
    // A reader that stops early: the rest of the rows still come, and go.
    while (running_) PQclear(receive());
  }

  bool running() const override { return running_; }
  void settle() override {
    while (running_) {
      if (PGresult* r = receive()) ahead_.push_back(r);
    }
  }

  bool next() override {
    if (done_) return false;
    if (res_ != nullptr && row_ + 1 < PQntuples(res_)) {
      ++row_;
      ++rows_read_;
      return true;
    }
    PQclear(res_);
    res_ = nullptr;
    for (;;) {
      PGresult* r = nullptr;
      if (!ahead_.empty()) {
        r = ahead_.front();
        ahead_.pop_front();
      } else if (running_) {
        r = receive();
      }
      if (r == nullptr) break;
      if (PQntuples(r) > 0) {
        res_ = r;
        row_ = 0;
        ++rows_read_;
        return true;
      }
      PQclear(r);
    }
    done_ = true;
    if (failure_) failed_with(failure_->first, failure_->second);
    else finished();
    return false;
  }
  int column_count() const override { return cols_; }
  std::string column_name(int col) const override {
    return col >= 0 && col < cols_ ? names_[static_cast<size_t>(col)] : std::string();
  }
  bool is_null(int col) const override { return !valid(col) || PQgetisnull(res_, row_, col); }
  int64_t get_long(int col) const override {
    int64_t v = 0;  // a null reads as 0
    read_long(col, v);
    return v;
  }
  bool read_long(int col, int64_t& out) const override {
    if (is_null(col)) return false;
    const std::string_view s = raw_text(col);
    if (type(col) == kBoolOid) {
      out = s == "t" ? 1 : 0;
      return true;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) out = get_decimal(col).to_long();
    return true;
  }
  std::string get_text(int col) const override {
    std::string_view s;
    return read_text(col, s) ? std::string(s) : std::string();
  }
  std::string_view text_view(int col) const override {
    std::string_view s;
    read_text(col, s);
    return s;
  }
  bool read_text(int col, std::string_view& out) const override {
    if (is_null(col)) return false;
    switch (type(col)) {
      case kByteaOid: {
        // Spelled differently from what libpq lends: the copy lives until
        // the next read.
        const Blob b = get_blob(col);
        scratch_.assign(b.begin(), b.end());
        out = scratch_;
        return true;
      }
      case kNumericOid:
        if (auto d = numeric_value(raw_text(col))) {
          scratch_ = d->to_string();
          out = scratch_;
          return true;
        }
        break;
      default:
        break;
    }
    out = raw_text(col);
    return true;
  }
  Decimal get_decimal(int col) const override {
    if (is_null(col)) return Decimal();
    const std::string_view s = raw_text(col);
    if (auto d = numeric_value(s)) return *d;
    // A float column in exponent notation ("1e+20").
    const std::string text(s);
    return Decimal::from_double(std::strtod(text.c_str(), nullptr), 15).value_or(Decimal());
  }
  Blob get_blob(int col) const override {
    if (is_null(col)) return Blob();
    const std::string_view s = raw_text(col);
    if (type(col) != kByteaOid) return Blob(s.begin(), s.end());
    // bytea in its text form (hex or escaped); libpq's value ends with a NUL.
    size_t n = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res_, row_, col)), &n);
    Blob b(raw, raw + n);
    PQfreemem(raw);
    return b;
  }
  ValueType column_type(int col) const override {
    switch (type(col)) {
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
    // The connection goes: what is still on its way goes with it.
    release_rows();
    running_ = false;
    pg_ = nullptr;
    DriverCursor::detach();
  }

 private:
  bool valid(int col) const { return res_ != nullptr && col >= 0 && col < cols_; }
  Oid type(int col) const { return col >= 0 && col < cols_ ? types_[static_cast<size_t>(col)] : 0; }
  std::string_view raw_text(int col) const {
    return std::string_view(PQgetvalue(res_, row_, col),
                            static_cast<size_t>(PQgetlength(res_, row_, col)));
  }
  void release_rows() {
    PQclear(res_);
    res_ = nullptr;
    for (PGresult* r : ahead_) PQclear(r);
    ahead_.clear();
  }

  // The next row of the running statement, or nullptr when it has ended
  // (its failure kept for the reader).
  PGresult* receive() {
    PGresult* r = pg_->next_result(pg_->answer_deadline());
    if (r != nullptr && PQresultStatus(r) == PGRES_SINGLE_TUPLE) return r;
    bool ok = true;
    if (r == nullptr) {
      ok = pg_->is_open();
      if (!ok) pg_->note_failure(nullptr);
    } else if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
      ok = false;
      pg_->note_failure(r);
    }
    PQclear(r);
    pg_->discard_results();
    if (!ok) failure_.emplace(pg_->error_text(), pg_->error_code());
    running_ = false;
    pg_->running_ = nullptr;
    statement_ended(ok);
    return nullptr;
  }

  PostgresDriver* pg_;
  bool running_;
  int cols_ = 0;
  std::vector<Oid> types_;
  std::vector<std::string> names_;
  PGresult* res_ = nullptr;  // the rows being read
  int row_ = 0;
  std::deque<PGresult*> ahead_;
  std::optional<std::pair<std::string, long>> failure_;
  bool done_ = false;
  mutable std::string scratch_;
};

namespace {

// The server's own statement_timeout answers first, with an error that
// keeps the connection: it counts as lost only when not even that comes.
constexpr std::chrono::milliseconds kAnswerMargin{1000};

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

bool PostgresDriver::open(const std::string& conninfo, const WaitBounds& bounds) {
  close();
  lost_ = false;
  // Never shorter than the session's statement_timeout (set below, at most
  // the answer bound); a shorter limit of the server's own does not make a
  // slow network count as lost sooner than the setting says.
  answer_wait_ = bounds.answer + kAnswerMargin;
  const Clock::time_point deadline = Clock::now() + bounds.connect;
  const auto refuse = [this](const std::string& why) {
    set_error(std::string(rt::dw::trim(why)), -1);
    close();
    return false;
  };
  // What the kernel can find out about a peer that vanished without closing
  // (keepalives, unacknowledged sends) comes first, so that the same keyword
  // in the settings' connection string wins; the client encoding comes
  // last: the program speaks UTF-8 whatever the string says.
  const char* keywords[] = {"keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                            "tcp_user_timeout", "dbname", "client_encoding", nullptr};
  const char* values[] = {"1", "30", "10", "3", "60000", conninfo.c_str(), "UTF8", nullptr};
  conn_ = PQconnectStartParams(keywords, values, 1);
  if (conn_ == nullptr) return refuse("cannot reach the database server");
  switch (pg_wait::connect(conn_, deadline)) {
    case pg_wait::Outcome::kDone:
      break;
    case pg_wait::Outcome::kTimedOut:
      return refuse("no answer from the database server within the connect bound");
    case pg_wait::Outcome::kBroken:
      return refuse(PQerrorMessage(conn_));
  }
  if (std::string_view(pg_encoding_to_char(PQclientEncoding(conn_))) != "UTF8")
    return refuse("the server does not speak UTF-8");
  if (PQsetnonblocking(conn_, 1) != 0) return refuse(PQerrorMessage(conn_));
  // Notices ("relation already exists, skipping") are not for anyone's eyes.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  const auto setting_failed = [&](const Result& r) {
    note_failure(r.res);
    return refuse(error_text());
  };
  // The rewriting reads '...' as SQL does, a backslash being an ordinary
  // character; a server configured otherwise must not read it differently.
  Result sc(exec("SET standard_conforming_strings = on", deadline));
  if (!sc.ok()) return setting_failed(sc);
  // The server ends every statement before the program stops waiting for
  // its answer: the session's statement_timeout is the smaller of the
  // server's own (its settings, the role's, the connection string's; 0 for
  // none) and the answer bound, and the program waits a margin longer than
  // the answer bound. So a statement that waits on another user's lock fails
  // as itself, and only a server that does not even answer counts as lost.
  Result limit(exec("SELECT setting FROM pg_settings WHERE name = 'statement_timeout'", deadline));
  if (!limit.ok()) return setting_failed(limit);
  long long server_limit = 0;
  if (PQntuples(limit.res) == 1) {
    const std::string_view text(PQgetvalue(limit.res, 0, 0));
    std::from_chars(text.data(), text.data() + text.size(), server_limit);
  }
  const long long in_force = server_limit > 0 ? std::min<long long>(server_limit, bounds.answer.count())
                                              : static_cast<long long>(bounds.answer.count());
  if (in_force != server_limit) {
    Result set(exec("SET statement_timeout = " + std::to_string(in_force), deadline));
    if (!set.ok()) return setting_failed(set);
  }
  return true;
}

void PostgresDriver::close() {
  detach_cursors();
  running_ = nullptr;
  prepared_.clear();
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
}

bool PostgresDriver::is_open() const {
  return conn_ != nullptr && !lost_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PostgresDriver::check_connection() {
  if (!is_open()) return false;
  // A statement under way finds out for itself, within its deadline.
  if (running_ != nullptr || PQisBusy(conn_)) return true;
  if (pg_wait::ended_while_idle(conn_)) {
    const std::string why = PQerrorMessage(conn_);
    give_up(why.empty() ? "the server ended the connection" : why);
  }
  return is_open();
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

void PostgresDriver::note_failure(const PGresult* result) {
  if (result == nullptr && lost_) return;  // give_up said why
  std::string message;
  long code = -1;
  bool held_by_other = false;
  bool time_limit_ended = false;
  if (result != nullptr) {
    message = PQresultErrorMessage(result);
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
      long numeric = 0;
      const std::string_view s(state);
      // A lock wait that gave up, or two sessions waiting on each other.
      held_by_other = s == "55P03" || s == "40P01";
      // The session's statement_timeout (the program sends no cancel request).
      time_limit_ended = s == "57014";
      const auto r = std::from_chars(s.data(), s.data() + s.size(), numeric);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) code = numeric;
    }
  }
  if (message.empty() && conn_ != nullptr) message = PQerrorMessage(conn_);
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    lost_ = true;
    if (message.empty()) message = "the connection to the database was lost";
  }
  set_error(std::string(rt::dw::trim(message)), code, held_by_other, time_limit_ended);
}

// ------------------------------------------------------------------ waiting

void PostgresDriver::give_up(std::string why) {
  lost_ = true;
  const std::string_view told = rt::dw::trim(why);
  set_error(told.empty() ? std::string("the connection to the database was lost") : std::string(told), -1);
  // Nothing more goes either way: the server, once it answers again, finds
  // the connection closed and rolls back what it ran for us.
  if (conn_ != nullptr && PQsocket(conn_) >= 0) ::shutdown(PQsocket(conn_), SHUT_RDWR);
}

PGresult* PostgresDriver::next_result(Clock::time_point deadline) {
  if (conn_ == nullptr || lost_) return nullptr;
  switch (pg_wait::await_result(conn_, deadline)) {
    case pg_wait::Outcome::kDone:
      return PQgetResult(conn_);
    case pg_wait::Outcome::kTimedOut:
      give_up("no answer from the database server within the answer bound");
      return nullptr;
    case pg_wait::Outcome::kBroken:
      give_up(PQerrorMessage(conn_));
      return nullptr;
  }
  return nullptr;
}

PGresult* PostgresDriver::command_result(int sent, Clock::time_point deadline) {
  if (sent == 0) {
    note_failure(nullptr);
    return nullptr;
  }
  const auto failed = [](const PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK;
  };
  PGresult* kept = nullptr;
  while (PGresult* r = next_result(deadline)) {
    if (kept != nullptr && failed(kept)) {
      PQclear(r);
      continue;
    }
    PQclear(kept);
    kept = r;
  }
  if (lost_) {
    PQclear(kept);
    return nullptr;
  }
  return kept;
}

PGresult* PostgresDriver::exec(const std::string& sql, Clock::time_point deadline) {
  return command_result(PQsendQuery(conn_, sql.c_str()), deadline);
}

void PostgresDriver::discard_results() {
  const Clock::time_point deadline = answer_deadline();
  while (PGresult* r = next_result(deadline)) PQclear(r);
}

// ------------------------------------------------------------------ statements

void PostgresDriver::settle_running() {
  if (running_ != nullptr) running_->settle();
}

bool PostgresDriver::control(std::string_view sql) {
  settle_running();
  if (!ready()) return false;
  Result r(exec(std::string(sql)));
  if (!r.ok()) {
    note_failure(r.res);
    return false;
  }
  return true;
}

bool PostgresDriver::commit() {
  settle_running();
  if (!ready()) return false;
  Result r(exec("COMMIT"));
  if (!r.ok()) {
    note_failure(r.res);
    return false;
  }
  // A transaction that had failed answers COMMIT with ROLLBACK.
  if (std::strcmp(PQcmdStatus(r.res), "COMMIT") != 0) {
    set_error("the transaction was rolled back instead of committed", -1);
    return false;
  }
  return true;
}

// Parameters as text, blobs as binary.
struct PostgresDriver::Bound {
  explicit Bound(const std::vector<Value>& params)
      : texts(params.size()),
        values(params.size(), nullptr),
        lengths(params.size(), 0),
        formats(params.size(), 0) {
    for (size_t i = 0; i < params.size(); ++i) {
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
  }
  int count() const { return static_cast<int>(values.size()); }
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
};

const std::string* PostgresDriver::statement_name(std::string_view sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return &it->second;
  if (prepared_.size() >= kStatementCacheLimit) {
    Result d(exec("DEALLOCATE ALL"));
    prepared_.clear();
  }
  const std::string name = "fa_" + std::to_string(++next_statement_);
  if (!prepare(name, sql)) return nullptr;
  return &prepared_.emplace(std::string(sql), name).first->second;
}

// An ORDER BY item needs its NULLS clause only where the column can hold a
// null: the clause keeps the server from reading a plain index in order
// (a full scan and a sort instead). The statement is first prepared with
// every plainly named column of its outermost ORDER BY left bare; the server
// then tells which table column each result column comes from, and the
// catalog whether that column refuses nulls. Where one does not, the
// statement is prepared again with its clause. Decided once per statement
// text, as long as the prepared statement lives.
bool PostgresDriver::prepare(const std::string& name, std::string_view sql) {
  auto prepare_text = [&](const std::string& text) {
    Result prep(command_result(PQsendPrepare(conn_, name.c_str(), text.c_str(), 0, nullptr), answer_deadline()));
    if (!prep.ok()) note_failure(prep.res);
    return prep.ok();
  };
  std::vector<OrderColumn> columns;
  const std::string rewritten = translate(sql, {}, &columns);
  if (columns.empty()) return prepare_text(rewritten);
  const std::vector<bool> all_bare(columns.size(), true);
  if (!prepare_text(translate(sql, all_bare, nullptr))) return false;
  const std::vector<bool> bare = not_null_columns(name, columns);
  if (bare == all_bare) return true;
  Result gone(exec("DEALLOCATE " + name));
  return prepare_text(translate(sql, bare, nullptr));
}

std::vector<bool> PostgresDriver::not_null_columns(const std::string& name,
                                                   const std::vector<OrderColumn>& columns) {
  std::vector<bool> out(columns.size(), false);
  Result shape(command_result(PQsendDescribePrepared(conn_, name.c_str()), answer_deadline()));
  if (!shape.ok()) return out;
  const char* kColumnSql =
      "select c.relname, a.attname, a.attnotnull from pg_catalog.pg_attribute a "
      "join pg_catalog.pg_class c on c.oid = a.attrelid where a.attrelid = $1 and a.attnum = $2";
  // A column the result does not show (an order among equal values by a
  // table's id, say) is looked up by name in the one table that every
  // column of the result comes from, where there is one: the name can mean
  // no other column of that statement.
  const char* kNamedColumnSql =
      "select c.relname, a.attname, a.attnotnull from pg_catalog.pg_attribute a "
      "join pg_catalog.pg_class c on c.oid = a.attrelid "
      "where a.attrelid = $1 and a.attname = $2 and a.attnum > 0 and not a.attisdropped";
  Oid only_table = InvalidOid;
  for (int f = 0; f < PQnfields(shape.res); ++f) {
    const Oid table = PQftable(shape.res, f);
    if (table == InvalidOid || (only_table != InvalidOid && table != only_table)) {
      only_table = InvalidOid;
      break;
    }
    only_table = table;
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    const OrderColumn& column = columns[k];
    // The result column of that name; an unqualified name means it even
    // where a table column has the same name.
    int field = -1;
    for (int f = 0; f < PQnfields(shape.res); ++f) {
      if (PQfname(shape.res, f) != column.name) continue;
      if (field >= 0) {
        field = -1;  // named twice: no guessing
        break;
      }
      field = f;
    }
    std::string table;
    std::string attribute;
    const char* sql = kColumnSql;
    if (field >= 0) {
      if (PQftable(shape.res, field) == 0 || PQftablecol(shape.res, field) <= 0) continue;
      table = std::to_string(PQftable(shape.res, field));
      attribute = std::to_string(PQftablecol(shape.res, field));
    } else {
      bool shown = false;
      for (int f = 0; f < PQnfields(shape.res) && !shown; ++f) shown = PQfname(shape.res, f) == column.name;
      if (shown || only_table == InvalidOid) continue;  // named twice, or no one table
      table = std::to_string(only_table);
      attribute = column.name;
      sql = kNamedColumnSql;
    }
    const char* values[] = {table.c_str(), attribute.c_str()};
    Result found(command_result(PQsendQueryParams(conn_, sql, 2, nullptr, values, nullptr, nullptr, 0),
                                answer_deadline()));
    if (!found.ok() || PQntuples(found.res) != 1) continue;
    const bool not_null = std::string_view(PQgetvalue(found.res, 0, 2)) == "t";
    // "t.c" names column c of table t, which must be the result column's own.
    const bool same_column = column.table.empty() ||
                             (column.table == PQgetvalue(found.res, 0, 0) &&
                              column.name == PQgetvalue(found.res, 0, 1));
    out[k] = not_null && same_column;
  }
  return out;
}

std::unique_ptr<PostgresDriver::Result> PostgresDriver::run(std::string_view sql,
                                                            const std::vector<Value>& params) {
  settle_running();
  if (!ready()) return nullptr;
  const Bound b(params);
  int sent = 0;
  if (!preparable(sql)) {
    const std::string translated = translate_sql(sql);
    sent = PQsendQueryParams(conn_, translated.c_str(), b.count(), nullptr, b.values.data(),
                             b.lengths.data(), b.formats.data(), 0);
  } else {
    const std::string* name = statement_name(sql);
    if (name == nullptr) return nullptr;
    sent = PQsendQueryPrepared(conn_, name->c_str(), b.count(), b.values.data(), b.lengths.data(),
                               b.formats.data(), 0);
  }
  PGresult* res = command_result(sent, answer_deadline());
  auto result = std::make_unique<Result>(res);
  if (res == nullptr || !result->ok()) {
    note_failure(res);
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
  settle_running();
  if (!ready()) return nullptr;
  const Bound b(params);
  int sent = 0;
  if (!preparable(sql)) {
    const std::string translated = translate_sql(sql);
    sent = PQsendQueryParams(conn_, translated.c_str(), b.count(), nullptr, b.values.data(),
                             b.lengths.data(), b.formats.data(), 0);
  } else {
    const std::string* name = statement_name(sql);
    if (name == nullptr) return nullptr;
    sent = PQsendQueryPrepared(conn_, name->c_str(), b.count(), b.values.data(), b.lengths.data(),
                               b.formats.data(), 0);
  }
  if (sent == 0) {
    note_failure(nullptr);
    discard_results();
    return nullptr;
  }
  // Without single-row mode the rows come as one result: slower to hold,
  // never wrong.
  PQsetSingleRowMode(conn_);
  PGresult* first = next_result(answer_deadline());
  const ExecStatusType status = first != nullptr ? PQresultStatus(first) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE) {
    auto cursor = std::make_unique<PostgresCursor>(this, first, true);
    running_ = cursor.get();
    return cursor;
  }
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    // A statement that fails before its first row fails here, whole.
    note_failure(first);
    PQclear(first);
    discard_results();
    return nullptr;
  }
  discard_results();
  return std::make_unique<PostgresCursor>(this, first, false);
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

std::string PostgresDriver::brief_lock_wait_sql() const { return "SET LOCAL lock_timeout = '500ms'"; }

std::string PostgresDriver::set_not_null_sql(std::string_view table, std::string_view column) const {
  return "ALTER TABLE " + std::string(table) + " ALTER COLUMN " + std::string(column) + " SET NOT NULL";
}

std::string PostgresDriver::index_column_sql(const ColumnDef& column) const {
  // The order the rewritten ORDER BY asks of a column that may hold nulls:
  // NULLS FIRST ascending, and NULLS LAST descending by reading it backwards.
  return column.nullable ? column.name + " NULLS FIRST" : column.name;
}

}  // namespace rt
