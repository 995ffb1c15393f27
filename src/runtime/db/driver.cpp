// What every driver shares: cursor bookkeeping, the DDL frame around each
// dialect's column types, and the choice of driver by DBMS name.
#include "runtime/db/driver.h"

#include <cctype>

#include "runtime/values/text_util.h"
#include "runtime/db/postgres_driver.h"
#include "runtime/db/sqlite_driver.h"

namespace rt {

// Registers the cursor with its driver, so that the driver can detach it later; a cursor made
// without a driver stays unregistered.
DriverCursor::DriverCursor(Driver* driver) : driver_(driver) {
  if (driver_ != nullptr) driver_->attach(this);
}

DriverCursor::~DriverCursor() {
  if (driver_ != nullptr) driver_->forget(this);
}

// Clearing both pointers means that a detached cursor's destructor no longer calls forget, and its
// later reports reach no owner.
void DriverCursor::detach() {
  driver_ = nullptr;
  owner_ = nullptr;
}

void DriverCursor::finished() {
  if (owner_ != nullptr) owner_->cursor_finished(rows_read_);
}

void DriverCursor::statement_ended(bool ok) {
  if (owner_ != nullptr) owner_->cursor_statement_ended(this, ok);
}

// The owner is told before the driver, because the message is then moved into the driver's error
// and would no longer be reliable afterwards.
void DriverCursor::failed_with(std::string message, long code) {
  failed_ = true;
  if (owner_ != nullptr) owner_->cursor_failed(message, code);
  if (driver_ != nullptr) driver_->set_error(std::move(message), code);
}

Driver::~Driver() { detach_cursors(); }

// The list is moved out and cleared first, so the driver ends with no cursors whatever detach
// does, and each cursor drops its pointer to this driver.
void Driver::detach_cursors() {
  auto live = std::move(cursors_);
  cursors_.clear();
  for (DriverCursor* c : live) c->detach();
}

bool Driver::ready() {
  if (is_open()) return true;
  // Code -1 marks a connection error; lost_ picks which text is reported.
  set_error(lost_ ? "the connection to the database was lost" : "not connected", -1);
  return false;
}

std::string Driver::insert_returning(std::string_view insert_sql,
                                     std::string_view id_column) const {
  std::string_view sql = insert_sql;
  // Trailing blanks and semicolons go, so that the clause joins the statement itself: "INSERT INTO
  // t (a) VALUES (?);\n" with id gives "INSERT INTO t (a) VALUES (?) RETURNING id".
  while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) {
    sql.remove_suffix(1);
  }
  return std::string(sql) + " RETURNING " + std::string(id_column);
}

std::string Driver::locking_select(std::string_view select_sql) const {
  std::string_view sql = select_sql;
  while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) {
    sql.remove_suffix(1);
  }
  return std::string(sql) + " FOR UPDATE";
}

std::string Driver::literal(const Value& v) const {
  switch (v.type()) {
    case ValueType::Null:
      return "NULL";
    case ValueType::Long:
      return std::to_string(v.long_value());
    case ValueType::Decimal:
      return "'" + v.decimal().normalized().to_string() + "'";
    case ValueType::Text: {
      // A quote is doubled, so that O'Neil becomes 'O''Neil'.
      std::string s = "'";
      for (char ch : v.text()) {
        if (ch == '\'') s += '\'';
        s += ch;
      }
      return s + "'";
    }
    case ValueType::Blob:
      break;
  }
  return "NULL";  // blob defaults are not part of any schema
}

// The statements come out in this order: the table, then one per index, then the dialect's table
// rules. An index column the table does not define is written by its name as given.
std::vector<std::string> Driver::create_table_sql(const TableDef& table) const {
  std::vector<std::string> out;
  std::string sql = "CREATE TABLE IF NOT EXISTS " + table.name + " (";
  bool first = true;
  for (const ColumnDef& c : table.columns) {
    sql += first ? "\n  " : ",\n  ";
    first = false;
    sql += column_sql(c);
  }
  if (!table.primary_key.empty()) {
    sql += ",\n  PRIMARY KEY (";
    for (size_t i = 0; i < table.primary_key.size(); ++i) {
      if (i > 0) sql += ", ";
      sql += table.primary_key[i];
    }
    sql += ")";
  }
  sql += "\n)";
  out.push_back(std::move(sql));
  for (const IndexDef& ix : table.indexes) {
    std::string s = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                    ix.name + " ON " + table.name + " (";
    for (size_t i = 0; i < ix.columns.size(); ++i) {
      if (i > 0) s += ", ";
      const ColumnDef* column = table.find(ix.columns[i]);
      s += column != nullptr ? index_column_sql(*column) : ix.columns[i];
    }
    out.push_back(s + ")");
  }
  for (std::string& s : table_rules_sql(table)) out.push_back(std::move(s));
  return out;
}

std::unique_ptr<Driver> make_driver(std::string_view dbms) {
  // Names match regardless of case; an unknown DBMS yields nullptr, so callers must check for it.
  if (dw::iequals(dbms, "SQLite") || dw::iequals(dbms, "SQLite3")) {
    return std::make_unique<SqliteDriver>();
  }
  if (dw::iequals(dbms, "PostgreSQL") || dw::iequals(dbms, "Postgres")) {
    return std::make_unique<PostgresDriver>();
  }
  return nullptr;
}

}  // namespace rt
