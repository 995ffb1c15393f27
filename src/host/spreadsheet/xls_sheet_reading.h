// The reading half of the .xls reader: what the reader program
// (fixed-assets-xls-reader) does in its own process. The program itself
// never calls this; it asks read_xls (xls_reader.h), which runs the reader.
//
// freexl parses the whole workbook on open and hands out cells of the sheet
// chosen; this maps its cell kinds to runtime values and its error codes to
// a few messages a user can act on. The handle is closed on every path,
// failed opens included (freexl keeps a handle after some of them). Before
// freexl sees the file, its shared strings are walked the way freexl walks
// them, and a file freexl would read past a record for is refused
// (xls_shared_strings.h). The work is bounded by what the file can hold: a
// sheet whose claimed size is far beyond its bytes, or beyond what the
// reader's memory holds, is refused before any cell is read.
#pragma once

#include <optional>
#include <string>

#include "host/spreadsheet/xls_writer.h"

namespace host {

// The first worksheet of `path`, as read_xls describes it; on failure
// nullopt and a message starting "无法读取Excel文件：" in `error`.
std::optional<SheetTable> read_sheet_in_this_process(const std::string& path, std::string* error);

}  // namespace host
