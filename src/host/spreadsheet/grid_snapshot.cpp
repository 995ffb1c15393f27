// The grid as shown (see grid_snapshot.h).
#include "host/spreadsheet/grid_snapshot.h"

#include <algorithm>

#include "host/spreadsheet/import_cells.h"

namespace host {

namespace {

// Drop-down lists and radio buttons show a code's text instead of the stored code.
bool shows_code_table(const rt::dw::Column& c) {
  return c.edit.kind == rt::dw::EditKind::DropDownList || c.edit.kind == rt::dw::EditKind::RadioButtons;
}

}  // namespace

GridSnapshot::GridSnapshot(const rt::DataView& dw) : dw_(dw) {
  const rt::dw::Definition& layout = dw.layout();
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    const rt::dw::Column& c = layout.columns[i];
    // Columns not placed in the layout or hidden are left out, so indexes in `columns` may skip.
    if (!c.placed() || !c.visible) continue;
    GridColumn column;
    column.index = static_cast<int>(i);
    column.name = c.name;
    column.type = c.type;
    column.band = c.geometry.band;
    column.width = c.geometry.width;
    column.code_table = shows_code_table(c);
    // The label is the layout object named after the column plus "_t"; without one `label` stays
    // empty.
    if (const rt::dw::Object* label = layout.find_object(c.name + "_t")) column.label = label->text;
    columns.push_back(std::move(column));
  }
  // A grid's columns read left to right; a form keeps the definition's order.
  if (layout.style == rt::dw::Style::Grid || layout.style == rt::dw::Style::Tabular) {
    // Stable sort keeps the definition order for columns standing at the same x.
    std::stable_sort(columns.begin(), columns.end(), [&](const GridColumn& a, const GridColumn& b) {
      return layout.columns[static_cast<size_t>(a.index)].geometry.x <
             layout.columns[static_cast<size_t>(b.index)].geometry.x;
    });
  }
}

rt::Value GridSnapshot::stored(long row, const GridColumn& column) const {
  // The view's column references are 1-based while `index` is 0-based, hence the +1.
  return dw_.GetItem(row, rt::ColumnRef(column.index + 1));
}

std::string GridSnapshot::shown(long row, const GridColumn& column) const {
  return dw_.display_text(row, rt::ColumnRef(column.index + 1));
}

std::string column_header(const rt::DataView& dw, const std::string& column) {
  // Unlike GridColumn::label, the text is normalized, and a missing label gives "".
  const rt::dw::Object* label = dw.layout().find_object(column + "_t");
  if (label == nullptr) return {};
  return import::normalize_header(label->text);
}

}  // namespace host
