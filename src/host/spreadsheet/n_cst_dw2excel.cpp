// The spreadsheet export: the grid's visible columns and rows to .xls.
#include "host/spreadsheet/n_cst_dw2excel.h"

#include <algorithm>
#include <memory>

#include "host/frame/functions.h"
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

bool shows_code_table(const rt::dw::Column& c) {
  return c.edit.kind == rt::dw::EditKind::DropDownList || c.edit.kind == rt::dw::EditKind::RadioButtons;
}

}  // namespace

std::string column_header(const rt::DataView& dw, const std::string& column) {
  const rt::dw::Object* label = dw.layout().find_object(column + "_t");
  if (label == nullptr) return {};
  return import::normalize_header(label->text);
}

void n_cst_dw2excel::of_settipswindow(const std::string& window_class, const std::string& text) {
  tips_window_ = window_class;
  tips_text_ = text;
}

SheetTable n_cst_dw2excel::grid_table(const rt::DataView& dw) {
  const rt::dw::Definition& layout = dw.layout();
  std::vector<int> shown;
  for (int i = 0; i < static_cast<int>(layout.columns.size()); ++i) {
    const rt::dw::Column& c = layout.columns[static_cast<size_t>(i)];
    if (c.placed() && c.visible && c.type != rt::dw::ColumnType::Blob) shown.push_back(i);
  }
  // A grid's columns read left to right; a form keeps the definition's order.
  if (layout.style == rt::dw::Style::Grid || layout.style == rt::dw::Style::Tabular) {
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
      return layout.columns[static_cast<size_t>(a)].geometry.x < layout.columns[static_cast<size_t>(b)].geometry.x;
    });
  }

  SheetTable table;
  for (int i : shown) {
    const std::string& name = layout.columns[static_cast<size_t>(i)].name;
    std::string header = column_header(dw, name);
    table.headers.push_back(header.empty() ? name : header);
  }
  const long rows = dw.RowCount();
  table.rows.reserve(static_cast<size_t>(rows));
  for (long r = 1; r <= rows; ++r) {
    std::vector<rt::Value> cells;
    cells.reserve(shown.size());
    for (int i : shown) {
      const rt::dw::Column& c = layout.columns[static_cast<size_t>(i)];
      rt::Value v = dw.GetItem(r, i + 1);
      if (!v.is_null() && shows_code_table(c)) v = rt::Value(dw.display_text(r, i + 1));
      cells.push_back(std::move(v));
    }
    table.rows.push_back(std::move(cells));
  }
  return table;
}

long n_cst_dw2excel::of_dw2excel(rt::DataView& dw, const std::string& path) {
  rt::ObjectRef<rt::Window> tips;
  if (!tips_window_.empty() && !tips_text_.empty())
    tips = rt::open_window(std::make_unique<w_tips>(tips_window_, tips_text_), rt::Parm());

  std::string error;
  const bool written = write_xls(path, "Sheet1", grid_table(dw), &error);

  if (rt::Window* w = tips.get()) rt::Close(*w);
  if (!written) {
    f_showwarn(error.empty() ? "生成Excel文件失败" : error);
    return -1;
  }
  return 1;
}

}  // namespace host
