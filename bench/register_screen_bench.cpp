// The asset register on screen: the memory its list holds and the cost of
// drawing one screen of it, on SQLite, drawn by the Qt front end on Qt's
// offscreen platform.
//
// The data: 100,000 assets under 2,000 categories, every column of the list
// filled (2% of the assets scrapped). The register sheet opens in the main
// window's tab strip as the program opens it: its start-up query lists the
// 98,000 assets that are not scrapped, its tree holds the 2,000 categories.
//
// Memory: the heap the program holds for the list once its query has run
// and the list is drawn (glibc's count of allocated bytes then, minus the
// count on the sheet opened afresh with its list empty and drawn; the
// database's page caches warm on both sides), against the same rows read by
// the same SQL (prepared once, SQLITE_OPEN_NOMUTEX) into plain C++ rows: texts as
// std::string, the four money and rate columns as exact decimals (whole
// millionths in an int64, the columns' six places), the whole numbers as
// int64, one bit per column for null, in a vector reserved to the row count.
// A second plain form packs every text of a row into one buffer with
// offsets, the least a program could hold. Goal: at most 2x the plain rows.
//
// Drawing: one screen of the list's grid (1,600 x 900 pixels, the sheet's
// own definition with its row numbers and 28 columns, the scrapped flag's
// check box, the masks and the alternating row colours; the list has no
// drop-down column) drawn with the first row at the top, then with row
// 90,000 at the top; and the whole sheet page as the program shows it
// (toolbar, status drop-down, tree, list, photo panel, sub-record pane) in a
// 1,600 x 900 frame, the same two ways. Goal: row 90,000 costs what row 1 costs (ratio about 1).
//
// Each pair takes turns, so that a moment of load on the machine falls on
// both alike; best, median and worst of the runs are printed.
#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QWidget>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "dataviews/dataviews.h"
#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/frame/w_main.h"
#include "program_database.h"
#include "register/register.h"
#include "register/w_product_fixed.h"
#include "runtime/core/application.h"
#include "runtime/core/memory.h"
#include "runtime/db/sqlite_driver.h"
#include "ui/qt_ui.h"

namespace {

constexpr long kCategories = 2000;
constexpr long kAssets = 100000;
constexpr long kFarRow = 90000;
constexpr int kMaxLevels = 8;
constexpr int kRuns = 7;
constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;

using bench::heap_in_use;
using bench::seconds_since;
using bench::Spread;

// The data ------------------------------------------------------------------------------------

struct CategoryRow {
  std::string name;
  std::string parent;
};

// The root, then n - 1 categories, each under an earlier one (three children
// a parent at most), never deeper than kMaxLevels below the root.
std::vector<CategoryRow> make_categories(long n) {
  std::vector<CategoryRow> rows{{"所有类别", "TOP"}};
  std::vector<int> level{0};
  for (long i = 1; i < n; ++i) {
    long parent = (i - 1) / 3;
    while (level[static_cast<size_t>(parent)] >= kMaxLevels) parent = 0;
    rows.push_back({"类别" + std::to_string(i), rows[static_cast<size_t>(parent)].name});
    level.push_back(level[static_cast<size_t>(parent)] + 1);
  }
  return rows;
}

void fill(rt::Transaction& sqlca) {
  const auto categories = make_categories(kCategories);
  for (size_t i = 0; i < categories.size(); ++i)
    sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                  {categories[i].name, categories[i].parent, static_cast<long>(i + 1)});
  const char* const departments[] = {"信息中心", "财务部", "行政部", "生产部"};
  const char* const people[] = {"王五", "赵六", "孙七", "周八", "吴九"};
  for (long i = 0; i < kAssets; ++i) {
    const std::string n = std::to_string(i);
    const std::string total = std::to_string(1000 + i % 9000) + "." + std::to_string(i % 100);
    sqlca.Execute(
        "insert into Product_fixed (p_id, p_name, p_sn, p_int, p_sort, p_brand, p_supplier, p_savedepartment, "
        "p_saveperson, p_address, p_addtype, p_oldtype, p_states, p_useperson, p_total, p_oldrate, p_qty, "
        "p_maxyear, p_price, p_oldtotal, p_makedate, p_usedate, p_indate, p_content1, p_stop, sort) "
        "values (?, ?, ?, '台', ?, '联想', '北京某某科技有限公司', ?, ?, ?, '自购', '平均年限法', '在用', ?, "
        "?, 5, 1, 5, ?, ?, '2019-12-01', '2020-01-01', '2020-01-01', ?, ?, ?)",
        {"FA" + std::to_string(100000 + i), "台式电脑" + n, "SN" + n,
         categories[static_cast<size_t>(1 + i % (kCategories - 1))].name, departments[i % 4], people[i % 5],
         "三楼机房" + std::to_string(i % 30), people[(i + 2) % 5], total, total,
         std::to_string(50 + i % 900) + ".05", i % 7 == 0 ? "随机附带说明书" : "", i % 50 == 0 ? "是" : "否",
         i + 1});
  }
  sqlca.Commit();
}

// The plain rows ------------------------------------------------------------------------------

enum class Kind { Text, Decimal, Long };
// The result columns of the list's SELECT, in its order.
constexpr Kind kColumns[] = {
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,  // p_useperson
    Kind::Decimal, Kind::Decimal, Kind::Long, Kind::Long, Kind::Decimal, Kind::Decimal,             // p_oldtotal
    Kind::Text,    Kind::Text,    Kind::Text, Kind::Text, Kind::Text,    Kind::Text,    Kind::Text,  // p_content4
    Kind::Long,    Kind::Text};                                                                     // sort, p_stop
constexpr int kColumnCount = 29;
constexpr int kTexts = 22;

// A decimal of the database's text, exact, in whole millionths ("1200.5" ->
// 1200500000); the columns hold six places at most.
int64_t millionths(const unsigned char* p, int n) {
  int64_t whole = 0;
  int64_t fraction = 0;
  int places = 0;
  bool negative = false;
  int i = 0;
  if (i < n && p[i] == '-') negative = true, ++i;
  for (; i < n && p[i] != '.'; ++i) whole = whole * 10 + (p[i] - '0');
  for (++i; i < n && places < 6; ++i, ++places) fraction = fraction * 10 + (p[i] - '0');
  for (; places < 6; ++places) fraction *= 10;
  const int64_t v = whole * 1000000 + fraction;
  return negative ? -v : v;
}

struct RawAsset {
  std::string texts[kTexts];
  int64_t decimals[4] = {};
  int64_t longs[3] = {};
  uint32_t nulls = 0;  // bit c: column c is null
};

// The same rows packed: one buffer of text bytes a row, with the end of
// each text in it.
struct PackedAsset {
  std::string bytes;
  uint16_t ends[kTexts] = {};
  int64_t decimals[4] = {};
  int64_t longs[3] = {};
  uint32_t nulls = 0;
};

class Raw {
 public:
  Raw(const std::string& path, const std::string& sql) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    rt::SqliteDriver::register_functions(db_);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query_, nullptr) != SQLITE_OK)
      std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db_));
    sqlite3_bind_text(query_, 1, "是", -1, SQLITE_STATIC);
  }
  ~Raw() {
    sqlite3_finalize(query_);
    sqlite3_close(db_);
  }

  // Reads the rows into `out`, reserved to `expected` rows.
  template <class Row>
  void read(std::vector<Row>& out, size_t expected) {
    out.clear();
    out.shrink_to_fit();
    out.reserve(expected);
    while (sqlite3_step(query_) == SQLITE_ROW) {
      Row& row = out.emplace_back();
      int text = 0, decimal = 0, whole = 0;
      for (int c = 0; c < kColumnCount; ++c) {
        const bool null = sqlite3_column_type(query_, c) == SQLITE_NULL;
        if (null) row.nulls |= 1u << c;
        switch (kColumns[c]) {
          case Kind::Text: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(query_, c));
            const auto n = static_cast<size_t>(sqlite3_column_bytes(query_, c));
            put_text(row, text++, p, n);
            break;
          }
          case Kind::Decimal:
            row.decimals[decimal++] = null ? 0 : millionths(sqlite3_column_text(query_, c), sqlite3_column_bytes(query_, c));
            break;
          case Kind::Long: row.longs[whole++] = sqlite3_column_int64(query_, c); break;
        }
      }
      finish(row);
    }
    sqlite3_reset(query_);
  }

 private:
  static void put_text(RawAsset& row, int i, const char* p, size_t n) {
    if (p != nullptr) row.texts[i].assign(p, n);
  }
  static void put_text(PackedAsset& row, int i, const char* p, size_t n) {
    if (p != nullptr) row.bytes.append(p, n);
    row.ends[i] = static_cast<uint16_t>(row.bytes.size());
  }
  static void finish(RawAsset&) {}
  static void finish(PackedAsset& row) { row.bytes.shrink_to_fit(); }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

// The program ---------------------------------------------------------------------------------

class Program {
 public:
  explicit Program(ui::QtUi& front_end) : front_end_(front_end) {
    host::gs_userpic = "1";
    fill(host::sqlca);
    asset_register::register_windows();

    main_ = host::open_main_window();
    frame_ = front_end_.renderer().window_widget(*main_);
    if (frame_ != nullptr) frame_->resize(kScreenWidth, kScreenHeight);
    QApplication::processEvents();
  }
  ~Program() {
    rt::Application::current().close_all();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the sheet as the program does at start; with `query` its start-up
  // query fills the list, else the list stays empty.
  void open_sheet(bool query) {
    host::gs_fast = query ? "1" : "0";
    sheet_ = dynamic_cast<asset_register::w_product_fixed*>(
        main_->wf_open_sheet("w_product_fixed", asset_register::kSheetKey, asset_register::kSheetKey));
    rt::Application::current().drain();
    host::sqlca.Rollback();
    QApplication::processEvents();
  }
  void close_sheet() {
    rt::Close(*sheet_);
    rt::Application::current().drain();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    sheet_ = nullptr;
  }

  asset_register::w_product_fixed& sheet() { return *sheet_; }
  const std::string& path() const { return database_.path(); }
  QWidget* page() const { return front_end_.renderer().window_widget(*sheet_); }
  QTableView* grid() const {
    QWidget* p = page();
    return p ? p->findChild<QTableView*>(QStringLiteral("dw_1_grid")) : nullptr;
  }

  // The list's query as the query button runs it, the read ended after it.
  void query() {
    sheet_->cb_1->TriggerEvent("clicked");
    host::sqlca.Rollback();
    QApplication::processEvents();
  }

 private:
  bench::ProgramDatabase database_{"fa_register_screen_bench"};
  ui::QtUi& front_end_;
  host::MainWindow* main_ = nullptr;
  asset_register::w_product_fixed* sheet_ = nullptr;
  QWidget* frame_ = nullptr;
};

// Makes `row` the list's current row, at the top of the grid, as the list's
// own ScrollToRow does for the user.
void scroll_to(Program& program, long row) {
  program.sheet().dw_1->ScrollToRow(row);
  if (QTableView* g = program.grid())
    g->scrollTo(g->model()->index(static_cast<int>(row) - 1, 0), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
}

// Draws the widget as the screen would; seconds.
double draw(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  const auto start = std::chrono::steady_clock::now();
  widget->render(&image);
  const double took = seconds_since(start);
  if (image.isNull()) std::fprintf(stderr, "nothing drawn\n");
  return took;
}

void report_drawing(const char* what, const std::vector<double>& near, const std::vector<double>& far) {
  const Spread a = bench::spread_of(near);
  const Spread b = bench::spread_of(far);
  std::printf("%-44s row 1: best %6.2f  median %6.2f  worst %6.2f ms\n", what, a.best * 1e3, a.median * 1e3,
              a.worst * 1e3);
  std::printf("%-44s row %ld: best %6.2f  median %6.2f  worst %6.2f ms   ratio best %.2f, median %.2f\n", "",
              kFarRow, b.best * 1e3, b.median * 1e3, b.worst * 1e3, b.best / a.best, b.median / a.median);
}

}  // namespace

int main(int argc, char** argv) {
  rt::keep_freed_memory();  // as the program does: measured as it runs there
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  rt::Application runtime;
  ui::QtUi qt_ui;
  ui::install(app, qt_ui);
  dataviews::register_all();

  std::printf("Filling %ld assets under %ld categories...\n", kAssets, kCategories);
  Program program(qt_ui);
  // Once through, so that the database's page cache is as full as it gets
  // before anything is counted.
  program.open_sheet(true);
  const long listed = program.sheet().dw_1->RowCount();
  const std::string sql = program.sheet().dw_1->GetSQLSelect();
  program.close_sheet();
  Raw raw(program.path(), sql);
  std::vector<RawAsset> rows;
  std::vector<PackedAsset> packed;
  raw.read(rows, static_cast<size_t>(listed));
  raw.read(packed, static_cast<size_t>(listed));

  // Memory: the sheet opened afresh with its list empty and drawn, then its
  // query run and the list drawn; the plain rows read into empty vectors.
  std::vector<double> list_bytes, raw_bytes, packed_bytes;
  for (int i = 0; i < 3; ++i) {
    program.open_sheet(false);
    draw(program.page());
    size_t before = heap_in_use();
    program.query();
    draw(program.page());
    list_bytes.push_back(static_cast<double>(heap_in_use() - before));
    program.close_sheet();

    rows.clear();
    rows.shrink_to_fit();
    before = heap_in_use();
    raw.read(rows, static_cast<size_t>(listed));
    raw_bytes.push_back(static_cast<double>(heap_in_use() - before));

    packed.clear();
    packed.shrink_to_fit();
    before = heap_in_use();
    raw.read(packed, static_cast<size_t>(listed));
    packed_bytes.push_back(static_cast<double>(heap_in_use() - before));
  }
  const size_t raw_rows = rows.size();
  rows.clear();
  rows.shrink_to_fit();
  packed.clear();
  packed.shrink_to_fit();

  // Drawing, on the sheet as it opens at start.
  program.open_sheet(true);
  QTableView* grid = program.grid();
  QWidget* page = program.page();
  if (grid == nullptr || page == nullptr) {
    std::fprintf(stderr, "the sheet is not drawn\n");
    return 1;
  }
  std::vector<double> grid_near, grid_far, page_near, page_far;
  int top_near = 0, top_far = 0;
  const QSize grid_size = grid->size();
  for (int i = 0; i < kRuns; ++i) {
    scroll_to(program, 1);
    page_near.push_back(draw(page));
    grid->resize(kScreenWidth, kScreenHeight);
    top_near = grid->rowAt(0) + 1;
    grid_near.push_back(draw(grid));
    grid->resize(grid_size);

    scroll_to(program, kFarRow);
    page_far.push_back(draw(page));
    grid->resize(kScreenWidth, kScreenHeight);
    scroll_to(program, kFarRow);
    top_far = grid->rowAt(0) + 1;
    grid_far.push_back(draw(grid));
    grid->resize(grid_size);
  }
  // A picture of the far screen, to look at.
  {
    scroll_to(program, kFarRow);
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    page->render(&image);
    image.save(QString::fromStdString((std::filesystem::temp_directory_path() / "register_screen_bench.png").string()));
  }

  std::printf("\nThe list holds %ld assets (the plain loop read %zu).\n", listed, raw_rows);
  const Spread l = bench::spread_of(list_bytes), r = bench::spread_of(raw_bytes), p = bench::spread_of(packed_bytes);
  std::printf("Memory of the list after its query:  %7.1f MB (%.0f bytes a row; runs %.1f to %.1f MB)\n",
              l.median / 1e6, l.median / static_cast<double>(listed), l.best / 1e6, l.worst / 1e6);
  std::printf("Plain rows (std::string texts):      %7.1f MB (%.0f bytes a row)   ratio %.2f (goal <= 2.0)\n",
              r.median / 1e6, r.median / static_cast<double>(listed), l.median / r.median);
  std::printf("Packed rows (one buffer a row):      %7.1f MB (%.0f bytes a row)   ratio %.2f\n", p.median / 1e6,
              p.median / static_cast<double>(listed), l.median / p.median);
  std::printf("\nOne screen drawn, %d runs each, taking turns (top row %d against %d):\n", kRuns, top_near, top_far);
  report_drawing("The list's grid, 1600 x 900:", grid_near, grid_far);
  std::printf("%-44s %d x %d\n", "The whole sheet page:", page->width(), page->height());
  report_drawing("", page_near, page_far);
  std::printf("(goal: ratio about 1; a picture of the sheet at row %ld: %s)\n", kFarRow,
              (std::filesystem::temp_directory_path() / "register_screen_bench.png").string().c_str());
  return 0;
}
