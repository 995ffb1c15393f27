// What a grid shows, read for a list export to a spreadsheet.
//
// The columns are those the user sees: placed in the layout and visible, in
// the order they stand on screen (a grid's left to right; a form's in the
// order of its definition). Each comes with its header label (the layout
// object named after the column with "_t"), and each cell can be read as
// stored or as the text the grid shows for it (a code table's text, a
// format's result).
//
// The snapshot decides nothing about the sheet: each export drops the columns
// its callers do not want from `columns` and says how a header and a cell are
// written. It reads the view and never changes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/spreadsheet/xls_writer.h"
#include "runtime/dataview/dataview.h"

namespace host {

struct GridColumn {
  int index = 0;  // in the view's definition, 0-based
  std::string name;
  rt::dw::ColumnType type = rt::dw::ColumnType::Char;
  rt::dw::Band band = rt::dw::Band::Detail;
  int width = 0;
  bool code_table = false;           // a drop-down list or radio buttons: shows its code's text
  std::optional<std::string> label;  // the text of its header label; none without one

  bool is_number() const { return type == rt::dw::ColumnType::Long || type == rt::dw::ColumnType::Decimal; }
};

class GridSnapshot {
 public:
  explicit GridSnapshot(const rt::DataView& dw);

  // The columns shown, in screen order; an export erases what it leaves out.
  std::vector<GridColumn> columns;

  // A cell of the primary buffer as stored (pending edits included), and the
  // text the grid shows for it.
  rt::Value stored(long row, const GridColumn& column) const;
  std::string shown(long row, const GridColumn& column) const;

  // Every row of the primary buffer over `columns`: `header(column)` heads a
  // sheet column, `cell(row, column)` fills a cell.
  template <class Header, class Cell>
  SheetTable table(Header&& header, Cell&& cell) const {
    SheetTable out;
    for (const GridColumn& c : columns) out.headers.push_back(header(c));
    const long rows = dw_.RowCount();
    out.rows.reserve(static_cast<size_t>(rows > 0 ? rows : 0));
    for (long r = 1; r <= rows; ++r) {
      std::vector<rt::Value> line;
      line.reserve(columns.size());
      for (const GridColumn& c : columns) line.push_back(cell(r, c));
      out.rows.push_back(std::move(line));
    }
    return out;
  }

 private:
  const rt::DataView& dw_;
};

// The header label of a column in the view's layout: the text of the object
// `<column>_t` without a closing colon, or "" when there is no such label.
std::string column_header(const rt::DataView& dw, const std::string& column);

}  // namespace host
