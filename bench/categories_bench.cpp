// Speed of the category window against the SQL it runs, on SQLite.
//
// The data: 2,000 categories nested up to 8 levels under the root and
// 100,000 assets, 20,000 of them in the category "热点" and 20,000 in "冷点"
// (each with three child categories).
//
// Open: the category window opened and closed (rights, the grid's retrieve,
// the tree built from it and expanded), against the grid's SELECT alone in
// the tight packed loop of bench_support.h (prepared once, the connection
// opened as the driver opens it, the rows packed as the grid packs them).
// Goal: at most 1.5x. The floor (every cell read, nothing kept) is printed
// beside it.
//
// Rename: the window's rename of "热点" (connection probe, grid, children,
// 20,000 assets, commit, grid re-read), against the same UPDATE statements,
// COMMIT and re-read of the grid on "冷点" through the raw SQLite API,
// prepared once. Each run
// renames forth or back, whichever is due. Goal: the window adds at most 2x
// to the SQL's own time.
//
// BuildTree/N: the tree alone, built from N categories in a row store; its
// time per category stays flat as N grows (the complexity line says oN).
//
// After the benchmarks a summary runs each pair in turns, the same number
// of runs each, and prints the medians and the spread of the runs' ratios
// (the goal is read against the median).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "categories/w_product_sort_fixed.h"
#include "dataviews/dataviews.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/controls/uo_treeview.h"
#include "program_database.h"
#include "runtime/core/application.h"
#include "runtime/core/memory.h"
#include "runtime/dataview/datastore.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/core/window.h"

namespace {

constexpr long kCategories = 2000;
constexpr long kAssets = 100000;
constexpr long kHotAssets = 20000;
constexpr int kMaxLevels = 8;
const std::string kHot = "热点";          // renamed by the window
const std::string kHotRenamed = "热点改名";
const std::string kCold = "冷点";         // renamed by the plain statements
const std::string kColdRenamed = "冷点改名";

struct CategoryRow {
  std::string name;
  std::string parent;
  long sort;
};

// The root, then n - 1 categories, each under an earlier one (three children
// a parent at most), never deeper than kMaxLevels below the root.
std::vector<CategoryRow> make_categories(long n) {
  std::vector<CategoryRow> rows{{"所有类别", "TOP", 1}};
  std::vector<int> level{0};
  for (long i = 1; i < n; ++i) {
    long parent = (i - 1) / 3;
    while (level[static_cast<size_t>(parent)] >= kMaxLevels) parent = 0;
    const std::string name = i == 7 ? kHot : i == 8 ? kCold : "类别" + std::to_string(i);
    rows.push_back({name, rows[static_cast<size_t>(parent)].name, i + 1});
    level.push_back(level[static_cast<size_t>(parent)] + 1);
  }
  return rows;
}

class Fixture {
 public:
  static Fixture& get() {
    static Fixture f;
    return f;
  }
  const std::string& path() const { return database_.path(); }
  rt::ScriptedUi& ui() { return app_.scripted_ui(); }

 private:
  Fixture() {
    host::gs_showmsg = "0";
    dataviews::register_all();

    const auto categories = make_categories(kCategories);
    for (const auto& c : categories)
      host::sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                          {c.name, c.parent, c.sort});
    for (long i = 0; i < kAssets; ++i) {
      const std::string& sort = i < kHotAssets       ? kHot
                                : i < 2 * kHotAssets ? kCold
                                                     : categories[static_cast<size_t>(9 + i % (kCategories - 9))].name;
      host::sqlca.Execute("insert into Product_fixed (p_id, p_name, p_sort, sort) values (?, ?, ?, ?)",
                          {"FA" + std::to_string(100000 + i), "资产", sort, i + 1});
    }
    host::sqlca.Commit();
  }
  rt::Application app_;
  bench::ProgramDatabase database_{"fa_categories_bench"};
};

// The plain side: the grid's SELECT and the rename's statements, prepared
// once on a connection of its own.
class Plain {
 public:
  Plain() {
    db_ = bench::open_like_the_driver(Fixture::get().path());
    select_ = bench::prepare(db_, dataviews::d_product_sort_fixed().select);
    assets_ = bench::prepare(db_, "update Product_fixed set p_sort = ? where p_sort = ?");
    name_ = bench::prepare(db_, "update product_sort_fixed set lvname = ? where lvname = ?");
    parent_ = bench::prepare(db_, "update product_sort_fixed set lvprt = ? where lvprt = ?");
  }
  ~Plain() {
    for (sqlite3_stmt* st : {select_, assets_, name_, parent_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  double read() {
    const double t = bench::timed([&] { rows_.read(select_, kCells); });
    if (rows_.rows() != kCategories) std::fprintf(stderr, "the SELECT read %zu rows\n", rows_.rows());
    return t;
  }
  double floor() {
    uint64_t sum = 0;
    const double t = bench::timed([&] { sum = bench::read_floor(select_, kCells); });
    benchmark::DoNotOptimize(sum);
    return t;
  }
  // Renames forth (冷点 to 冷点改名) or back, whichever is due.
  double rename() {
    const std::string& from = forth_ ? kCold : kColdRenamed;
    const std::string& to = forth_ ? kColdRenamed : kCold;
    forth_ = !forth_;
    return bench::timed([&] {
      bench::exec(db_, "BEGIN IMMEDIATE");
      for (sqlite3_stmt* st : {assets_, name_, parent_}) {
        sqlite3_bind_text(st, 1, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, from.data(), static_cast<int>(from.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "rename: %s\n", sqlite3_errmsg(db_));
        sqlite3_reset(st);
      }
      bench::exec(db_, "COMMIT");
      rows_.read(select_, kCells);  // the grid read again, as the window reads it
    });
  }
  void rename_back() {
    if (!forth_) rename();
  }
  void checkpoint() { bench::checkpoint(db_); }

 private:
  // The grid's columns: lvname, lvprt, sort, id.
  inline static const std::vector<bench::Cell> kCells{bench::Cell::Text, bench::Cell::Text, bench::Cell::Long,
                                                      bench::Cell::Long};
  sqlite3* db_ = nullptr;
  sqlite3_stmt *select_ = nullptr, *assets_ = nullptr, *name_ = nullptr, *parent_ = nullptr;
  bench::PackedRows rows_;
  bool forth_ = true;
};

// Opening ----------------------------------------------------------------------------------------

// Opens the window, lets `inside` act on it, and closes it again.
void with_window(const std::function<void(categories::w_product_sort_fixed&)>& inside) {
  Fixture::get().ui().drive("w_product_sort_fixed", [&](rt::Window& w) {
    inside(static_cast<categories::w_product_sort_fixed&>(w));
  });
  rt::Open<categories::w_product_sort_fixed>();
  host::sqlca.Rollback();  // end the window's read, as closing the program would
}

double open_window_once() {
  const auto start = std::chrono::steady_clock::now();
  long items = 0;
  with_window([&](categories::w_product_sort_fixed& w) { items = w.tv_1->item_count(); });
  const double t = bench::seconds_since(start);
  if (items != kCategories) std::fprintf(stderr, "the tree holds %ld items\n", items);
  return t;
}

void BM_TightSelect(benchmark::State& state) {
  Fixture::get();
  Plain plain;
  for (auto _ : state) state.SetIterationTime(plain.read());
}
BENCHMARK(BM_TightSelect)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State& state) {
  Fixture::get();
  for (auto _ : state) state.SetIterationTime(open_window_once());
}
BENCHMARK(BM_OpenWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// Renaming ----------------------------------------------------------------------------------------

double window_rename_once(categories::w_product_sort_fixed& w, bool& forth) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = w.wf_typeedit(forth ? kHot : kHotRenamed, forth ? kHotRenamed : kHot);
  const double t = bench::seconds_since(start);
  forth = !forth;
  if (!ok) std::fprintf(stderr, "the window's rename failed\n");
  return t;
}

void BM_PlainRename20000Assets(benchmark::State& state) {
  Fixture::get();
  Plain plain;
  for (auto _ : state) state.SetIterationTime(plain.rename());
  plain.rename_back();
}
BENCHMARK(BM_PlainRename20000Assets)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowRename20000Assets(benchmark::State& state) {
  Fixture::get();
  with_window([&](categories::w_product_sort_fixed& w) {
    bool forth = true;
    for (auto _ : state) state.SetIterationTime(window_rename_once(w, forth));
    if (!forth) window_rename_once(w, forth);
  });
}
BENCHMARK(BM_WindowRename20000Assets)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tree build alone ------------------------------------------------------------------------------

std::unique_ptr<rt::DataStore> category_store(long n) {
  auto store = std::make_unique<rt::DataStore>("d_product_sort_fixed");
  for (const auto& c : make_categories(n)) {
    const long row = store->InsertRow(0);
    store->SetItem(row, "lvname", rt::Value(c.name));
    store->SetItem(row, "lvprt", rt::Value(c.parent));
    store->SetItem(row, "sort", rt::Value(c.sort));
  }
  return store;
}

void BM_BuildTree(benchmark::State& state) {
  dataviews::register_all();
  host::uo_treeview_type tree;
  tree.ids_child = category_store(state.range(0));
  for (auto _ : state) {
    tree.DeleteItem(0);
    benchmark::DoNotOptimize(tree.wf_tv_init());
    tree.ExpandAll(tree.FindItem(rt::TreeNavigation::RootTreeItem, 0));
  }
  state.SetComplexityN(state.range(0));
  // Seconds per category: flat when the build is linear.
  state.counters["per_category"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildTree)->RangeMultiplier(2)->Range(500, 16000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Summary -------------------------------------------------------------------------------------------

// An opening takes a millisecond, so it gets enough runs that a moment of
// load on the machine cannot spoil the median.
constexpr int kOpenRuns = 51;
constexpr int kRenameRuns = 7;

void summary() {
  Fixture::get();
  Plain plain;
  std::printf("\nThe category window against its SQL alone, on SQLite:\n");
  const bench::Turns open(kOpenRuns, {[] { return open_window_once(); }, [&] { return plain.read(); },
                                      [&] { return plain.floor(); }});
  std::printf("Open with %ld categories:\n", kCategories);
  bench::print_ratio(open, 0, "window", 1, "tight SELECT", 1.5);
  bench::print_ratio(open, 0, "window", 2, "floor (every cell read, nothing kept)", 0);

  with_window([&](categories::w_product_sort_fixed& w) {
    bool forth = true;
    // Each run starts from an empty write-ahead log.
    const bench::Turns rename(kRenameRuns, {[&] {
                                              plain.checkpoint();
                                              return window_rename_once(w, forth);
                                            },
                                            [&] {
                                              plain.checkpoint();
                                              return plain.rename();
                                            }});
    if (!forth) window_rename_once(w, forth);
    plain.rename_back();
    std::printf("Rename of a category with %ld of %ld assets:\n", kHotAssets, kAssets);
    bench::print_ratio(rename, 0, "window", 1, "its statements alone", 2.0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture::get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
