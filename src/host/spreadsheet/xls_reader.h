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
// message for the user; so does a missing reader program (below), told as
// such ("无法读取Excel文件：找不到读取程序"), not as a damaged file.
//
// A file the user picks must never take the program down, and freexl reads
// some damaged files out of bounds. So the program does not read the file
// itself: it runs the reader program `fixed-assets-xls-reader` (built from
// xls_sheet_reading.h), which holds nothing of the program (a fresh process
// started with posix_spawn, no shell, no open descriptor of ours but the
// pipe of its answer, its input /dev/null) and limits its own memory, CPU
// time and core files; the program gives it a wall-clock deadline after
// which it is killed, and always reaps it. Whatever the reader does (crash,
// throw, run out of a limit, hang, answer garbage), read_xls returns once
// with a message, and only the program goes on.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/spreadsheet/xls_writer.h"

namespace host {

// Reads the first worksheet of `path`. On failure returns nullopt and puts a
// message starting "无法读取Excel文件：" into `error` (when given).
std::optional<SheetTable> read_xls(const std::string& path, std::string* error);

// The reader program: "fixed-assets-xls-reader" beside the running program,
// else the one the build made. Tests put a stand-in in its place; an empty
// path gives back the default.
std::string xls_reader_program();
void set_xls_reader_program(std::string program);

// How long the reader may take, from its start to its exit; tests shorten
// it. A zero duration gives back the default.
std::chrono::milliseconds xls_reader_deadline();
void set_xls_reader_deadline(std::chrono::milliseconds deadline);

}  // namespace host
