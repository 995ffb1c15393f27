// The spreadsheet reader behind the import service `n_cst_import_xls`: the
// first worksheet of an Excel 97-2003 workbook (.xls, also the older BIFF
// versions freexl knows) becomes a plain SheetTable.
//
// The sheet's first row gives the headers (as texts; a blank header is ""),
// every further row one table row with as many cells as the sheet has
// columns. Cells come back as the runtime's values: texts in UTF-8, whole
// numbers as longs, other numbers as exact decimals taken from the shortest
// text that gives the stored double back (so 12.5 stays 12.5, never
// 12.4999...), dates and times as their texts ("2024-03-01"), blank cells as
// null. A missing, damaged, protected or foreign file gives no table and a
// message for the user.
#pragma once

#include <optional>
#include <string>

#include "host/spreadsheet/xls_writer.h"

namespace host {

// Reads the first worksheet of `path`. On failure returns nullopt and puts a
// message starting "无法读取Excel文件：" into `error` (when given).
std::optional<SheetTable> read_xls(const std::string& path, std::string* error);

}  // namespace host
