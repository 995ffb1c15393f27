// Reading the first worksheet through freexl (see xls_sheet_reading.h).
#include "host/spreadsheet/xls_sheet_reading.h"

#include <freexl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "host/spreadsheet/compound_file.h"
#include "host/spreadsheet/xls_shared_strings.h"
#include "runtime/builtins/regular_file.h"

namespace host {
namespace {

struct HandleCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using Handle = std::unique_ptr<const void, HandleCloser>;

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

std::nullopt_t fail(std::string* error, const std::string& reason) {
  if (error) *error = "无法读取Excel文件：" + reason;
  return std::nullopt;
}

std::string reason_of(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "文件不存在或无法打开";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "内存不足";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "不是Excel 97-2003工作簿（*.xls）";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "文件中的文字编码无法识别";
    default:
      return "文件已损坏";
  }
}

// A stored double as a runtime number: whole numbers as longs, others as the
// decimal its shortest round-trip text names.
rt::Value number_value(double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
    return rt::Value(static_cast<long long>(d));
  }
  char buf[512];
  if (std::isfinite(d)) {
    const auto fixed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (fixed.ec == std::errc()) {
      if (auto dec = rt::Decimal::parse(std::string_view(buf, fixed.ptr - buf))) {
        return rt::Value(*dec);
      }
    }
  }
  // Beyond what a decimal holds: keep the number's text.
  const auto general = std::to_chars(buf, buf + sizeof buf, d);
  return rt::Value(std::string(buf, general.ptr));
}

rt::Value cell_value(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return rt::Value(static_cast<long long>(cell.value.int_value));
    case FREEXL_CELL_DOUBLE:
      return number_value(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      if (cell.value.text_value == nullptr) return rt::Value();
      return rt::Value(std::string(cell.value.text_value));
    default:
      return rt::Value();
  }
}

std::string header_text(const rt::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_long()) return std::to_string(v.long_value());
  if (v.is_decimal()) return v.decimal().to_string();
  return std::string();
}

// Cells a sheet may claim per byte of its file, beyond a small allowance: a
// stored cell takes at least a few bytes, and blank cells inside the used
// range are rare. A file claiming more is damaged or made to exhaust us.
constexpr std::uintmax_t kCellsPerFileByte = 8;
constexpr std::uintmax_t kCellAllowance = 65536;
// The most cells read at all (65,536 rows by 64 columns): freexl's cells and
// ours then take about half of the reader's memory, whatever the file's size.
constexpr std::uintmax_t kMaxCells = std::uintmax_t{1} << 22;

}  // namespace

std::optional<SheetTable> read_sheet_in_this_process(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return fail(error, "文件不存在");
  // Opened once, never waiting: freexl then reads this very file, whatever
  // happens to the name meanwhile.
  const int fd = rt::open_regular_file(path);
  if (fd < 0) {
    return fail(error, std::filesystem::is_regular_file(status) ? "文件不存在或无法打开"
                                                                : "不是Excel 97-2003工作簿（*.xls）");
  }
  const FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(error, "文件不存在或无法打开");
  const auto file_bytes = static_cast<std::uintmax_t>(st.st_size);

  if (const auto stream = read_workbook_stream(fd)) {
    switch (check_shared_strings(*stream)) {
      case SharedStrings::Readable:
        break;
      case SharedStrings::TextTooLong:
        return fail(error, "单元格中的文字过长");
      case SharedStrings::Damaged:
        return fail(error, "文件已损坏");
    }
  }

  const void* raw = nullptr;
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  const int code = freexl_open(opened.c_str(), &raw);
  Handle handle(raw);
  if (code != FREEXL_OK || !handle) return fail(error, reason_of(code));

  unsigned int info = 0;
  if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED) {
    return fail(error, "文件设有密码保护");
  }
  if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0) {
    return fail(error, "文件中没有工作表");
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_select_active_worksheet(handle.get(), 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK) {
    return fail(error, "文件已损坏");
  }
  const std::uintmax_t cells = static_cast<std::uintmax_t>(rows) * columns;
  if (cells > file_bytes * kCellsPerFileByte + kCellAllowance) return fail(error, "文件已损坏");
  if (cells > kMaxCells) return fail(error, "工作表过大");

  SheetTable table;
  FreeXL_CellValue cell;
  for (unsigned int r = 0; r < rows; ++r) {
    std::vector<rt::Value> row;
    row.reserve(columns);
    for (unsigned short c = 0; c < columns; ++c) {
      if (freexl_get_cell_value(handle.get(), r, c, &cell) != FREEXL_OK) {
        return fail(error, "文件已损坏");
      }
      row.push_back(cell_value(cell));
    }
    if (r == 0) {
      table.headers.reserve(columns);
      for (const auto& v : row) table.headers.push_back(header_text(v));
    } else {
      table.rows.push_back(std::move(row));
    }
  }
  if (error) error->clear();
  return table;
}

}  // namespace host
