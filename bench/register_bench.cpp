// Speed of the asset register sheet against the SQL it runs, on SQLite.
//
// The data: 2,000 categories nested up to 8 levels under the root and
// 100,000 assets, half of them in the categories under "类别1" (that
// category and everything below it).
//
// Query: the list's query as the start-up runs it (status "不显示报废资产",
// no search: 100,000 rows into the list, row 1 highlighted, the pane's asset
// number set), against a plain sqlite3 loop reading the same SELECT into a
// struct of std::string, int64 and double. Goal: at most 1.5x.
//
// Category click: a click on "类别1" (the user's filter rows replaced by the
// category and its descendants, committed, and the list retrieved with the
// 50,000 assets of that subtree), against the same DELETE, INSERTs, COMMIT
// and SELECT in plain sqlite3. Goal: at most 2x.
//
// Order save: the list of 100,000 rows numbered 1 to n, written through the
// list's update and committed, against a prepared UPDATE per row and COMMIT
// in plain sqlite3. Goal: at most 2x.
//
// Each pair takes turns, the same number of runs each, and the best runs are
// compared, so that a moment of load on the machine falls on both alike.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/frame/w_main.h"
#include "register/asset_list_commands.h"
#include "register/register.h"
#include "register/w_product_fixed.h"
#include "runtime/core/application.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/db/sqlite_driver.h"

namespace {

constexpr long kCategories = 2000;
constexpr long kAssets = 100000;
constexpr int kMaxLevels = 8;
const std::string kHalf = "类别1";

struct CategoryRow {
  std::string name;
  std::string parent;
  long sort;
  bool in_half;  // "类别1" or below it
};

// The root, then n - 1 categories, each under an earlier one (three children
// a parent at most), never deeper than kMaxLevels below the root.
std::vector<CategoryRow> make_categories(long n) {
  std::vector<CategoryRow> rows{{"所有类别", "TOP", 1, false}};
  std::vector<int> level{0};
  for (long i = 1; i < n; ++i) {
    long parent = (i - 1) / 3;
    while (level[static_cast<size_t>(parent)] >= kMaxLevels) parent = 0;
    const CategoryRow& up = rows[static_cast<size_t>(parent)];
    const std::string name = "类别" + std::to_string(i);
    rows.push_back({name, up.name, i + 1, name == kHalf || up.in_half});
    level.push_back(level[static_cast<size_t>(parent)] + 1);
  }
  return rows;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double timed(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return seconds_since(start);
}

class Fixture {
 public:
  Fixture() {
    folder_ = std::filesystem::temp_directory_path() / "fa_register_bench";
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bench.db").string();
    host::reset_globals();
    host::gs_path = folder_.string() + "/";
    host::gs_fast = "0";
    host::gs_userpic = "0";
    host::sqlca.DBMS = "SQLite";
    host::sqlca.Database = path_;
    if (host::sqlca.Connect() != 0 || host::create_schema(host::sqlca) != 0)
      std::fprintf(stderr, "database: %s\n", host::sqlca.SQLErrText.c_str());
    asset_register::register_windows();

    categories_ = make_categories(kCategories);
    std::vector<const CategoryRow*> half;
    std::vector<const CategoryRow*> rest;
    for (const auto& c : categories_) {
      host::sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                          {c.name, c.parent, c.sort});
      (c.in_half ? half : rest).push_back(&c);
    }
    for (long i = 0; i < kAssets; ++i) {
      const auto& pool = i % 2 == 0 ? half : rest;
      const CategoryRow& c = *pool[static_cast<size_t>(i / 2) % pool.size()];
      host::sqlca.Execute(
          "insert into Product_fixed (p_id, p_name, p_sn, p_sort, p_brand, p_address, p_total, p_qty, p_price, "
          "p_usedate, p_stop, sort) values (?, ?, ?, ?, '品牌', '仓库一号', 1200.5, 1, 1200.5, '2020-01-01', ?, ?)",
          {"FA" + std::to_string(100000 + i), "资产名称" + std::to_string(i), "SN" + std::to_string(i), c.name,
           i % 50 == 0 ? "是" : "否", i + 1});
    }
    host::sqlca.Commit();

    main_ = host::open_main_window();
    sheet_ = dynamic_cast<asset_register::w_product_fixed*>(
        main_->wf_open_sheet("w_product_fixed", asset_register::kSheetKey, asset_register::kSheetKey));
    app_.drain();
    host::sqlca.Rollback();
  }
  ~Fixture() {
    app_.close_all();
    host::sqlca.Disconnect();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  asset_register::w_product_fixed& sheet() { return *sheet_; }
  const std::string& path() const { return path_; }
  long half_item() const {
    for (long h = 1; h <= sheet_->tv_2->item_count(); ++h) {
      rt::TreeViewItem item;
      if (sheet_->tv_2->GetItem(h, item) == 1 && item.Label == kHalf) return h;
    }
    return 0;
  }
  std::vector<std::string> half_names() const {
    std::vector<std::string> names;
    for (const auto& c : categories_)
      if (c.in_half) names.push_back(c.name);
    return names;
  }

 private:
  rt::Application app_;
  std::filesystem::path folder_;
  std::string path_;
  std::vector<CategoryRow> categories_;
  host::MainWindow* main_ = nullptr;
  asset_register::w_product_fixed* sheet_ = nullptr;
};

// Plain sqlite3 -------------------------------------------------------------------------------

struct RawAsset {
  std::string texts[23];  // p_id .. p_useperson, the dates, the remarks, p_stop
  double decimals[4] = {};
  int64_t p_qty = 0, p_maxyear = 0, sort = 0;
};

// The result columns of d_product_fixed, by kind, as its SELECT orders them.
enum class Kind { Text, Decimal, Long };
constexpr Kind kListColumns[] = {
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,  // p_useperson
    Kind::Decimal, Kind::Decimal, Kind::Long, Kind::Long, Kind::Decimal, Kind::Decimal,             // p_oldtotal
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,  // p_content4
    Kind::Long,    Kind::Text};                                                                     // sort, p_stop

long read_assets(sqlite3_stmt* st, std::vector<RawAsset>& out) {
  out.clear();
  while (sqlite3_step(st) == SQLITE_ROW) {
    RawAsset& a = out.emplace_back();
    int text = 0;
    int decimal = 0;
    int whole = 0;
    for (int c = 0; c < 29; ++c) {
      switch (kListColumns[c]) {
        case Kind::Text: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          if (p) a.texts[text].assign(p, static_cast<size_t>(sqlite3_column_bytes(st, c)));
          ++text;
          break;
        }
        case Kind::Decimal: a.decimals[decimal++] = sqlite3_column_double(st, c); break;
        case Kind::Long: {
          const int64_t v = sqlite3_column_int64(st, c);
          (whole == 0 ? a.p_qty : whole == 1 ? a.p_maxyear : a.sort) = v;
          ++whole;
          break;
        }
      }
    }
  }
  sqlite3_reset(st);
  return static_cast<long>(out.size());
}

class Raw {
 public:
  explicit Raw(const std::string& path, const std::string& list_select) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db_, 5000);
    // The functions the schema's checks call, as the program's own driver has them.
    rt::SqliteDriver::register_functions(db_);
    prepare(query_, list_select + " where 1 =1  and (p_stop is null or p_stop <> ?) order by sort ASC");
    sqlite3_bind_text(query_, 1, "是", -1, SQLITE_STATIC);
    prepare(category_, list_select +
                           " where p_sort in (select typename from temp_sort where username = ?)"
                           " order by product_fixed.sort ASC");
    prepare(clear_, "delete from temp_sort where username = ?");
    prepare(add_, "insert into temp_sort (typename, username) values (?, ?)");
    prepare(position_, "update Product_fixed set sort = ? where p_id = ?");
    rows_.reserve(kAssets);
  }
  ~Raw() {
    for (sqlite3_stmt* st : {query_, category_, clear_, add_, position_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  long query() { return read_assets(query_, rows_); }

  long click(const std::vector<std::string>& categories, const std::string& user) {
    exec("begin");
    sqlite3_bind_text(clear_, 1, user.c_str(), -1, SQLITE_TRANSIENT);
    step(clear_);
    for (const auto& name : categories) {
      sqlite3_bind_text(add_, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(add_, 2, user.c_str(), -1, SQLITE_TRANSIENT);
      step(add_);
    }
    exec("commit");
    sqlite3_bind_text(category_, 1, user.c_str(), -1, SQLITE_TRANSIENT);
    return read_assets(category_, rows_);
  }

  // Positions 1 to n for the assets as the last query listed them.
  void save_order() {
    exec("begin");
    int64_t position = 0;
    for (const RawAsset& a : rows_) {
      sqlite3_bind_int64(position_, 1, ++position);
      sqlite3_bind_text(position_, 2, a.texts[0].c_str(), static_cast<int>(a.texts[0].size()), SQLITE_STATIC);
      step(position_);
    }
    exec("commit");
  }

 private:
  void prepare(sqlite3_stmt*& st, const std::string& sql) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db_));
  }
  void step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *query_ = nullptr, *category_ = nullptr, *clear_ = nullptr, *add_ = nullptr, *position_ = nullptr;
  std::vector<RawAsset> rows_;
};

struct Pair {
  double sheet = 1e99;
  double raw = 1e99;
};

// The sheet and its SQL take turns, `runs` each; the best of each side.
Pair best_of(int runs, const std::function<double()>& sheet, const std::function<double()>& raw) {
  Pair best;
  for (int i = 0; i < runs; ++i) {
    best.sheet = std::min(best.sheet, sheet());
    best.raw = std::min(best.raw, raw());
  }
  return best;
}

void report(const char* what, const Pair& p, double goal) {
  std::printf("%-58s sheet %8.1f ms, SQL alone %8.1f ms, ratio %.2f (goal <= %.1f)\n", what, p.sheet * 1e3,
              p.raw * 1e3, p.sheet / p.raw, goal);
}

}  // namespace

int main() {
  std::printf("Filling %ld assets under %ld categories...\n", kAssets, kCategories);
  Fixture fixture;
  asset_register::w_product_fixed& sheet = fixture.sheet();
  Raw raw(fixture.path(), sheet.ls_sql);
  const std::string user = host::gs_cuserid;
  constexpr int kRuns = 5;

  long listed = 0;
  const Pair query = best_of(
      kRuns,
      [&] {
        const double t = timed([&] { sheet.cb_1->TriggerEvent("clicked"); });
        listed = sheet.dw_1->RowCount();
        host::sqlca.Rollback();  // end the read, as the next command would
        return t;
      },
      [&] { return timed([&] { raw.query(); }); });

  const long half = fixture.half_item();
  const auto half_names = fixture.half_names();
  long clicked = 0;
  const Pair click = best_of(
      kRuns,
      [&] {
        const double t = timed([&] { sheet.wf_set_sort(half); });
        clicked = sheet.dw_1->RowCount();
        host::sqlca.Rollback();
        return t;
      },
      [&] { return timed([&] { raw.click(half_names, user); }); });

  // The order save on the whole list: the sheet's list and the plain loop
  // each list every asset first, outside the time.
  const Pair save = best_of(
      kRuns,
      [&] {
        sheet.cb_1->TriggerEvent("clicked");
        host::sqlca.Rollback();
        const double t = timed([&] { asset_register::save_list_order(*sheet.dw_1); });
        return t;
      },
      [&] {
        raw.query();
        return timed([&] { raw.save_order(); });
      });

  std::printf("\nBest of %d runs each, the sheet against its SQL alone:\n", kRuns);
  std::printf("(the query lists %ld assets, the category click %ld)\n", listed, clicked);
  report("Query of the list (100,000 assets)", query, 1.5);
  report("Click on a category holding half the assets", click, 2.0);
  report("Order save of the whole list", save, 2.0);
  return 0;
}
