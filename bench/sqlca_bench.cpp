// The transaction object against the raw SQLite C API, in the same run.
//
// Both sides insert 100,000 realistic asset rows into Product_fixed in one
// transaction with one prepared statement, and read them back into plain
// values (texts, whole numbers, exact decimals) in a container reused from
// one read to the next. The schema is the program's own, so both pay for the
// same length checks. Both connect as the program's driver does, before the
// clock starts; a fresh database for each insert is made outside the time
// too. The sides run in turns; the summary prints the medians and the spread
// of the runs' ratios (the goal, the transaction object at least 0.8 of the
// raw API's rows per second, is read against the median), and the floor for
// the read (every cell read, nothing kept).
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/frame/schema.h"
#include "runtime/core/memory.h"
#include "runtime/db/sqlite_driver.h"
#include "runtime/db/transaction.h"

namespace {

constexpr int kRows = 100000;

// One asset as a program holds it: 22 texts, 5 whole numbers, 9 decimals.
struct Asset {
  std::array<std::string, 22> texts;
  std::array<int64_t, 5> longs{};
  std::array<rt::Decimal, 9> decimals;
};

// Where each column of Product_fixed lives in an Asset.
struct Slot {
  rt::ColumnKind kind;
  int index;
  bool stored_null;  // the five depreciation columns are never stored
};

const std::vector<Slot>& slots() {
  static const std::vector<Slot> s = [] {
    std::vector<Slot> out;
    int t = 0, l = 0, d = 0;
    for (const rt::ColumnDef& c : host::find_table("Product_fixed")->columns) {
      const bool depreciation = c.name == "p_useyear" || c.name == "p_usemounth" ||
                                c.name == "p_mounthworth" || c.name == "p_allold" ||
                                c.name == "p_mounthold";
      switch (c.kind) {
        case rt::ColumnKind::Char: out.push_back({c.kind, t++, depreciation}); break;
        case rt::ColumnKind::Long: out.push_back({c.kind, l++, depreciation}); break;
        default: out.push_back({c.kind, d++, depreciation}); break;
      }
    }
    if (t != 22 || l != 5 || d != 9) std::abort();
    return out;
  }();
  return s;
}

std::string column_list() {
  std::string s;
  for (const rt::ColumnDef& c : host::find_table("Product_fixed")->columns) {
    if (!s.empty()) s += ", ";
    s += c.name;
  }
  return s;
}

const std::string& insert_sql() {
  static const std::string sql = [] {
    std::string marks;
    for (size_t i = 0; i < slots().size(); ++i) marks += i ? ", ?" : "?";
    return "insert into Product_fixed (" + column_list() + ") values (" + marks + ")";
  }();
  return sql;
}

const std::string& select_sql() {
  static const std::string sql = "select " + column_list() + " from Product_fixed";
  return sql;
}

rt::Decimal dec(const char* s) { return *rt::Decimal::parse(s); }

const std::vector<Asset>& assets() {
  static const std::vector<Asset> rows = [] {
    const char* names[] = {"联想笔记本电脑 ThinkPad X1", "惠普激光打印机 M1136", "办公桌椅（套）",
                           "戴尔显示器 27 英寸", "格力空调 KFR-35GW"};
    const char* sorts[] = {"电子设备", "办公设备", "家具", "电器"};
    const char* depts[] = {"财务部", "行政部", "技术部", "仓储部"};
    std::vector<Asset> out(kRows);
    for (int i = 0; i < kRows; ++i) {
      Asset& a = out[i];
      char id[32];
      std::snprintf(id, sizeof id, "ZC2024-%06d", i);
      const std::string date = "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
      a.texts = {id, names[i % 5], "SN" + std::to_string(9000000 + i), sorts[i % 4], "联想",
                 "联想（北京）有限公司", depts[i % 4], "张三", "三号楼 201 室", "自购", "平均年限法",
                 "在用", "李四", "台", date, date, date, "按合同采购", "", "", "", "否"};
      a.longs = {1 + i % 3, 5, i, 0, 0};
      const rt::Decimal price = dec("5999.5") + rt::Decimal(i % 100);
      const rt::Decimal total = price * rt::Decimal(a.longs[0]);
      a.decimals = {total, price, (total * dec("5") / rt::Decimal(100)).round(2), dec("5"),
                    dec("0.19"), dec("0.0158333333333333"), {}, {}, {}};
    }
    return out;
  }();
  return rows;
}

// A fresh database file holding the program's schema and nothing else.
std::string fresh_database(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / "fa_sqlca_bench";
  std::filesystem::create_directories(folder);
  const auto file = folder / name;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(file.string() + suffix);
  }
  rt::Transaction t;
  t.Database = file.string();
  if (t.Connect() != 0 || host::create_schema(t) != 0) std::abort();
  t.Disconnect();
  return file.string();
}

// ------------------------------------------------------------------ inserts

double insert_sqlca(const std::string& file) {
  rt::Transaction t;
  t.Database = file;
  if (t.Connect() != 0) std::abort();
  std::vector<rt::Value> params;
  params.reserve(slots().size());
  const double seconds = bench::timed([&] {
    for (const Asset& a : assets()) {
      params.clear();
      for (const Slot& s : slots()) {
        if (s.stored_null) {
          params.emplace_back();
        } else if (s.kind == rt::ColumnKind::Char) {
          params.emplace_back(a.texts[s.index]);
        } else if (s.kind == rt::ColumnKind::Long) {
          params.emplace_back(static_cast<long long>(a.longs[s.index]));
        } else {
          params.emplace_back(a.decimals[s.index]);
        }
      }
      if (t.Execute(insert_sql(), params) != 0) std::abort();
    }
    if (t.Commit() != 0) std::abort();
  });
  t.Disconnect();
  return seconds;
}

double insert_raw(const std::string& file) {
  sqlite3* db = bench::open_like_the_driver(file);
  sqlite3_stmt* stmt = nullptr;
  const double seconds = bench::timed([&] {
    stmt = bench::prepare(db, insert_sql());
    bench::exec(db, "BEGIN IMMEDIATE");
    for (const Asset& a : assets()) {
      int col = 0;
      for (const Slot& s : slots()) {
        ++col;
        if (s.stored_null) {
          sqlite3_bind_null(stmt, col);
        } else if (s.kind == rt::ColumnKind::Char) {
          const std::string& v = a.texts[s.index];
          sqlite3_bind_text(stmt, col, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        } else if (s.kind == rt::ColumnKind::Long) {
          sqlite3_bind_int64(stmt, col, a.longs[s.index]);
        } else {
          // The canonical text, as the driver binds a decimal.
          const std::string v = a.decimals[s.index].normalized().to_string();
          sqlite3_bind_text(stmt, col, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
      sqlite3_reset(stmt);
    }
    bench::exec(db, "COMMIT");
  });
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return seconds;
}

// ------------------------------------------------------------------ reads

const std::string& filled_database() {
  static const std::string file = [] {
    const std::string f = fresh_database("read.db");
    insert_raw(f);
    return f;
  }();
  return file;
}

// Each side keeps its rows in `out`, sized once and written over on every
// read, so no text is allocated again once it has its room.
class SqlcaReader {
 public:
  SqlcaReader() {
    t_.Database = filled_database();
    if (t_.Connect() != 0) std::abort();
  }
  double read(std::vector<Asset>& out) {
    return bench::timed([&] {
      auto c = t_.Query(select_sql());
      if (!c) std::abort();
      size_t row = 0;
      while (c->next()) {
        Asset& a = out[row++];
        int col = 0;
        for (const Slot& s : slots()) {
          if (s.kind == rt::ColumnKind::Char) {
            std::string_view text;
            if (c->read_text(col, text)) a.texts[s.index].assign(text);
            else a.texts[s.index].clear();
          } else if (s.kind == rt::ColumnKind::Long) {
            a.longs[s.index] = c->get_long(col);
          } else {
            a.decimals[s.index] = c->get_decimal(col);
          }
          ++col;
        }
      }
      if (row != out.size()) std::abort();
      c.reset();
      t_.Rollback();
    });
  }

 private:
  rt::Transaction t_;
};

class RawReader {
 public:
  RawReader() {
    db_ = bench::open_like_the_driver(filled_database());
    stmt_ = bench::prepare(db_, select_sql());
    for (const Slot& s : slots())
      cells_.push_back(s.kind == rt::ColumnKind::Char   ? bench::Cell::Text
                       : s.kind == rt::ColumnKind::Long ? bench::Cell::Long
                                                        : bench::Cell::Decimal);
  }
  ~RawReader() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  double read(std::vector<Asset>& out) {
    return bench::timed([&] {
      size_t row = 0;
      while (sqlite3_step(stmt_) == SQLITE_ROW) {
        Asset& a = out[row++];
        int col = 0;
        for (const Slot& s : slots()) {
          if (s.kind == rt::ColumnKind::Char) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
            if (p) a.texts[s.index].assign(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
            else a.texts[s.index].clear();
          } else if (s.kind == rt::ColumnKind::Long) {
            a.longs[s.index] = sqlite3_column_int64(stmt_, col);
          } else if (sqlite3_column_type(stmt_, col) != SQLITE_NULL) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
            a.decimals[s.index] =
                rt::Decimal::parse(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))))
                    .value_or(rt::Decimal());
          } else {
            a.decimals[s.index] = rt::Decimal();
          }
          ++col;
        }
      }
      sqlite3_reset(stmt_);
      if (row != out.size()) std::abort();
    });
  }
  double floor() {
    uint64_t sum = 0;
    const double t = bench::timed([&] { sum = bench::read_floor(stmt_, cells_); });
    if (sum == 0) std::abort();
    return t;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<bench::Cell> cells_;
};

void print_rates(const bench::Turns& t) {
  std::printf("  rows/s (medians): sqlca %.0f, raw SQLite %.0f\n", kRows / t.times(0).median,
              kRows / t.times(1).median);
}

}  // namespace

int main() {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  assets();
  filled_database();
  constexpr int kInsertRuns = 5;
  constexpr int kReadRuns = 9;

  const bench::Turns insert(kInsertRuns, {[] { return insert_sqlca(fresh_database("insert.db")); },
                                          [] { return insert_raw(fresh_database("insert.db")); }});

  SqlcaReader sqlca;
  RawReader raw;
  std::vector<Asset> sqlca_rows(kRows), raw_rows(kRows);
  const bench::Turns read(kReadRuns, {[&] { return sqlca.read(sqlca_rows); }, [&] { return raw.read(raw_rows); },
                                      [&] { return raw.floor(); }});
  for (size_t i = 0; i < sqlca_rows.size(); i += 997) {
    if (sqlca_rows[i].texts != raw_rows[i].texts || sqlca_rows[i].longs != raw_rows[i].longs ||
        sqlca_rows[i].decimals != raw_rows[i].decimals) {
      std::fprintf(stderr, "row %zu differs between the sides\n", i);
      return 1;
    }
  }

  std::printf("\nThe transaction object against the raw SQLite API, %d rows (time ratios: the goal of 0.8 of "
              "the raw rate is a ratio of at most 1.25)\n", kRows);
  std::printf("Insert in one transaction:\n");
  bench::print_ratio(insert, 0, "sqlca", 1, "raw SQLite", 1.25);
  print_rates(insert);
  std::printf("Read into plain values:\n");
  bench::print_ratio(read, 0, "sqlca", 1, "raw SQLite", 1.25);
  print_rates(read);
  bench::print_ratio(read, 0, "sqlca", 2, "floor (every cell read, nothing kept)", 0);
  return 0;
}
