// What the reader program (fixed-assets-xls-reader) sends back on its
// standard output: a sheet or the message why there is none.
//
// A status byte (1 a sheet, 0 a failure), then for a sheet the header
// count, the headers, the row count, the column count and every cell as a
// kind byte and its bytes; for a failure the message. Lengths and counts are
// 8-byte numbers in the machine's order: both ends are built from one source.
// The program trusts nothing of it: a short, long or malformed answer decodes
// to no sheet.
#pragma once

#include <optional>
#include <string>

#include "host/spreadsheet/xls_writer.h"

namespace host {

// The answer for a sheet, or for `error` when there is no sheet.
std::string encode_sheet_answer(const std::optional<SheetTable>& sheet, const std::string& error);

// The sheet an answer holds. nullopt with the reader's message in `error`
// for a failure it reported, or with "无法读取Excel文件：文件已损坏" for an
// answer that is not well formed.
std::optional<SheetTable> decode_sheet_answer(const std::string& answer, std::string* error);

}  // namespace host
