// The spreadsheet import into a grid: file dialog, reading, checking every
// row, then replacing the grid's rows in one go.
#include "host/spreadsheet/n_cst_import_xls.h"

#include <map>
#include <optional>
#include <vector>

#include "host/frame/functions.h"
#include "host/spreadsheet/grid_snapshot.h"
#include "host/spreadsheet/import_cells.h"
#include "host/spreadsheet/xls_reader.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/dataview.h"

namespace host {

namespace {

// One sheet header, the grid column it fills, whether an empty cell is refused and whether a value
// may appear only once.
struct KindColumn {
  const char* header;
  const char* column;
  bool required;
  bool unique;
};

// The columns each named kind reads; other kinds use the grid's labels.
const std::vector<KindColumn>* kind_columns(const std::string& kind) {
  // For kind "sort" the category name is required and must not repeat; the parent category is
  // required but may repeat.
  static const std::vector<KindColumn> sort = {
      {"类别名称", "lvname", true, true},
      {"上级类别", "lvprt", true, false},
      // A category without an order code is exported with the cell empty.
      {"排序码", "sort", false, false},
  };
  if (kind == "sort") return &sort;
  return nullptr;
}

struct Field {
  size_t sheet_column = 0;
  int grid_column = 0;  // 1-based
  import::CellRule rule;
  bool unique = false;
};

// Maps a grid column's type to the check its cells get: text limited by the column's size, whole
// number or decimal; a picture column cannot be imported and gives nullopt.
std::optional<import::CellRule> rule_for(const rt::dw::Column& c, const std::string& header, bool required) {
  import::CellRule rule;
  rule.header = header;
  rule.required = required;
  switch (c.type) {
    case rt::dw::ColumnType::Char:
      rule.kind = import::CellKind::Text;
      rule.max_bytes = c.size;
      break;
    case rt::dw::ColumnType::Long:
      rule.kind = import::CellKind::Whole;
      break;
    case rt::dw::ColumnType::Decimal:
      rule.kind = import::CellKind::Number;
      break;
    case rt::dw::ColumnType::Blob:
      return std::nullopt;
  }
  return rule;
}

void warn(const std::string& text) { f_showwarn(text); }

// The fields of a kind; empty after telling the user what is missing.
std::vector<Field> map_fields(const rt::DataView& dw, const std::string& kind, const SheetTable& sheet) {
  std::vector<Field> fields;
  const rt::dw::Definition& layout = dw.layout();
  if (const auto* named = kind_columns(kind)) {
    for (const KindColumn& k : *named) {
      // column_index is negative when the grid has no such column.
      const int index = dw.column_index(k.column);
      const auto at = import::find_header(sheet.headers, k.header);
      // The sheet header is checked before the grid column, so a named kind's header missing from
      // the file stops the import even for a column the grid lacks.
      if (!at) {
        warn(std::string("Excel文件中缺少【") + k.header + "】列，无法导入");
        return {};
      }
      if (index < 0) continue;  // the grid does not hold this column
      auto rule = rule_for(layout.columns[static_cast<size_t>(index)], k.header, k.required);
      if (rule) fields.push_back({*at, index + 1, *rule, k.unique});
    }
  } else {
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      const rt::dw::Column& c = layout.columns[i];
      if (!c.placed() || !c.visible) continue;
      // Without a header label the column's name is what the sheet must use.
      std::string header = column_header(dw, c.name);
      if (header.empty()) header = c.name;
      const auto at = import::find_header(sheet.headers, header);
      auto rule = rule_for(c, header, false);
      // Grid columns the sheet does not head, and picture columns, are skipped without a warning.
      if (at && rule) fields.push_back({*at, static_cast<int>(i) + 1, *rule, false});
    }
  }
  // A warning is shown when no field is left, whichever way the fields were matched.
  if (fields.empty()) warn("Excel文件的列标题与表格的列不符，无法导入");
  return fields;
}

}  // namespace

long n_cst_import_xls::uf_import(rt::DataView& dw, const std::string& kind) {
  std::string path;
  std::string file;
  // A cancelled file dialog returns 0, telling the caller nothing was imported and no error was
  // shown.
  if (rt::GetFileOpenName("请选择要导入的Excel文件", path, file, "xls", "Excel文件(*.xls),*.xls") != 1) return 0;
  return import_file(dw, kind, path);
}

long n_cst_import_xls::import_file(rt::DataView& dw, const std::string& kind, const std::string& path) {
  std::string error;
  const std::optional<SheetTable> sheet = read_xls(path, &error);
  if (!sheet) {
    warn(error);
    return -1;
  }
  const std::vector<Field> fields = map_fields(dw, kind, *sheet);
  if (fields.empty()) return -1;

  // Check every row before the grid changes.
  std::vector<std::vector<rt::Value>> rows;
  std::vector<std::string> problems;
  // Per unique header, each value's text maps to the first sheet row that had it, so a later
  // duplicate names that row.
  std::map<std::string, std::map<std::string, long>> seen;  // header -> value -> sheet row
  for (size_t r = 0; r < sheet->rows.size(); ++r) {
    const std::vector<rt::Value>& cells = sheet->rows[r];
    if (import::is_blank_row(cells)) continue;
    const long sheet_row = import::sheet_row_number(r);
    // values[f] holds the converted cell for fields[f], in the same order as `fields`.
    std::vector<rt::Value> values(fields.size());
    std::string reasons;
    for (size_t f = 0; f < fields.size(); ++f) {
      const Field& field = fields[f];
      // A row shorter than the sheet's widest row reads its missing cells as null.
      const rt::Value cell = field.sheet_column < cells.size() ? cells[field.sheet_column] : rt::Value();
      std::string reason;
      if (!import::convert_cell(cell, field.rule, values[f], reason)) {
        // All of a row's refused cells are joined with "；" into one problem line.
        reasons += (reasons.empty() ? "" : "；") + reason;
        continue;
      }
      // Null values are never counted as duplicates, so several empty optional cells pass.
      if (field.unique && !values[f].is_null()) {
        auto [it, fresh] = seen[field.rule.header].emplace(values[f].to_text(), sheet_row);
        if (!fresh) {
          reasons += (reasons.empty() ? "" : "；") + ("【" + field.rule.header + "】“" + values[f].to_text() +
                                                     "”与第" + std::to_string(it->second) + "行重复");
        }
      }
    }
    if (!reasons.empty()) problems.push_back(import::problem(sheet_row, reasons));
    // Rows are kept even when refused; they are only used if no problem was found.
    rows.push_back(std::move(values));
  }

  // Any problem in any row aborts before the grid is touched, so the grid keeps its rows.
  if (!problems.empty()) {
    warn("导入失败，以下数据有误，没有导入任何数据：\n" + import::report_lines(problems, kReportLines));
    return -1;
  }
  // A sheet whose rows are all blank imports nothing and returns 0 rather than -1.
  if (rows.empty()) {
    warn("Excel文件中没有可导入的数据");
    return 0;
  }

  // The grid's rows are cleared only after every row has passed, then each sheet row is inserted
  // and filled field by field.
  dw.Reset();
  for (const auto& values : rows) {
    const long row = dw.InsertRow(0);
    for (size_t f = 0; f < fields.size(); ++f) dw.SetItem(row, fields[f].grid_column, values[f]);
  }
  // Returns the number of rows inserted.
  return static_cast<long>(rows.size());
}

}  // namespace host
