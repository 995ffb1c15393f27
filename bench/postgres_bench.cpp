// Speed and memory of a retrieve on PostgreSQL against libpq itself.
//
// The register's asset list (`d_product_fixed`, every asset, ORDER BY sort)
// reads 100,000 rows into a store. Beside it, in the same rounds and in
// turn, the same statement runs in two plain libpq loops over a prepared
// statement:
//   - the tight loop keeps the same values as the store (texts, whole
//     numbers, exact decimals) in a container it reuses, reading the rows
//     as one result or row by row, whichever is faster here;
//   - the floor reads every cell and keeps nothing.
// Goals: the store within 1.2x the tight loop; its peak memory while it
// retrieves within 1.5x the store's own size.
//
// The server comes from the first argument (a libpq connection string) or
// FA_TEST_PG; without either the benchmark says that it skips and ends. It
// works in a schema of its own, dropped at the end.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dataviews/dataviews.h"
#include "shared/asset_rules.h"
#include "host/frame/schema.h"
#include "runtime/core/memory.h"
#include "runtime/dataview/datastore.h"
#include "runtime/db/transaction.h"
#include "runtime/values/decimal.h"

namespace {

constexpr long kRows = 100000;
constexpr int kRounds = 7;

std::string g_conninfo;
std::string g_schema;

std::string with_search_path(const std::string& base) {
  if (base.rfind("postgresql://", 0) == 0 || base.rfind("postgres://", 0) == 0) {
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
           g_schema;
  }
  return base + " options='-csearch_path=" + g_schema + "'";
}

// The list as the register asks for every asset.
std::string list_sql() {
  return dataviews::d_product_fixed().select + " where 1 =1 " + fa::kAssetListOrder;
}

class Fixture {
 public:
  static Fixture& get() {
    static Fixture f;
    return f;
  }
  rt::Transaction& sqlca() { return sqlca_; }
  bool ready() const { return ready_; }

  ~Fixture() {
    sqlca_.Disconnect();
    admin_.Execute("DROP SCHEMA IF EXISTS " + g_schema + " CASCADE");
    admin_.Disconnect();
  }

 private:
  Fixture() {
    admin_.DBMS = "PostgreSQL";
    admin_.Database = g_conninfo;
    admin_.SetAutoCommit(true);
    if (admin_.Connect() != 0 || admin_.Execute("CREATE SCHEMA " + g_schema) != 0) {
      std::fprintf(stderr, "cannot make the schema: %s\n", admin_.SQLErrText.c_str());
      return;
    }
    sqlca_.DBMS = "PostgreSQL";
    sqlca_.Database = with_search_path(g_conninfo);
    if (sqlca_.Connect() != 0 || host::create_schema(sqlca_) != 0) {
      std::fprintf(stderr, "cannot make the tables: %s\n", sqlca_.SQLErrText.c_str());
      return;
    }
    // Assets in the order they were entered, as a register grows.
    const char* fill =
        "insert into Product_fixed (p_id, p_name, p_sn, p_int, p_sort, p_brand, p_supplier, "
        "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, p_states, p_useperson, "
        "p_total, p_oldrate, p_qty, p_maxyear, p_price, p_oldtotal, p_makedate, p_usedate, "
        "p_indate, p_content1, p_content2, p_content3, p_content4, sort, p_stop) "
        "select 'FA' || (100000 + i), '联想台式电脑', 'SN-2024-000123', '台', '办公设备', '联想', "
        "'联想集团', '财务部', '张三', '三楼东侧仓库', '自购', '平均年限法', '在用', '李四', "
        "4999.5, 5, 1 + i % 5, 5 + i % 10, ((100 + i % 900) || '.25')::numeric, 249.975, "
        "'2020-01-05', '2020-02-01', '2020-02-03', '备注一', '', '', '', i + 1, '否' "
        "from generate_series(0, ?) as g(i)";
    if (sqlca_.Execute(fill, {rt::Value(kRows - 1)}) != 0 || sqlca_.Commit() != 0 ||
        admin_.Execute("ANALYZE " + g_schema + ".product_fixed") != 0) {
      std::fprintf(stderr, "cannot fill the table: %s %s\n", sqlca_.SQLErrText.c_str(),
                   admin_.SQLErrText.c_str());
      return;
    }
    ready_ = true;
  }

  rt::Transaction admin_;
  rt::Transaction sqlca_;
  bool ready_ = false;
};

// ---------------------------------------------------------------- raw loops

// The result columns of d_product_fixed in order: 't'ext, 'l'ong, 'd'ecimal.
constexpr char kKinds[] = "ttttttttttttttddllddtttttttlt";
static_assert(sizeof(kKinds) == 30, "29 columns");

// An exact decimal from numeric's text: the digits as a whole number and
// the places after the point, in 64 bits for up to 18 digits.
void parse_decimal(const char* v, size_t len, __int128& mantissa, int& scale) {
  const bool negative = len > 0 && v[0] == '-';
  uint64_t m = 0;
  int places = -1;
  size_t digits = 0;
  for (size_t i = negative ? 1 : 0; i < len; ++i) {
    if (v[i] == '.') {
      places = 0;
      continue;
    }
    m = m * 10 + static_cast<uint64_t>(v[i] - '0');
    ++digits;
    if (places >= 0) ++places;
  }
  if (digits > 18) {  // beyond 64 bits: the library's parser
    const rt::Decimal d = rt::Decimal::parse({v, len}).value_or(rt::Decimal());
    mantissa = d.mantissa();
    scale = d.scale();
    return;
  }
  mantissa = negative ? -static_cast<__int128>(m) : static_cast<__int128>(m);
  scale = places < 0 ? 0 : places;
}

// Rows packed one after another in one buffer that the next retrieve
// reuses: per cell a tag byte, then a text's length and bytes, a whole
// number, or a decimal's mantissa and scale.
class PackedRows {
 public:
  void clear() {
    bytes_.clear();
    starts_.clear();
  }
  void release() {
    std::vector<char>().swap(bytes_);
    std::vector<uint32_t>().swap(starts_);
  }
  size_t rows() const { return starts_.size(); }

  void add_row(PGresult* res, int r) {
    starts_.push_back(static_cast<uint32_t>(bytes_.size()));
    for (int c = 0; kKinds[c] != '\0'; ++c) {
      if (PQgetisnull(res, r, c)) {
        bytes_.push_back(0);
        continue;
      }
      const char* v = PQgetvalue(res, r, c);
      const auto len = static_cast<size_t>(PQgetlength(res, r, c));
      bytes_.push_back(kKinds[c]);
      switch (kKinds[c]) {
        case 't': {
          const auto n = static_cast<uint16_t>(len);
          put(&n, sizeof n);
          put(v, len);
          break;
        }
        case 'l': {
          const int64_t n = std::strtoll(v, nullptr, 10);
          put(&n, sizeof n);
          break;
        }
        default: {
          __int128 mantissa = 0;
          int scale = 0;
          parse_decimal(v, len, mantissa, scale);
          put(&mantissa, sizeof mantissa);
          bytes_.push_back(static_cast<char>(scale));
          break;
        }
      }
    }
  }

 private:
  void put(const void* p, size_t n) {
    const auto* c = static_cast<const char*>(p);
    bytes_.insert(bytes_.end(), c, c + n);
  }
  std::vector<char> bytes_;
  std::vector<uint32_t> starts_;
};

class RawLoop {
 public:
  RawLoop() {
    conn_ = PQconnectdb(with_search_path(g_conninfo).c_str());
    PQclear(PQexec(conn_, "SET standard_conforming_strings = on"));
    PQclear(PQprepare(conn_, "list", list_sql().c_str(), 0, nullptr));
  }
  ~RawLoop() { PQfinish(conn_); }
  RawLoop(const RawLoop&) = delete;
  RawLoop& operator=(const RawLoop&) = delete;

  // The tight loop, the whole result at once.
  size_t keep_whole() {
    rows_.clear();
    whole([&](PGresult* res, int r) { rows_.add_row(res, r); });
    return rows_.rows();
  }
  // The tight loop, row by row as the server sends them.
  size_t keep_streamed() {
    rows_.clear();
    streamed([&](PGresult* res, int r) { rows_.add_row(res, r); });
    return rows_.rows();
  }
  // The floor: every cell read, nothing kept.
  size_t floor_whole() { return touch([&](auto row) { whole(row); }); }
  size_t floor_streamed() { return touch([&](auto row) { streamed(row); }); }
  void release() { rows_.release(); }

 private:
  template <class Reader>
  size_t touch(Reader read) {
    size_t rows = 0;
    size_t bytes = 0;
    read([&](PGresult* res, int r) {
      ++rows;
      for (int c = 0; kKinds[c] != '\0'; ++c) {
        if (!PQgetisnull(res, r, c)) bytes += static_cast<size_t>(PQgetlength(res, r, c)) + *PQgetvalue(res, r, c);
      }
    });
    benchmark::DoNotOptimize(bytes);
    return rows;
  }
  template <class Row>
  void whole(Row row) {
    PGresult* res = PQexecPrepared(conn_, "list", 0, nullptr, nullptr, nullptr, 0);
    const int n = PQntuples(res);
    for (int r = 0; r < n; ++r) row(res, r);
    PQclear(res);
  }
  template <class Row>
  void streamed(Row row) {
    PQsendQueryPrepared(conn_, "list", 0, nullptr, nullptr, nullptr, 0);
    PQsetSingleRowMode(conn_);
    while (PGresult* res = PQgetResult(conn_)) {
      if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) row(res, 0);
      PQclear(res);
    }
  }

  PGconn* conn_ = nullptr;
  PackedRows rows_;
};

// ---------------------------------------------------------------- measuring

// Resident memory now and at its peak since the last reset, in kB.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return 0;
}

// The most memory `work` holds at once beyond what was held before it, in
// bytes: freed memory is handed back first, and the peak counter restarts.
long peak_bytes(const std::function<void()>& work) {
  malloc_trim(0);
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = status_kb("VmRSS:");
  work();
  return (status_kb("VmHWM:") - before) * 1024;
}

void BM_StoreRetrieve(benchmark::State& state) {
  rt::DataStore ds;
  ds.set_definition(dataviews::d_product_fixed());
  ds.SetTransObject(Fixture::get().sqlca());
  ds.SetSQLSelect(list_sql());
  for (auto _ : state) state.counters["rows"] = static_cast<double>(ds.Retrieve());
  Fixture::get().sqlca().Rollback();
}
BENCHMARK(BM_StoreRetrieve)->Unit(benchmark::kMillisecond);

void BM_RawKeepWhole(benchmark::State& state) {
  RawLoop raw;
  for (auto _ : state) state.counters["rows"] = static_cast<double>(raw.keep_whole());
}
BENCHMARK(BM_RawKeepWhole)->Unit(benchmark::kMillisecond);

void BM_RawKeepStreamed(benchmark::State& state) {
  RawLoop raw;
  for (auto _ : state) state.counters["rows"] = static_cast<double>(raw.keep_streamed());
}
BENCHMARK(BM_RawKeepStreamed)->Unit(benchmark::kMillisecond);

void BM_RawFloorWhole(benchmark::State& state) {
  RawLoop raw;
  for (auto _ : state) state.counters["rows"] = static_cast<double>(raw.floor_whole());
}
BENCHMARK(BM_RawFloorWhole)->Unit(benchmark::kMillisecond);

void BM_RawFloorStreamed(benchmark::State& state) {
  RawLoop raw;
  for (auto _ : state) state.counters["rows"] = static_cast<double>(raw.floor_streamed());
}
BENCHMARK(BM_RawFloorStreamed)->Unit(benchmark::kMillisecond);

// Sides of the summary's turns.
enum Side : size_t { kStore, kWhole, kStreamed, kFloorWhole, kFloorStreamed };

void print_line(const bench::Turns& t, const char* what, size_t side) {
  const bench::Spread s = t.times(side);
  const bench::Spread r = t.ratios(kStore, side);
  std::printf("  %-26s %7.1f ms (best %.1f, worst %.1f); store / it %.2f (best %.2f, worst %.2f)\n", what,
              s.median * 1e3, s.best * 1e3, s.worst * 1e3, r.median, r.best, r.worst);
}

// Of two ways to read, the one faster here (by median).
size_t faster(const bench::Turns& t, size_t a, size_t b) { return t.times(b).median < t.times(a).median ? b : a; }

void summary() {
  rt::Transaction& sqlca = Fixture::get().sqlca();
  rt::DataStore ds;
  ds.set_definition(dataviews::d_product_fixed());
  ds.SetTransObject(sqlca);
  ds.SetSQLSelect(list_sql());
  RawLoop raw;

  // Rounds in turn, so that a busy machine slows every side alike.
  long rows = 0;
  const bench::Turns turns(kRounds, {[&] {
                                       const double t = bench::timed([&] { rows = ds.Retrieve(); });
                                       sqlca.Rollback();
                                       return t;
                                     },
                                     [&] { return bench::timed([&] { raw.keep_whole(); }); },
                                     [&] { return bench::timed([&] { raw.keep_streamed(); }); },
                                     [&] { return bench::timed([&] { raw.floor_whole(); }); },
                                     [&] { return bench::timed([&] { raw.floor_streamed(); }); }});
  ds.Reset();
  raw.release();

  // A store of its own, so that its buffers too are taken while measured.
  rt::DataStore fresh;
  fresh.set_definition(dataviews::d_product_fixed());
  fresh.SetTransObject(sqlca);
  fresh.SetSQLSelect(list_sql());
  const long store_peak = peak_bytes([&] { fresh.Retrieve(); });
  sqlca.Rollback();
  const size_t store_bytes = fresh.buffer_bytes();
  fresh.Reset();
  const long whole_peak = peak_bytes([&] { raw.keep_whole(); });
  raw.release();
  const long streamed_peak = peak_bytes([&] { raw.keep_streamed(); });
  raw.release();

  const bench::Spread s = turns.times(kStore);
  std::printf("\nRetrieve of %ld rows of d_product_fixed ordered by sort, %d rounds in turn:\n", rows, kRounds);
  std::printf("  %-26s %7.1f ms (best %.1f, worst %.1f)\n", "store", s.median * 1e3, s.best * 1e3, s.worst * 1e3);
  print_line(turns, "tight loop, whole result", kWhole);
  print_line(turns, "tight loop, row by row", kStreamed);
  print_line(turns, "floor, whole result", kFloorWhole);
  print_line(turns, "floor, row by row", kFloorStreamed);
  const size_t tighter = faster(turns, kWhole, kStreamed);
  const bench::Spread tight = turns.ratios(kStore, tighter);
  const bench::Spread bare = turns.ratios(kStore, faster(turns, kFloorWhole, kFloorStreamed));
  std::printf("Retrieve / tight loop (%s): %.2f (best %.2f, worst %.2f) (goal <= 1.2); / floor: %.2f (best %.2f, "
              "worst %.2f)\n",
              tighter == kWhole ? "whole result" : "row by row", tight.median, tight.best, tight.worst, bare.median,
              bare.best, bare.worst);
  std::printf("Peak memory of the retrieve: %.1f MB for a store of %.1f MB, ratio %.2f (goal <= 1.5); "
              "tight loops filling their buffer afresh: whole result %.1f MB, row by row %.1f MB\n",
              store_peak / 1e6, store_bytes / 1e6, static_cast<double>(store_peak) / static_cast<double>(store_bytes),
              whole_peak / 1e6, streamed_peak / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  benchmark::Initialize(&argc, argv);  // takes its own --benchmark_* options out
  if (argc > 2) {
    std::fprintf(stderr, "usage: postgres_bench [--benchmark_...] [connection string]\n");
    return 1;
  }
  if (argc > 1) g_conninfo = argv[1];
  else if (const char* env = std::getenv("FA_TEST_PG")) g_conninfo = env;
  if (g_conninfo.empty()) {
    std::printf("postgres_bench: skipped, no PostgreSQL server (pass a connection string or set FA_TEST_PG)\n");
    return 0;
  }
  g_schema = "fa_bench_" + std::to_string(::getpid());
  dataviews::register_all();
  if (!Fixture::get().ready()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
