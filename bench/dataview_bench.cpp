// Speed and size of the data-view engine against plain SQLite, on the
// register's asset list `d_product_fixed` over the program's own schema.
//
// Retrieve: a store reading the list's 100,000 rows, against the tight
// packed loop of bench_support.h (the same SELECT into the same packed rows
// with exact decimals, in a reused buffer). Goals: at most 1.15x the time;
// the memory the rows hold after repeated retrieves at most 1.1x; the time
// per row flat from 10,000 to 1,000,000 rows. The floor (every cell read,
// nothing kept) shows how far both are from SQLite itself.
//
// Update: the 100,000 `sort` values changed and written by one Update,
// against the same UPDATE prepared once and run per row in one transaction
// (each checked to have found its row). Goal: at most 1.5x. The rollback
// after each run is not timed, on either side.
//
// The sides run in turns; each line prints the medians and the spread of
// the runs' ratios (the goal is read against the median).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dataviews/dataviews.h"
#include "host/frame/schema.h"
#include "runtime/core/memory.h"
#include "runtime/dataview/datastore.h"
#include "runtime/db/transaction.h"

namespace {

constexpr long kRows = 100000;
constexpr long kMillion = 1000000;

const rt::DwDefinition& definition() { return dataviews::d_product_fixed(); }

// A database file of the program's schema holding `rows` assets.
class Database {
 public:
  explicit Database(long rows) {
    folder_ = std::filesystem::temp_directory_path() / ("fa_dataview_bench_" + std::to_string(rows));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bench.db").string();
    rt::Transaction t;
    t.Database = path_;
    if (t.Connect() != 0 || host::create_schema(t) != 0) {
      std::fprintf(stderr, "database: %s\n", t.SQLErrText.c_str());
      std::exit(1);
    }
    const char* names[] = {"联想台式电脑", "惠普激光打印机 M1136", "办公桌椅（套）", "戴尔显示器 27 英寸"};
    const char* sorts[] = {"办公设备", "电子设备", "家具", "电器"};
    const char* depts[] = {"财务部", "行政部", "技术部", "仓储部"};
    for (long i = 0; i < rows; ++i) {
      const std::string date = "2020-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
      const std::vector<rt::Value> v{
          "FA" + std::to_string(1000000 + i), names[i % 4], "SN-2024-" + std::to_string(100000 + i), "台",
          sorts[i % 4], "联想", "联想集团", depts[i % 4], "张三", "三楼东侧仓库", "自购", "平均年限法", "在用",
          "李四", *rt::Decimal::parse(std::to_string(4000 + i % 2000) + ".50"), *rt::Decimal::parse("5"),
          1 + i % 5, 5 + i % 10, *rt::Decimal::parse(std::to_string(100 + i % 900) + ".25"),
          *rt::Decimal::parse("249.975"), date, date, date, "备注一", "", "", "", i + 1, "否"};
      if (t.Execute("insert into Product_fixed (p_id, p_name, p_sn, p_int, p_sort, p_brand, p_supplier, "
                    "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, p_states, p_useperson, "
                    "p_total, p_oldrate, p_qty, p_maxyear, p_price, p_oldtotal, p_makedate, p_usedate, "
                    "p_indate, p_content1, p_content2, p_content3, p_content4, sort, p_stop) values (?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    v) != 0) {
        std::fprintf(stderr, "insert: %s\n", t.SQLErrText.c_str());
        std::exit(1);
      }
    }
    t.Commit();
    t.Disconnect();
  }
  ~Database() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

Database& hundred_thousand() {
  static Database db(kRows);
  return db;
}

// The engine's side: the transaction object and a store over the list.
class Engine {
 public:
  explicit Engine(const std::string& path, const std::string& limit = "") {
    sqlca_.Database = path;
    if (sqlca_.Connect() != 0) std::exit(1);
    store_.set_definition(definition());
    store_.SetTransObject(sqlca_);
    if (!limit.empty()) store_.SetSQLSelect(definition().select + " limit " + limit);
  }
  rt::DataStore& store() { return store_; }
  rt::Transaction& sqlca() { return sqlca_; }

  // Reads the list's SELECT through a cursor, keeping nothing: the
  // connection's page cache and statement are then as a retrieve leaves them.
  void warm() {
    auto cursor = sqlca_.Query(store_.GetSQLSelect());
    while (cursor && cursor->next()) {
    }
    cursor.reset();
    sqlca_.Rollback();
  }

  double retrieve() {
    const double t = bench::timed([&] { store_.Retrieve(); });
    sqlca_.Rollback();  // end the read, as the next command would
    return t;
  }
  // One Update of every row's `sort`; the changes before and the rollback
  // after are not timed.
  double update() {
    for (long i = 1; i <= store_.RowCount(); ++i) store_.SetItem(i, "sort", rt::Value(i + 7));
    int rc = 0;
    const double t = bench::timed([&] { rc = store_.Update(); });
    if (rc != 1) std::fprintf(stderr, "update failed: %s\n", sqlca_.SQLErrText.c_str());
    sqlca_.Rollback();
    store_.ResetUpdate();
    return t;
  }

 private:
  rt::Transaction sqlca_;
  rt::DataStore store_;
};

// The plain side: one connection, the statements prepared once.
class Plain {
 public:
  explicit Plain(const std::string& path, const std::string& limit = "") : cells_(bench::cells_of(definition())) {
    db_ = bench::open_like_the_driver(path);
    select_ = bench::prepare(db_, definition().select + (limit.empty() ? "" : " limit " + limit));
    update_ = bench::prepare(db_, "UPDATE Product_fixed SET sort = ? WHERE p_id = ?");
  }
  ~Plain() {
    sqlite3_finalize(select_);
    sqlite3_finalize(update_);
    sqlite3_close(db_);
  }
  const bench::PackedRows& rows() const { return rows_; }

  double retrieve() { return bench::timed([&] { rows_.read(select_, cells_); }); }
  double floor() {
    uint64_t sum = 0;
    const double t = bench::timed([&] { sum = bench::read_floor(select_, cells_); });
    benchmark::DoNotOptimize(sum);
    return t;
  }
  // The keys the update names, as the last retrieve read them (untimed).
  void take_keys() {
    keys_.clear();
    sqlite3_stmt* st = bench::prepare(db_, "select p_id from Product_fixed");
    while (sqlite3_step(st) == SQLITE_ROW)
      keys_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
  }
  double update() {
    const double t = bench::timed([&] {
      bench::exec(db_, "BEGIN IMMEDIATE");
      int64_t position = 7;
      for (const std::string& key : keys_) {
        sqlite3_bind_int64(update_, 1, ++position);
        sqlite3_bind_text(update_, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(update_) != SQLITE_DONE || sqlite3_changes(db_) != 1)
          std::fprintf(stderr, "update: %s\n", sqlite3_errmsg(db_));
        sqlite3_reset(update_);
      }
    });
    bench::exec(db_, "ROLLBACK");
    return t;
  }

 private:
  std::vector<bench::Cell> cells_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  bench::PackedRows rows_;
  std::vector<std::string> keys_;
};

// ------------------------------------------------------------------ Google Benchmark runs

void BM_StoreRetrieve(benchmark::State& state) {
  Engine engine(hundred_thousand().path());
  for (auto _ : state) state.SetIterationTime(engine.retrieve());
  state.counters["rows"] = static_cast<double>(engine.store().RowCount());
}
BENCHMARK(BM_StoreRetrieve)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TightRetrieve(benchmark::State& state) {
  Plain plain(hundred_thousand().path());
  for (auto _ : state) state.SetIterationTime(plain.retrieve());
  state.counters["rows"] = static_cast<double>(plain.rows().rows());
}
BENCHMARK(BM_TightRetrieve)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FloorRetrieve(benchmark::State& state) {
  Plain plain(hundred_thousand().path());
  for (auto _ : state) state.SetIterationTime(plain.floor());
}
BENCHMARK(BM_FloorRetrieve)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StoreUpdate(benchmark::State& state) {
  Engine engine(hundred_thousand().path());
  engine.retrieve();
  for (auto _ : state) state.SetIterationTime(engine.update());
}
BENCHMARK(BM_StoreUpdate)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TightUpdate(benchmark::State& state) {
  Plain plain(hundred_thousand().path());
  plain.take_keys();
  for (auto _ : state) state.SetIterationTime(plain.update());
}
BENCHMARK(BM_TightUpdate)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ summary

// `parts` names the parts to run ("retrieve,memory,update,linear"); empty runs all.
void summary(const std::string& parts) {
  auto wanted = [&](const char* part) { return parts.empty() || parts.find(part) != std::string::npos; };
  const std::string& path = hundred_thousand().path();
  std::printf("\nd_product_fixed on SQLite, the engine against plain loops\n");
  if (wanted("retrieve")) {
    Engine engine(path);
    Plain plain(path);
    const bench::Turns t(9, {[&] { return engine.retrieve(); }, [&] { return plain.retrieve(); },
                            [&] { return plain.floor(); }});
    std::printf("Retrieve of %ld rows:\n", engine.store().RowCount());
    bench::print_ratio(t, 0, "store", 1, "tight packed loop", 1.15);
    bench::print_ratio(t, 0, "store", 2, "floor (every cell read, nothing kept)", 0);
  }
  if (wanted("memory")) {
    // What the rows hold once the same retrieve has run a few times.
    size_t store_bytes = 0, plain_bytes = 0, after_first = 0;
    {
      Engine engine(path);
      engine.warm();
      const size_t before = bench::heap_in_use();
      engine.retrieve();
      after_first = bench::heap_in_use() - before;
      for (int i = 0; i < 4; ++i) engine.retrieve();
      store_bytes = bench::heap_in_use() - before;
    }
    {
      Plain plain(path);
      plain.floor();
      const size_t before = bench::heap_in_use();
      for (int i = 0; i < 5; ++i) plain.retrieve();
      plain_bytes = bench::heap_in_use() - before;
    }
    std::printf("Memory after 5 retrieves: store %.1f MB (%.1f MB after the first), tight packed loop %.1f MB; "
                "ratio %.3f (goal <= 1.10)\n",
                store_bytes / 1e6, after_first / 1e6, plain_bytes / 1e6,
                static_cast<double>(store_bytes) / static_cast<double>(plain_bytes));
  }
  if (wanted("update")) {
    Engine engine(path);
    engine.retrieve();
    Plain plain(path);
    plain.take_keys();
    const bench::Turns t(5, {[&] { return engine.update(); }, [&] { return plain.update(); }});
    std::printf("Update of %ld sort values:\n", kRows);
    bench::print_ratio(t, 0, "store", 1, "tight prepared loop", 1.5);
  }
  if (wanted("linear")) {
    std::printf("Retrieve per row from 10,000 to 1,000,000 rows (filling a database of %ld)...\n", kMillion);
    Database million(kMillion);
    double first_store = 0, first_plain = 0;
    for (long n : {10000L, 100000L, kMillion}) {
      const std::string limit = std::to_string(n);
      Engine engine(million.path(), limit);
      Plain plain(million.path(), limit);
      const bench::Turns t(n == kMillion ? 3 : 7,
                           {[&] { return engine.retrieve(); }, [&] { return plain.retrieve(); }});
      // The best run of each side: a run the machine's load slowed is no
      // measure of how the time grows with the rows.
      const double store_row = t.times(0).best / static_cast<double>(n);
      const double plain_row = t.times(1).best / static_cast<double>(n);
      if (first_store == 0) {
        first_store = store_row;
        first_plain = plain_row;
      }
      std::printf("  %7ld rows, best of %d: store %.3f us a row (x%.2f of 10,000), tight packed loop %.3f us a row "
                  "(x%.2f); ratio of the runs %.2f (best %.2f, worst %.2f)\n",
                  n, t.runs(), store_row * 1e6, store_row / first_store, plain_row * 1e6, plain_row / first_plain,
                  t.ratios(0, 1).median, t.ratios(0, 1).best, t.ratios(0, 1).worst);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  // --summary=PARTS: only those parts of the closing summary (see summary()).
  std::string parts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--summary=", 0) != 0) continue;
    parts = arg.substr(10);
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    --i;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  hundred_thousand();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary(parts);
  return 0;
}
