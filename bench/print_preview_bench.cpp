// Speed of the print preview on screen as the list grows.
//
// The register's asset list (its real definition) holding N rows is put into
// print preview, as the preview window does, and its first page is drawn:
// Open/N. With the preview showing, one page in the middle of the list is
// drawn: Page/N. The Ui's preview dialog, which the preview window opens at
// once, shows its first page and closes: Dialog/N. N is 1,000, 10,000 and
// 100,000. Goal: at 100,000 rows each costs about what it costs at 1,000 (the
// summary prints the ratios; goal at most 2). The front end draws on Qt's
// offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "dataviews/dataviews.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/datawindow.h"
#include "ui/page_view.h"
#include "ui/qt_ui.h"

namespace {

ui::QtUi* front_end = nullptr;

class w_bench_list : public rt::Window {
 public:
  w_bench_list() {
    set_class_name("w_bench_list");
    Kind = rt::WindowType::Child;
    Width = 4400;
    Height = 3000;
    dw_1 = add_control<rt::DataWindow>("dw_1");
    dw_1->Resize(4300, 2900);
    dw_1->DataObject = "d_product_fixed";
  }
  rt::DataWindow* dw_1;
};

// One open list window per row count, filled once.
class Lists {
 public:
  static Lists& get() {
    static Lists lists;
    return lists;
  }
  w_bench_list& with_rows(long rows) {
    auto it = windows_.find(rows);
    if (it != windows_.end()) return *it->second;
    // The rows are made in a store and copied over in one step: the list
    // on screen hears of them once.
    rt::DataStore store("d_product_fixed");
    for (long r = 1; r <= rows; ++r) {
      const long row = store.InsertRow(0);
      const std::string n = std::to_string(r);
      store.SetItem(row, "p_id", rt::Value("ZC-" + n));
      store.SetItem(row, "p_name", rt::Value("台式电脑 " + n));
      store.SetItem(row, "p_savedepartment", rt::Value("行政部"));
      store.SetItem(row, "p_usedate", rt::Value("2024-03-01"));
    }
    auto* w = rt::Open<w_bench_list>();
    store.RowsCopy(1, rows, rt::DwBuffer::Primary, *w->dw_1, 1, rt::DwBuffer::Primary);
    windows_[rows] = w;
    return *w;
  }

 private:
  std::map<long, w_bench_list*> windows_;
};

// The pages the list shows in print preview.
ui::PageView* pages_of(w_bench_list& w) {
  QWidget* top = front_end->renderer().window_widget(w);
  return top ? dynamic_cast<ui::PageView*>(top->findChild<QWidget*>(QStringLiteral("dw_1_pages"))) : nullptr;
}

// Draws page `index` as the screen would.
void draw_page(ui::PageView* pages, int index) {
  const QRect sheet = pages->page_rect(index);
  QImage image(sheet.size(), QImage::Format_ARGB32_Premultiplied);
  pages->render(&image, QPoint(), QRegion(sheet));
  benchmark::DoNotOptimize(image.constBits());
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Preview on, first page drawn; seconds.
double open_once(w_bench_list& w) {
  const auto start = std::chrono::steady_clock::now();
  w.dw_1->Modify("DataWindow.Print.Preview=yes");
  draw_page(pages_of(w), 0);
  const double took = seconds_since(start);
  w.dw_1->Modify("DataWindow.Print.Preview=no");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return took;
}

// A page in the middle drawn, preview on; seconds.
double page_once(w_bench_list& w) {
  ui::PageView* pages = pages_of(w);
  const auto start = std::chrono::steady_clock::now();
  draw_page(pages, pages->page_count() / 2);
  return seconds_since(start);
}

// The Ui's preview dialog opened, its first page drawn, closed; seconds.
double dialog_once(w_bench_list& w) {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    if (auto* pages = dynamic_cast<ui::PageView*>(dialog->findChild<QWidget*>(QStringLiteral("pages"))))
      draw_page(pages, 0);
    dialog->close();
  });
  const auto start = std::chrono::steady_clock::now();
  front_end->print_preview(*w.dw_1, "bench");
  return seconds_since(start);
}

void BM_Open(benchmark::State& state) {
  w_bench_list& w = Lists::get().with_rows(state.range(0));
  for (auto _ : state) state.SetIterationTime(open_once(w));
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Page(benchmark::State& state) {
  w_bench_list& w = Lists::get().with_rows(state.range(0));
  w.dw_1->Modify("DataWindow.Print.Preview=yes");
  for (auto _ : state) state.SetIterationTime(page_once(w));
  w.dw_1->Modify("DataWindow.Print.Preview=no");
}
BENCHMARK(BM_Page)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Dialog(benchmark::State& state) {
  w_bench_list& w = Lists::get().with_rows(state.range(0));
  for (auto _ : state) state.SetIterationTime(dialog_once(w));
}
BENCHMARK(BM_Dialog)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e99;
  for (int i = 0; i < runs; ++i) best = std::min(best, f());
  return best;
}

void summary() {
  constexpr int kRuns = 5;
  w_bench_list& small = Lists::get().with_rows(1000);
  w_bench_list& large = Lists::get().with_rows(100000);
  double open_small = 1e99, open_large = 1e99;
  // Taking turns, so that a moment of load falls on both alike.
  for (int i = 0; i < kRuns; ++i) {
    open_small = std::min(open_small, open_once(small));
    open_large = std::min(open_large, open_once(large));
  }
  small.dw_1->Modify("DataWindow.Print.Preview=yes");
  large.dw_1->Modify("DataWindow.Print.Preview=yes");
  const double page_small = best_of(kRuns, [&] { return page_once(small); });
  const double page_large = best_of(kRuns, [&] { return page_once(large); });
  const double dialog_small = best_of(kRuns, [&] { return dialog_once(small); });
  const double dialog_large = best_of(kRuns, [&] { return dialog_once(large); });
  std::printf("\nBest of %d, 100,000 rows against 1,000 (goal: ratio <= 2):\n", kRuns);
  std::printf("Open the preview and draw its first page: %.2f ms against %.2f ms, ratio %.2f\n", open_large * 1e3,
              open_small * 1e3, open_large / open_small);
  std::printf("Draw a page in the middle: %.2f ms against %.2f ms, ratio %.2f\n", page_large * 1e3, page_small * 1e3,
              page_large / page_small);
  std::printf("Open the Ui's preview dialog on its first page: %.2f ms against %.2f ms, ratio %.2f\n",
              dialog_large * 1e3, dialog_small * 1e3, dialog_large / dialog_small);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  rt::Application runtime;
  ui::QtUi qt_ui;
  ui::install(app, qt_ui);
  front_end = &qt_ui;
  dataviews::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  runtime.close_all();
  return 0;
}
