// Checking spreadsheet cells on their way into the database: shared by the
// grid import `n_cst_import_xls` and the asset import window `w_import`.
//
// A spreadsheet holds whatever the user typed, so every cell is checked
// against what its column takes (a text within its GBK byte limit, a whole
// number, a number, a date) and turned into the runtime value the column
// stores. A cell that does not fit gives a reason the user can act on, named
// by the column's header; the callers collect the reasons of all rows and
// import nothing while any row is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/values/value.h"

namespace host::import {

enum class CellKind {
  Text,    // a text of at most `max_bytes` GBK bytes (0: no limit)
  Whole,   // a whole number
  Number,  // a decimal number
  Date,    // a calendar date, stored as "YYYY-MM-DD"
};

struct CellRule {
  std::string header;  // the column's header, as the reasons name it
  CellKind kind = CellKind::Text;
  int max_bytes = 0;
  bool required = false;  // an empty cell is refused
};

// Converts one cell. Blanks around a text are dropped; an empty cell becomes
// null. A number in a text column becomes its plain text ("12", "12.5"), a
// whole number given as text or as a decimal without fraction is accepted
// where a whole number is wanted, and a date may carry a time of day, which
// is dropped. false with `reason` set when the cell is refused.
bool convert_cell(const rt::Value& cell, const CellRule& rule, rt::Value& out, std::string& reason);

// A header as the user may have written it: blanks and a closing colon
// ("资产编号：", " 数量 ") removed, so form labels and list headers match.
std::string normalize_header(std::string_view header);

// The position of the first of `headers` that normalizes to `name`.
std::optional<size_t> find_header(const std::vector<std::string>& headers, std::string_view name);

// True when every cell of the row is null or blank: such rows are skipped.
bool is_blank_row(const std::vector<rt::Value>& row);

// The spreadsheet row number the user sees for data row `index` (0-based):
// the headers stand in row 1, so the first data row is row 2.
inline long sheet_row_number(size_t index) { return static_cast<long>(index) + 2; }

// One problem of the report: "第3行：【排序码】不是整数（abc）".
std::string problem(long sheet_row, const std::string& reason);

// The problems as lines; after `max_lines` lines one more line tells how many
// were left out.
std::string report_lines(const std::vector<std::string>& problems, size_t max_lines);

}  // namespace host::import
