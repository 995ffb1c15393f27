// Speed of the category window against the SQL it runs, on SQLite.
//
// The data: 2,000 categories nested up to 8 levels under the root and
// 100,000 assets, 20,000 of them in the category "热点".
//
// Open: the category window opened and closed (rights, the grid's retrieve,
// the tree built from it and expanded), against a plain sqlite3 loop reading
// the same SELECT. Rename: the window's rename of "热点" (connection probe,
// grid, children, 20,000 assets, commit, grid re-read), against the same
// UPDATE statements and COMMIT in plain sqlite3. Goal: the window adds at
// most 2x to the SQL's own time.
//
// BuildTree/N: the tree alone, built from N categories in a row store; its
// time per category stays flat as N grows (the complexity line says oN).
//
// After the benchmarks a summary prints the ratios: the best window run
// against the best run of its SQL alone, the same number of runs each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "categories/w_product_sort_fixed.h"
#include "dataviews/dataviews.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/controls/uo_treeview.h"
#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/core/window.h"

namespace {

constexpr long kCategories = 2000;
constexpr long kAssets = 100000;
constexpr long kHotAssets = 20000;
constexpr int kMaxLevels = 8;
const std::string kHot = "热点";
const std::string kHotRenamed = "热点改名";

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
    const std::string name = i == 7 ? kHot : "类别" + std::to_string(i);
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
  const std::string& path() const { return path_; }
  rt::ScriptedUi& ui() { return app_.scripted_ui(); }

 private:
  Fixture() {
    folder_ = std::filesystem::temp_directory_path() / "fa_categories_bench";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bench.db").string();
    host::reset_globals();
    host::gs_showmsg = "0";
    host::sqlca.DBMS = "SQLite";
    host::sqlca.Database = path_;
    if (host::sqlca.Connect() != 0 || host::create_schema(host::sqlca) != 0)
      std::fprintf(stderr, "database: %s\n", host::sqlca.SQLErrText.c_str());
    dataviews::register_all();

    const auto categories = make_categories(kCategories);
    for (const auto& c : categories)
      host::sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                          {c.name, c.parent, c.sort});
    for (long i = 0; i < kAssets; ++i) {
      const std::string& sort =
          i < kHotAssets ? kHot : categories[static_cast<size_t>(1 + i % (kCategories - 1))].name;
      host::sqlca.Execute("insert into Product_fixed (p_id, p_name, p_sort, sort) values (?, ?, ?, ?)",
                          {"FA" + std::to_string(100000 + i), "资产", sort, i + 1});
    }
    host::sqlca.Commit();
  }
  ~Fixture() {
    host::sqlca.Disconnect();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  rt::Application app_;
  std::filesystem::path folder_;
  std::string path_;
};

sqlite3* open_raw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Fixture::get().path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opening ----------------------------------------------------------------------------------------

// The SELECT of the category grid into plain values.
long raw_read_categories(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "select lvname, lvprt, sort, id from product_sort_fixed order by sort asc", -1, &st,
                     nullptr);
  // Room for every row up front, so that the baseline's time is the
  // statement's and not the allocator's.
  std::vector<CategoryRow> rows;
  rows.reserve(kCategories);
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto text = [&](int c) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, c))) : std::string();
    };
    rows.push_back({text(0), text(1), static_cast<long>(sqlite3_column_int64(st, 2))});
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 3));
  }
  sqlite3_finalize(st);
  return static_cast<long>(rows.size());
}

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
  const double t = seconds_since(start);
  if (items != kCategories) std::fprintf(stderr, "the tree holds %ld items\n", items);
  return t;
}

void BM_RawReadCategories(benchmark::State& state) {
  Fixture::get();
  sqlite3* db = open_raw();
  for (auto _ : state) state.counters["rows"] = static_cast<double>(raw_read_categories(db));
  sqlite3_close(db);
}
BENCHMARK(BM_RawReadCategories)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State& state) {
  Fixture::get();
  for (auto _ : state) state.SetIterationTime(open_window_once());
}
BENCHMARK(BM_OpenWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// Renaming ----------------------------------------------------------------------------------------

// The statements the rename runs, on a connection of their own through the
// transaction object (whose SQLite driver brings the functions the schema's
// checks call), and the commit.
rt::Transaction& raw_connection() {
  static rt::Transaction t;
  if (!t.IsConnected()) {
    t.DBMS = "SQLite";
    t.Database = Fixture::get().path();
    t.Connect();
  }
  return t;
}

void raw_rename(const std::string& from, const std::string& to) {
  rt::Transaction& t = raw_connection();
  const std::vector<rt::Value> params{to, from};
  t.Execute("update Product_fixed set p_sort = ? where p_sort = ?", params);
  t.Execute("update product_sort_fixed set lvname = ? where lvname = ?", params);
  t.Execute("update product_sort_fixed set lvprt = ? where lvprt = ?", params);
  if (t.Commit() != 0 || t.SQLCode != 0) std::fprintf(stderr, "raw rename: %s\n", t.SQLErrText.c_str());
}

// Each timed rename goes forth (热点 to 热点改名) or back, whichever is due,
// and turns `forth` for the next one.
double raw_rename_once(bool& forth) {
  const auto start = std::chrono::steady_clock::now();
  raw_rename(forth ? kHot : kHotRenamed, forth ? kHotRenamed : kHot);
  forth = !forth;
  return seconds_since(start);
}

double window_rename_once(categories::w_product_sort_fixed& w, bool& forth) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = w.wf_typeedit(forth ? kHot : kHotRenamed, forth ? kHotRenamed : kHot);
  const double t = seconds_since(start);
  forth = !forth;
  if (!ok) std::fprintf(stderr, "the window's rename failed\n");
  return t;
}

void BM_RawRename20000Assets(benchmark::State& state) {
  Fixture::get();
  bool forth = true;
  for (auto _ : state) state.SetIterationTime(raw_rename_once(forth));
  if (!forth) raw_rename_once(forth);
}
BENCHMARK(BM_RawRename20000Assets)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// The same count for the window and for its SQL: a best of more runs would
// favour whichever side had them. An opening takes a millisecond, so it gets
// enough runs that a moment of load on the machine cannot spoil all of them.
constexpr int kOpenRuns = 50;
constexpr int kRenameRuns = 5;

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e99;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

void summary() {
  Fixture::get();
  sqlite3* db = open_raw();
  // The two sides take turns, so that a moment of load on the machine falls
  // on both alike.
  double raw_open = 1e99;
  double window_open = 1e99;
  for (int i = 0; i < kOpenRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    raw_read_categories(db);
    raw_open = std::min(raw_open, seconds_since(start));
    window_open = std::min(window_open, open_window_once());
  }

  bool forth = true;
  const double raw_ren = best_of(kRenameRuns, [&] { return raw_rename_once(forth); });
  if (!forth) raw_rename_once(forth);
  sqlite3_close(db);
  double window_ren = 1e99;
  with_window([&](categories::w_product_sort_fixed& w) {
    bool f = true;
    window_ren = best_of(kRenameRuns, [&] { return window_rename_once(w, f); });
    if (!f) window_rename_once(w, f);
  });

  std::printf("\nBest runs, window against its SQL alone (the same number of runs each):\n");
  std::printf("Open with %ld categories (best of %d): best window %.2f ms, best SELECT alone %.2f ms, ratio %.2f (goal <= 2.0)\n",
              kCategories, kOpenRuns, window_open * 1e3, raw_open * 1e3, window_open / raw_open);
  std::printf("Rename of a category with %ld of %ld assets (best of %d): best window %.2f ms, best statements alone %.2f ms, "
              "ratio %.2f (goal <= 2.0)\n",
              kHotAssets, kAssets, kRenameRuns, window_ren * 1e3, raw_ren * 1e3, window_ren / raw_ren);
}

}  // namespace

int main(int argc, char** argv) {
  // The program keeps freed memory for the next window (src/app/main.cpp);
  // the window is measured as it runs there.
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture::get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
