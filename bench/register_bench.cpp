// Speed of the asset register sheet against the SQL it runs, on SQLite.
//
// The data: 2,000 categories nested up to 8 levels under the root and
// 100,000 assets, half of them in the categories under "类别1" (that
// category and everything below it).
//
// The plain side is the tight loop of bench_support.h: the same statements,
// prepared once on a connection opened as the program's driver opens one,
// the rows packed as the list packs them (exact decimals), in a buffer
// reused from one read to the next.
//
// Query: the list's query as the start-up runs it (status "不显示报废资产",
// no search: 100,000 rows into the list, row 1 highlighted, the pane's asset
// number set), against its SELECT alone. Goal: at most 1.5x.
//
// Category click: a click on "类别1" (the user's filter rows replaced by the
// category and its descendants, committed, and the list retrieved with the
// 50,000 assets of that subtree), against the same DELETE, INSERTs, COMMIT
// and SELECT. Goal: at most 2x.
//
// Order save: the list of 100,000 rows numbered 1 to n, written through the
// list's update and committed, against a prepared UPDATE per row and COMMIT.
// Goal: at most 2x.
//
// Each pair takes turns, the same number of runs each; each line prints the
// medians and the spread of the runs' ratios (the goal is read against the
// median), and the floor (every cell read, nothing kept) beside the reads.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dataviews/dataviews.h"
#include "shared/asset_rules.h"
#include "program_database.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/frame/w_main.h"
#include "register/asset_list_commands.h"
#include "register/register.h"
#include "register/w_product_fixed.h"
#include "runtime/core/application.h"
#include "runtime/core/memory.h"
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

using bench::timed;

class Fixture {
 public:
  Fixture() {
    host::gs_fast = "0";
    host::gs_userpic = "0";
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

    sheet_ = bench::open_sheet<asset_register::w_product_fixed>("w_product_fixed", asset_register::kSheetKey);
  }
  ~Fixture() { app_.close_all(); }

  asset_register::w_product_fixed& sheet() { return *sheet_; }
  const std::string& path() const { return database_.path(); }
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
  bench::ProgramDatabase database_{"fa_register_bench"};
  std::vector<CategoryRow> categories_;
  asset_register::w_product_fixed* sheet_ = nullptr;
};

// Plain sqlite3 -------------------------------------------------------------------------------

class Raw {
 public:
  explicit Raw(const std::string& path, const std::string& list_select) : cells_(bench::cells_of(dataviews::d_product_fixed())) {
    db_ = bench::open_like_the_driver(path);
    query_ = bench::prepare(db_, list_select + " where 1 =1  and (p_stop is null or p_stop <> ?)" +
                                     fa::kAssetListOrder);
    sqlite3_bind_text(query_, 1, "是", -1, SQLITE_STATIC);
    category_ = bench::prepare(db_, list_select + " where p_sort in (select typename from temp_sort where username = ?)" +
                                        fa::kAssetListOrder);
    clear_ = bench::prepare(db_, "delete from temp_sort where username = ?");
    add_ = bench::prepare(db_, "insert into temp_sort (typename, username) values (?, ?)");
    position_ = bench::prepare(db_, "update Product_fixed set sort = ? where p_id = ?");
  }
  ~Raw() {
    for (sqlite3_stmt* st : {query_, category_, clear_, add_, position_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  long query() { return static_cast<long>(rows_.read(query_, cells_)); }
  void checkpoint() { bench::checkpoint(db_); }
  uint64_t query_floor() { return bench::read_floor(query_, cells_); }

  long click(const std::vector<std::string>& categories, const std::string& user) {
    bench::exec(db_, "BEGIN IMMEDIATE");
    sqlite3_bind_text(clear_, 1, user.c_str(), -1, SQLITE_STATIC);
    step(clear_);
    for (const auto& name : categories) {
      sqlite3_bind_text(add_, 1, name.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(add_, 2, user.c_str(), -1, SQLITE_STATIC);
      step(add_);
    }
    bench::exec(db_, "COMMIT");
    sqlite3_bind_text(category_, 1, user.c_str(), -1, SQLITE_STATIC);
    return static_cast<long>(rows_.read(category_, cells_));
  }

  // Positions 1 to n for the assets as the last query listed them (each
  // row's first cell is its asset number).
  void save_order() {
    bench::exec(db_, "BEGIN IMMEDIATE");
    for (size_t i = 0; i < rows_.rows(); ++i) {
      const std::string_view id = rows_.first_text(i);
      sqlite3_bind_int64(position_, 1, static_cast<int64_t>(i) + 1);
      sqlite3_bind_text(position_, 2, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      if (sqlite3_step(position_) != SQLITE_DONE || sqlite3_changes(db_) != 1)
        std::fprintf(stderr, "update: %s\n", sqlite3_errmsg(db_));
      sqlite3_reset(position_);
    }
    bench::exec(db_, "COMMIT");
  }

 private:
  void step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(db_));
    sqlite3_reset(st);
  }

  std::vector<bench::Cell> cells_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *query_ = nullptr, *category_ = nullptr, *clear_ = nullptr, *add_ = nullptr, *position_ = nullptr;
  bench::PackedRows rows_;
};

}  // namespace

int main() {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  std::printf("Filling %ld assets under %ld categories...\n", kAssets, kCategories);
  Fixture fixture;
  asset_register::w_product_fixed& sheet = fixture.sheet();
  Raw raw(fixture.path(), sheet.ls_sql);
  const std::string user = host::gs_cuserid;
  constexpr int kRuns = 7;

  long listed = 0;
  const bench::Turns query(
      kRuns,
      {[&] {
         const double t = timed([&] { sheet.cb_1->TriggerEvent("clicked"); });
         listed = sheet.dw_1->RowCount();
         host::sqlca.Rollback();  // end the read, as the next command would
         return t;
       },
       [&] { return timed([&] { raw.query(); }); },
       [&] {
         uint64_t sum = 0;
         const double t = timed([&] { sum = raw.query_floor(); });
         if (sum == 0) std::fprintf(stderr, "the floor read nothing\n");
         return t;
       }});

  const long half = fixture.half_item();
  const auto half_names = fixture.half_names();
  long clicked = 0;
  const bench::Turns click(
      kRuns, {[&] {
                raw.checkpoint();
                const double t = timed([&] { sheet.wf_set_sort(half); });
                clicked = sheet.dw_1->RowCount();
                host::sqlca.Rollback();
                return t;
              },
              [&] {
                raw.checkpoint();
                return timed([&] { raw.click(half_names, user); });
              }});

  // The order save on the whole list: the sheet's list and the plain loop
  // each list every asset first, and start from an empty write-ahead log,
  // outside the time.
  const bench::Turns save(kRuns, {[&] {
                                    sheet.cb_1->TriggerEvent("clicked");
                                    host::sqlca.Rollback();
                                    raw.checkpoint();
                                    return timed([&] { asset_register::save_list_order(*sheet.dw_1); });
                                  },
                                  [&] {
                                    raw.query();
                                    raw.checkpoint();
                                    return timed([&] { raw.save_order(); });
                                  }});

  std::printf("\nThe register sheet against its SQL alone, on SQLite\n");
  std::printf("(the query lists %ld assets, the category click %ld)\n", listed, clicked);
  std::printf("Query of the list (100,000 assets):\n");
  bench::print_ratio(query, 0, "sheet", 1, "tight SELECT", 1.5);
  bench::print_ratio(query, 0, "sheet", 2, "floor (every cell read, nothing kept)", 0);
  std::printf("Click on a category holding half the assets:\n");
  bench::print_ratio(click, 0, "sheet", 1, "its statements alone", 2.0);
  std::printf("Order save of the whole list:\n");
  bench::print_ratio(save, 0, "sheet", 1, "tight prepared loop", 2.0);
  return 0;
}
