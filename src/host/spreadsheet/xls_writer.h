// The spreadsheet writer behind the export service `n_cst_dw2excel`: a grid's
// rows go out as a genuine Excel 97-2003 workbook (.xls), because no packaged
// library writes that format and the users open the file in Excel or Calc.
//
// The file is a BIFF8 workbook with one worksheet inside an OLE2 compound
// file. Row 0 holds the headers, the table's rows follow. Texts are shared
// strings (UTF-16 where a character is beyond Latin-1), longs and decimals
// are numbers (IEEE doubles: a decimal keeps its value to double precision,
// which is how every spreadsheet holds numbers), null and the empty text are
// blank cells. The file appears whole or not at all: it is written under a
// temporary name and renamed into place.
//
// This writer knows nothing of data views; the export service copies a
// grid's rows into a SheetTable first. It never touches the database.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/values/value.h"

namespace host {

// A plain table for spreadsheet import and export: one header per column and
// the rows' values (text, long, decimal or null). Rows may be shorter than
// the headers; missing cells are blank.
struct SheetTable {
  std::vector<std::string> headers;
  std::vector<std::vector<rt::Value>> rows;
};

// Limits of the format: 65536 rows per sheet (the header row included) and
// 256 columns.
inline constexpr std::size_t kXlsMaxRows = 65536;
inline constexpr std::size_t kXlsMaxColumns = 256;

// Writes `table` to `path` as a one-sheet workbook named `sheet_name` (a
// character Excel forbids in sheet names becomes "_", the name is cut to 31
// characters, an empty name becomes "Sheet1"). A text longer than Excel's
// 32767 characters per cell is cut there. On failure returns false, leaves
// any older file of that name unchanged and puts a message for the user
// into `error` (when given).
bool write_xls(const std::string& path, const std::string& sheet_name, const SheetTable& table,
               std::string* error);

}  // namespace host
