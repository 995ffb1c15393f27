// The transaction object against the raw SQLite C API, in the same run.
//
// Both sides insert 100,000 realistic asset rows into Product_fixed in one
// transaction with a prepared statement, and read them back into plain
// values (texts, whole numbers, exact decimals). The schema is the program's
// own, so both pay for the same length checks. At the end the run prints the
// rows per second of each side and their ratio; the goal is at least 0.8.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/frame/schema.h"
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

sqlite3* raw_open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::abort();
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=OFF;", nullptr, nullptr, nullptr);
  rt::SqliteDriver::register_functions(db);
  return db;
}

// ------------------------------------------------------------------ inserts

void insert_sqlca(const std::string& file) {
  rt::Transaction t;
  t.Database = file;
  if (t.Connect() != 0) std::abort();
  std::vector<rt::Value> params;
  params.reserve(slots().size());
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
}

void insert_raw(const std::string& file) {
  sqlite3* db = raw_open(file);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, insert_sql().c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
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
        const std::string v = a.decimals[s.index].normalized().to_string();
        sqlite3_bind_text(stmt, col, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      }
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
    sqlite3_reset(stmt);
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

template <void (*Insert)(const std::string&)>
void BM_Insert(benchmark::State& state) {
  assets();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string file = fresh_database("insert.db");
    state.ResumeTiming();
    Insert(file);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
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

void read_sqlca(std::vector<Asset>& out) {
  rt::Transaction t;
  t.Database = filled_database();
  if (t.Connect() != 0) std::abort();
  auto c = t.Query(select_sql());
  if (!c) std::abort();
  while (c->next()) {
    Asset& a = out.emplace_back();
    int col = 0;
    for (const Slot& s : slots()) {
      if (s.kind == rt::ColumnKind::Char) {
        a.texts[s.index] = c->get_text(col);
      } else if (s.kind == rt::ColumnKind::Long) {
        a.longs[s.index] = c->get_long(col);
      } else {
        a.decimals[s.index] = c->get_decimal(col);
      }
      ++col;
    }
  }
  t.Rollback();
}

void read_raw(std::vector<Asset>& out) {
  sqlite3* db = raw_open(filled_database());
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, select_sql().c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    Asset& a = out.emplace_back();
    int col = 0;
    for (const Slot& s : slots()) {
      if (s.kind == rt::ColumnKind::Char) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        a.texts[s.index].assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
      } else if (s.kind == rt::ColumnKind::Long) {
        a.longs[s.index] = sqlite3_column_int64(stmt, col);
      } else if (sqlite3_column_type(stmt, col) != SQLITE_NULL) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        a.decimals[s.index] =
            rt::Decimal::parse(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))))
                .value_or(rt::Decimal());
      } else {
        a.decimals[s.index] = rt::Decimal();
      }
      ++col;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

template <void (*Read)(std::vector<Asset>&)>
void BM_Read(benchmark::State& state) {
  filled_database();
  std::vector<Asset> out;
  for (auto _ : state) {
    state.PauseTiming();
    out.clear();
    out.reserve(kRows);
    state.ResumeTiming();
    Read(out);
    if (out.size() != static_cast<size_t>(kRows)) std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Insert<insert_sqlca>)->Name("insert/sqlca")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Insert<insert_raw>)->Name("insert/raw")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read<read_sqlca>)->Name("read/sqlca")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Read<read_raw>)->Name("read/raw")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints every run as usual and keeps the rates for the closing comparison.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rates[r.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* what : {"insert", "read"}) {
    const std::string base = what;
    const auto ours = reporter.rates.find(base + "/sqlca");
    const auto raw = reporter.rates.find(base + "/raw");
    if (ours == reporter.rates.end() || raw == reporter.rates.end()) continue;
    std::printf("%-6s sqlca %9.0f rows/s   raw SQLite %9.0f rows/s   ratio %.2f (goal >= 0.80)\n",
                what, ours->second, raw->second, ours->second / raw->second);
  }
  benchmark::Shutdown();
  return 0;
}
