// Speed and size of the data-view engine against the driver itself.
//
// Retrieve: a store over a definition shaped like the register's asset list
// (29 columns: 22 texts, 2 longs, 4 decimals and the order) reading 100,000
// rows, against a plain sqlite3 loop reading the same rows into a struct of
// std::string, int64 and double. Goal: within 1.5x the time, and buffers of
// at most 2x the bytes the plain loop holds.
//
// Update: 100,000 changed `sort` values written by one Update in one
// transaction, against a prepared UPDATE in a plain sqlite3 loop. Goal:
// within 2x.
//
// After the benchmarks a summary prints the ratios (best of several runs).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/dataview/datastore.h"
#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"

namespace {

constexpr long kRows = 100000;

const char* const kTextColumns[] = {"p_name",      "p_sn",       "p_int",       "p_sort",
                                    "p_brand",     "p_supplier", "p_savedepartment",
                                    "p_saveperson", "p_address", "p_addtype",   "p_oldtype",
                                    "p_states",    "p_useperson", "p_makedate", "p_usedate",
                                    "p_indate",    "p_content1", "p_content2",  "p_content3",
                                    "p_content4",  "p_stop"};
const char* const kDecimalColumns[] = {"p_total", "p_oldrate", "p_price", "p_oldtotal"};

std::string select_sql() {
  std::string s = "select p_id";
  for (const char* c : kTextColumns) s += std::string(", ") + c;
  s += ", p_qty, p_maxyear";
  for (const char* c : kDecimalColumns) s += std::string(", ") + c;
  s += ", sort from product_fixed";
  return s;
}

const rt::DwDefinition& d_bench_list() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_bench_list";
    d.style = Style::Grid;
    d.select = select_sql();
    d.update_table = "product_fixed";
    d.columns.push_back(char_column("p_id", 50).key());
    for (const char* c : kTextColumns) d.columns.push_back(char_column(c, 255));
    d.columns.push_back(long_column("p_qty"));
    d.columns.push_back(long_column("p_maxyear"));
    for (const char* c : kDecimalColumns) d.columns.push_back(decimal_column(c, 6));
    d.columns.push_back(long_column("sort").updatable());
    return d;
  }();
  return def;
}

struct RawRow {
  std::string p_id;
  std::string texts[21];
  int64_t p_qty = 0, p_maxyear = 0;
  double decimals[4] = {};
  int64_t sort = 0;
};

class Fixture {
 public:
  static Fixture& get() {
    static Fixture f;
    return f;
  }
  const std::string& path() const { return path_; }
  rt::Transaction& sqlca() { return sqlca_; }

 private:
  Fixture() {
    folder_ = std::filesystem::temp_directory_path() / "fa_dataview_bench";
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bench.db").string();
    std::filesystem::remove(path_);
    sqlca_.DBMS = "SQLite";
    sqlca_.Database = path_;
    if (sqlca_.Connect() != 0) std::fprintf(stderr, "connect: %s\n", sqlca_.SQLErrText.c_str());
    std::vector<rt::ColumnDef> cols{rt::ColumnDef::text("p_id", 50).not_null()};
    for (const char* c : kTextColumns) cols.push_back(rt::ColumnDef::text(c, 255));
    cols.push_back(rt::ColumnDef::whole("p_qty"));
    cols.push_back(rt::ColumnDef::whole("p_maxyear"));
    for (const char* c : kDecimalColumns) cols.push_back(rt::ColumnDef::decimal(c, 18, 6));
    cols.push_back(rt::ColumnDef::whole("sort"));
    sqlca_.CreateTable(rt::TableDef{"product_fixed", cols, {"p_id"}, {}});
    std::string insert = "insert into product_fixed (p_id";
    for (const char* c : kTextColumns) insert += std::string(", ") + c;
    insert += ", p_qty, p_maxyear";
    for (const char* c : kDecimalColumns) insert += std::string(", ") + c;
    insert += ", sort) values (?";
    for (size_t i = 1; i < 29; ++i) insert += ", ?";
    insert += ")";
    const char* samples[] = {"联想台式电脑", "SN-2024-000123", "台", "办公设备", "联想", "联想集团",
                             "财务部", "张三", "三楼东侧仓库", "自购", "平均年限法", "在用", "李四",
                             "2020-01-05", "2020-02-01", "2020-02-03", "备注一", "", "", "", "否"};
    for (long i = 0; i < kRows; ++i) {
      std::vector<rt::Value> v;
      v.emplace_back("FA" + std::to_string(100000 + i));
      for (const char* s : samples) v.emplace_back(s);
      v.emplace_back(1 + i % 5);
      v.emplace_back(5 + i % 10);
      v.emplace_back(*rt::Decimal::parse("4999.500000"));
      v.emplace_back(*rt::Decimal::parse("5"));
      v.emplace_back(*rt::Decimal::parse(std::to_string(100 + i % 900) + ".25"));
      v.emplace_back(*rt::Decimal::parse("249.975000"));
      v.emplace_back(i + 1);
      sqlca_.Execute(insert, v);
    }
    sqlca_.Commit();
  }
  ~Fixture() {
    sqlca_.Disconnect();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  std::string path_;
  rt::Transaction sqlca_;
};

// The plain loop: the same SELECT into plain C++ values.
std::vector<RawRow> raw_retrieve(sqlite3* db) {
  std::vector<RawRow> rows;
  rows.reserve(kRows);  // the plain loop is given every advantage
  sqlite3_stmt* st = nullptr;
  const std::string sql = select_sql();
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  auto text = [&](int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, c))) : std::string();
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    RawRow& r = rows.emplace_back();
    r.p_id = text(0);
    for (int i = 0; i < 21; ++i) r.texts[i] = text(1 + i);
    r.p_qty = sqlite3_column_int64(st, 22);
    r.p_maxyear = sqlite3_column_int64(st, 23);
    for (int i = 0; i < 4; ++i) r.decimals[i] = sqlite3_column_double(st, 24 + i);
    r.sort = sqlite3_column_int64(st, 28);
  }
  sqlite3_finalize(st);
  return rows;
}

size_t raw_bytes(const std::vector<RawRow>& rows) {
  size_t total = rows.capacity() * sizeof(RawRow);
  auto heap = [](const std::string& s) {
    // Texts beyond the short-string buffer live on the heap.
    return s.capacity() > 15 ? ((s.capacity() + 1 + 8 + 15) / 16) * 16 : size_t{0};
  };
  for (const auto& r : rows) {
    total += heap(r.p_id);
    for (const auto& t : r.texts) total += heap(t);
  }
  return total;
}

sqlite3* open_raw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Fixture::get().path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  return db;
}

void BM_RawRetrieve(benchmark::State& state) {
  sqlite3* db = open_raw();
  for (auto _ : state) {
    auto rows = raw_retrieve(db);
    benchmark::DoNotOptimize(rows.data());
    state.counters["rows"] = static_cast<double>(rows.size());
  }
  sqlite3_close(db);
}
BENCHMARK(BM_RawRetrieve)->Unit(benchmark::kMillisecond);

void BM_DataStoreRetrieve(benchmark::State& state) {
  auto& f = Fixture::get();
  rt::DataStore ds;
  ds.set_definition(d_bench_list());
  ds.SetTransObject(f.sqlca());
  for (auto _ : state) {
    long n = ds.Retrieve();
    state.counters["rows"] = static_cast<double>(n);
  }
  f.sqlca().Rollback();
}
BENCHMARK(BM_DataStoreRetrieve)->Unit(benchmark::kMillisecond);

void raw_update(sqlite3* db, long offset) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE product_fixed SET sort = ? WHERE p_id = ?", -1, &st, nullptr);
  for (long i = 0; i < kRows; ++i) {
    std::string id = "FA" + std::to_string(100000 + i);
    sqlite3_bind_int64(st, 1, i + offset);
    sqlite3_bind_text(st, 2, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void BM_RawUpdate(benchmark::State& state) {
  auto& f = Fixture::get();
  f.sqlca().Rollback();
  sqlite3* db = open_raw();
  for (auto _ : state) raw_update(db, 7);
  sqlite3_close(db);
}
BENCHMARK(BM_RawUpdate)->Unit(benchmark::kMillisecond);

// One Update of every row's `sort`; the rollback afterwards is not timed.
double store_update_once(rt::DataStore& ds, rt::Transaction& t) {
  for (long i = 1; i <= ds.RowCount(); ++i) ds.SetItem(i, "sort", i + 7);
  auto start = std::chrono::steady_clock::now();
  int rc = ds.Update();
  auto end = std::chrono::steady_clock::now();
  if (rc != 1) std::fprintf(stderr, "update failed: %s\n", t.SQLErrText.c_str());
  t.Rollback();
  ds.ResetUpdate();
  return std::chrono::duration<double>(end - start).count();
}

void BM_DataStoreUpdate(benchmark::State& state) {
  auto& f = Fixture::get();
  rt::DataStore ds;
  ds.set_definition(d_bench_list());
  ds.SetTransObject(f.sqlca());
  ds.Retrieve();
  for (auto _ : state) state.SetIterationTime(store_update_once(ds, f.sqlca()));
}
BENCHMARK(BM_DataStoreUpdate)->UseManualTime()->Unit(benchmark::kMillisecond);

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e99;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void summary() {
  auto& f = Fixture::get();
  sqlite3* db = open_raw();
  size_t raw_size = 0;
  double raw_r = best_of(5, [&] {
    auto rows = raw_retrieve(db);
    raw_size = raw_bytes(rows);
  });
  rt::DataStore ds;
  ds.set_definition(d_bench_list());
  ds.SetTransObject(f.sqlca());
  double store_r = best_of(5, [&] { ds.Retrieve(); });
  f.sqlca().Rollback();
  size_t store_size = ds.buffer_bytes();

  double raw_u = best_of(3, [&] { raw_update(db, 7); });
  double store_u = 1e99;
  for (int i = 0; i < 3; ++i) store_u = std::min(store_u, store_update_once(ds, f.sqlca()));
  sqlite3_close(db);

  std::printf("\nRetrieve %ld rows: store %.1f ms, raw loop %.1f ms, ratio %.2f (goal <= 1.5)\n", kRows,
              store_r * 1e3, raw_r * 1e3, store_r / raw_r);
  std::printf("Buffers: store %.1f MB, raw rows %.1f MB, ratio %.2f (goal <= 2.0)\n", store_size / 1e6,
              raw_size / 1e6, static_cast<double>(store_size) / static_cast<double>(raw_size));
  std::printf("Update %ld sort values: store %.1f ms, raw prepared loop %.1f ms, ratio %.2f (goal <= 2.0)\n",
              kRows, store_u * 1e3, raw_u * 1e3, store_u / raw_u);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture::get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
