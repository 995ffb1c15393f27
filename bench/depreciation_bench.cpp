// Speed and size of the depreciation statistics sheet against the SQL it
// runs, on SQLite.
//
// The data: 100,000 assets, three in four by the straight-line method, one in
// four by the sum of the years' digits, one in fifty by a method the sheet
// leaves as read; lives of 1 to 20 years, start dates over fifteen years, so
// that rows inside, at and past their life all occur. One asset in ten has a
// serial number containing "ST", which a search finds: 10,000 assets.
//
// Query and calculate: the sheet's query button as the user presses it (the
// kept SELECT with its WHERE and ORDER BY, 100,000 rows into the list, row 1
// highlighted, then the figures of every row), against the tightest plain
// sqlite3 loop reading the same statement into C++ values: prepared once on a
// connection opened as the driver opens one, rows and their strings reused
// from run to run, texts as std::string, whole numbers as int64, decimals as
// exact decimals (never double), a null mask per row. Goal: at most 1.5x.
// Beside it, for reference, the same rows packed as the engine packs them
// (bench_support.h's tight packed loop) and the floor (every cell read,
// nothing kept).
//
// Calculation alone: the calculation (the sheet's cb_4) on freshly read rows,
// the 10,000 a search lists and all 100,000; the time per row at 100,000
// against the time per row at 10,000 shows whether it is linear. Goal: at
// most 1.5x.
//
// Memory: the list's buffers after the query and the calculation against the
// bytes the plain loop's rows hold. Goal: at most 2x.
//
// The sides take turns (bench::Turns); each ratio is the median of the runs'
// own ratios, printed with the best and worst.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "dataviews/dataviews.h"
#include "program_database.h"
#include "depreciation/depreciation.h"
#include "depreciation/w_product_fixed_report_old.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/frame/w_main.h"
#include "runtime/core/application.h"
#include "runtime/core/memory.h"
#include "runtime/db/sqlite_driver.h"
#include "runtime/values/decimal.h"

namespace {

constexpr long kAssets = 100000;
constexpr const char* kSearch = "ST";
constexpr const char* kToday = "2024-06-15";
constexpr int kRuns = 7;

using bench::timed;

class Fixture {
 public:
  Fixture() {
    host::gs_fast = "0";
    host::set_clock(kToday);
    depreciation::register_windows();
    fill();
    sheet_ = bench::open_sheet<depreciation::w_product_fixed_report_old>("w_product_fixed_report_old",
                                                                         depreciation::kSheetKey);
  }
  ~Fixture() { app_.close_all(); }

  depreciation::w_product_fixed_report_old& sheet() { return *sheet_; }
  const std::string& path() const { return database_.path(); }

 private:
  void fill() {
    const rt::Decimal residual_rate = 5;
    for (long i = 0; i < kAssets; ++i) {
      const long life = 1 + i % 20;
      const rt::Decimal price = rt::Decimal::from_parts(100000 + (i * 7919) % 900000, 2);
      const rt::Decimal total = price;  // one piece each
      const rt::Decimal oldtotal = (total * residual_rate / 100).round(2);
      const rt::Decimal yearrate = ((rt::Decimal(1) - residual_rate / 100) / life).round(16);
      const rt::Decimal monthrate = (yearrate / 12).round(16);
      const char* method = i % 50 == 0 ? "双倍余额递减法" : i % 4 == 0 ? "年数总和法" : "平均年限法";
      char usedate[11];
      std::snprintf(usedate, sizeof usedate, "%04ld-%02ld-%02ld", 2009 + i % 15, 1 + i % 12, 1 + i % 28);
      const std::string n = std::to_string(i);
      host::sqlca.Execute(
          "insert into Product_fixed (p_id, p_name, p_sn, p_sort, p_brand, p_int, p_supplier, p_savedepartment, "
          "p_saveperson, p_address, p_addtype, p_oldtype, p_states, p_useperson, p_qty, p_total, p_oldrate, "
          "p_maxyear, p_price, p_oldtotal, p_makedate, p_usedate, p_indate, p_content1, sort, p_yearrate, "
          "p_monthrate) values (?, ?, ?, ?, '品牌', '台', '供应商', ?, ?, '仓库一号', '自购', ?, '在用', ?, 1, ?, ?, "
          "?, ?, ?, ?, ?, ?, '备注', ?, ?, ?)",
          {"FA" + std::to_string(100000 + i), "资产名称" + n, (i % 10 == 0 ? "ST" : "SN") + n,
           "类别" + std::to_string(i % 50), "部门" + std::to_string(i % 20), "保管人" + std::to_string(i % 100),
           method, "使用人" + std::to_string(i % 100), total, residual_rate, life, price, oldtotal,
           std::string(usedate), std::string(usedate), std::string(usedate), i + 1, yearrate, monthrate});
    }
    host::sqlca.Commit();
  }

  rt::Application app_;
  bench::ProgramDatabase database_{"fa_depreciation_bench"};
  depreciation::w_product_fixed_report_old* sheet_ = nullptr;
};

// Plain sqlite3 -------------------------------------------------------------------------------

// The list's 35 result columns by kind, in the order of its SELECT.
enum class Kind : uint8_t { Text, Long, Decimal };
constexpr Kind T = Kind::Text, L = Kind::Long, D = Kind::Decimal;
constexpr Kind kColumns[35] = {
    T, T, T, T, T, T, T, T, T, T, T, T, T, T,  // p_id .. p_useperson
    L, D, D, L, D, D,                          // p_qty, p_total, p_oldrate, p_maxyear, p_price, p_oldtotal
    T, T, T,                                   // p_makedate, p_usedate, p_indate
    L, L, D, D, D,                             // p_useyear, p_usemounth, p_mounthworth, p_allold, p_mounthold
    T, T, T, T,                                // p_content1 .. p_content4
    L, D, D};                                  // sort, p_yearrate, p_monthrate

struct RawAsset {
  std::string texts[21];
  int64_t longs[5] = {};
  rt::Decimal decimals[9];
  uint64_t nulls = 0;  // bit c: column c is null
};

// Reads every row of `st` into `rows`, reusing the rows (and the strings'
// buffers) of the previous run; the number of rows read.
size_t read_assets(sqlite3_stmt* st, std::vector<RawAsset>& rows) {
  size_t count = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    if (count == rows.size()) rows.emplace_back();
    RawAsset& a = rows[count++];
    a.nulls = 0;
    int text = 0, whole = 0, decimal = 0;
    for (int c = 0; c < 35; ++c) {
      const int type = sqlite3_column_type(st, c);
      if (type == SQLITE_NULL) a.nulls |= uint64_t{1} << c;
      switch (kColumns[c]) {
        case Kind::Text: {
          std::string& s = a.texts[text++];
          if (type == SQLITE_NULL) {
            s.clear();
          } else {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            s.assign(p, static_cast<size_t>(sqlite3_column_bytes(st, c)));
          }
          break;
        }
        case Kind::Long: a.longs[whole++] = sqlite3_column_int64(st, c); break;
        case Kind::Decimal: {
          rt::Decimal& d = a.decimals[decimal++];
          if (type == SQLITE_INTEGER) {
            d = rt::Decimal(static_cast<long long>(sqlite3_column_int64(st, c)));
          } else if (type != SQLITE_NULL) {
            // Decimal columns hold their exact text.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            d = rt::Decimal::parse(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, c))))
                    .value_or(rt::Decimal());
          } else {
            d = rt::Decimal();
          }
          break;
        }
      }
    }
  }
  sqlite3_reset(st);
  rows.resize(count);
  return count;
}

// The bytes the rows hold: the rows themselves and the texts too long for
// the strings' own buffer, with the allocator's header and rounding.
size_t raw_bytes(const std::vector<RawAsset>& rows) {
  size_t total = rows.capacity() * sizeof(RawAsset);
  for (const RawAsset& a : rows)
    for (const std::string& s : a.texts)
      if (s.capacity() > 15) total += ((s.capacity() + 1 + 8 + 15) / 16) * 16;
  return total;
}

class Raw {
 public:
  Raw(const std::string& path, const std::string& select)
      : db_(bench::open_like_the_driver(path)), query_(bench::prepare(db_, select)),
        cells_(bench::cells_of(dataviews::d_product_fixed_report_old())) {}
  ~Raw() {
    sqlite3_finalize(query_);
    sqlite3_close(db_);
  }
  size_t query() { return read_assets(query_, rows_); }
  size_t packed() { return packed_.read(query_, cells_); }
  uint64_t floor() { return bench::read_floor(query_, cells_); }
  const std::vector<RawAsset>& rows() const { return rows_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* query_;
  std::vector<bench::Cell> cells_;
  std::vector<RawAsset> rows_;
  bench::PackedRows packed_;
};

}  // namespace

int main() {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  std::printf("Filling %ld assets...\n", kAssets);
  Fixture fixture;
  depreciation::w_product_fixed_report_old& sheet = fixture.sheet();

  // The statement the query button runs without a search.
  sheet.cb_1->TriggerEvent("clicked");
  const std::string select = sheet.dw_1->GetSQLSelect();
  host::sqlca.Rollback();
  Raw raw(fixture.path(), select);

  // Query and calculate against the plain reads.
  long listed = 0;
  size_t read = 0;
  volatile uint64_t kept = 0;  // the floor's sum, so that its reads stay
  const bench::Turns query(kRuns, {[&] {
                                     const double t = timed([&] { sheet.cb_1->TriggerEvent("clicked"); });
                                     listed = sheet.dw_1->RowCount();
                                     host::sqlca.Rollback();  // end the read, as the next command would
                                     return t;
                                   },
                                   [&] { return timed([&] { read = raw.query(); }); },
                                   [&] { return timed([&] { raw.packed(); }); },
                                   [&] { return timed([&] { kept = raw.floor(); }); }});
  const size_t list_bytes = sheet.dw_1->buffer_bytes();
  const size_t rows_bytes = raw_bytes(raw.rows());

  // The calculation alone, on rows read afresh (untimed) before each run, as
  // the query reads them before it calculates.
  long searched = 0;
  auto calculation = [&](const std::string& search) {
    sheet.sle_id->Text = search;
    sheet.cb_1->TriggerEvent("clicked");
    if (search.empty()) sheet.dw_1->Retrieve();
    else sheet.dw_1->Retrieve("%" + search + "%");
    host::sqlca.Rollback();
    if (!search.empty()) searched = sheet.dw_1->RowCount();
    return timed([&] { sheet.cb_4->TriggerEvent("clicked"); });
  };
  const bench::Turns calculate(kRuns, {[&] { return calculation(kSearch); }, [&] { return calculation(""); }});

  std::printf("\nQuery and calculate %ld assets (the plain loops read %zu rows):\n", listed, read);
  bench::print_ratio(query, 0, "sheet", 1, "plain read into C++ values", 1.5);
  bench::print_ratio(query, 0, "sheet", 2, "tight packed loop", 0);
  bench::print_ratio(query, 0, "sheet", 3, "floor (every cell read, nothing kept)", 0);

  // Per row: each run's time over its rows; the ratio of the larger list's
  // time per row to the smaller's.
  const double rows_ratio = static_cast<double>(searched) / static_cast<double>(kAssets);
  const bench::Spread per_row = calculate.ratios(1, 0);
  std::printf("Calculation alone, time per row (medians of %d runs in turns):\n", calculate.runs());
  std::printf("  %ld rows %.2f us, %ld rows %.2f us; ratio %.2f (best %.2f, worst %.2f; goal <= 1.50: linear)\n",
              searched, calculate.times(0).median / static_cast<double>(searched) * 1e6, kAssets,
              calculate.times(1).median / static_cast<double>(kAssets) * 1e6, per_row.median * rows_ratio,
              per_row.best * rows_ratio, per_row.worst * rows_ratio);
  std::printf("Memory after the query: list %.1f MB, plain rows %.1f MB, ratio %.2f (goal <= 2.0)\n",
              static_cast<double>(list_bytes) / 1e6, static_cast<double>(rows_bytes) / 1e6,
              static_cast<double>(list_bytes) / static_cast<double>(rows_bytes));
  return 0;
}
