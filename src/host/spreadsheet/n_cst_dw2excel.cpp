// The spreadsheet export: the grid's visible columns and rows to .xls.
#include "host/spreadsheet/n_cst_dw2excel.h"

#include <memory>

#include "host/frame/functions.h"
#include "host/spreadsheet/grid_snapshot.h"
#include "host/spreadsheet/import_cells.h"
#include "runtime/core/controls.h"
#include "runtime/dataview/dataview.h"
#include "runtime/core/window.h"

namespace host {

namespace {

// The wait window: a small popup with one line of text, closed as soon as
// the file is written.
class w_tips : public rt::Window {
 public:
  // The class name defaults to "w_tips" and takes the caller's class when one other than that is
  // given.
  w_tips(const std::string& window_class, const std::string& text) {
    set_class_name("w_tips");
    if (!window_class.empty() && window_class != "w_tips") set_class_name(window_class);
    Kind = rt::WindowType::Popup;
    Title = "请稍候";
    Width = 1400;
    Height = 300;
    auto* st = add_control<rt::StaticText>("st_tips");
    st->Text = text;
    st->Move(40, 100);
    st->Resize(1320, 80);
  }
};

}  // namespace

void n_cst_dw2excel::of_settipswindow(const std::string& window_class, const std::string& text) {
  tips_window_ = window_class;
  tips_text_ = text;
}

SheetTable n_cst_dw2excel::grid_table(const rt::DataView& dw) {
  GridSnapshot grid(dw);
  // Picture columns are removed before the table is built, so headers and cells stay aligned.
  std::erase_if(grid.columns, [](const GridColumn& c) { return c.type == rt::dw::ColumnType::Blob; });
  return grid.table(
      [](const GridColumn& c) {
        // An empty or missing label, once its colon is stripped, falls back to the column's name.
        const std::string header = import::normalize_header(c.label.value_or(""));
        return header.empty() ? c.name : header;
      },
      [&grid](long row, const GridColumn& c) {
        rt::Value v = grid.stored(row, c);
        // A null cell stays null even in a code-table column; other code-table cells are written
        // as the shown text.
        return v.is_null() || !c.code_table ? v : rt::Value(grid.shown(row, c));
      });
}

long n_cst_dw2excel::of_dw2excel(rt::DataView& dw, const std::string& path) {
  rt::ObjectRef<rt::Window> tips;
  // The wait window opens only when both its class and its text are set.
  if (!tips_window_.empty() && !tips_text_.empty())
    tips = rt::open_window(std::make_unique<w_tips>(tips_window_, tips_text_), rt::Parm());

  std::string error;
  const bool written = write_xls(path, "Sheet1", grid_table(dw), &error);

  // The wait window is closed before any warning is shown, whether or not the file was written.
  if (rt::Window* w = tips.get()) rt::Close(*w);
  if (!written) {
    f_showwarn(error.empty() ? "生成Excel文件失败" : error);
    return -1;
  }
  return 1;
}

}  // namespace host
