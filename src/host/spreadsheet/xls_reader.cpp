// Reading .xls files through freexl.
//
// freexl parses the whole workbook on open and hands out cells of the sheet
// chosen; this file maps its cell kinds to runtime values and its error
// codes to a few messages a user can act on. The handle is closed on every
// path, failed opens included (freexl keeps a handle after some of them).
//
// A file the user picks must never take the program down, and freexl reads
// some damaged files out of bounds. So the reading runs in a child process
// with limits on its memory and its time; it sends the table back through a
// pipe, and a child that crashes, runs out of a limit or sends something
// incomplete is a damaged file. The work is also bounded by what the file
// can hold: a sheet whose claimed size is far beyond its bytes is refused
// before any cell is read.
#include "host/spreadsheet/xls_reader.h"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace host {
namespace {

struct HandleCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using Handle = std::unique_ptr<const void, HandleCloser>;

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

}  // namespace

namespace {

// Cells a sheet may claim per byte of its file, beyond a small allowance: a
// stored cell takes at least a few bytes, and blank cells inside the used
// range are rare. A file claiming more is damaged or made to exhaust us.
constexpr std::uintmax_t kCellsPerFileByte = 8;
constexpr std::uintmax_t kCellAllowance = 65536;

std::optional<SheetTable> read_in_this_process(const std::string& path, std::uintmax_t file_bytes,
                                               std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return fail(error, "文件不存在");
  if (!std::filesystem::is_regular_file(status)) return fail(error, "不是Excel 97-2003工作簿（*.xls）");

  const void* raw = nullptr;
  const int opened = freexl_open(path.c_str(), &raw);
  Handle handle(raw);
  if (opened != FREEXL_OK || !handle) return fail(error, reason_of(opened));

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
  if (static_cast<std::uintmax_t>(rows) * columns > file_bytes * kCellsPerFileByte + kCellAllowance) {
    return fail(error, "文件已损坏");
  }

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

// The child's answer: a status byte (1 table, 0 failure), then for a table
// the header count, the headers, the row count, the column count and every
// cell as a kind byte and its bytes; for a failure the message. Lengths and
// counts are 8-byte numbers in the machine's order (both ends are us).
class Writer {
 public:
  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void number(std::uint64_t n) { out_.append(reinterpret_cast<const char*>(&n), sizeof n); }
  void text(const std::string& t) {
    number(t.size());
    out_ += t;
  }
  void value(const rt::Value& v) {
    if (v.is_long()) {
      byte(2);
      number(static_cast<std::uint64_t>(v.long_value()));
    } else if (v.is_decimal()) {
      byte(3);
      text(v.decimal().to_string());
    } else if (v.is_text()) {
      byte(1);
      text(v.text());
    } else {
      byte(0);
    }
  }
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(const std::string& in) : in_(in) {}
  bool byte(std::uint8_t& b) {
    if (pos_ + 1 > in_.size()) return false;
    b = static_cast<std::uint8_t>(in_[pos_++]);
    return true;
  }
  bool number(std::uint64_t& n) {
    if (pos_ + sizeof n > in_.size()) return false;
    std::memcpy(&n, in_.data() + pos_, sizeof n);
    pos_ += sizeof n;
    return true;
  }
  bool text(std::string& t) {
    std::uint64_t size = 0;
    if (!number(size) || size > in_.size() - pos_) return false;
    t.assign(in_, pos_, size);
    pos_ += size;
    return true;
  }
  bool value(rt::Value& v) {
    std::uint8_t kind = 0;
    if (!byte(kind)) return false;
    std::string t;
    std::uint64_t n = 0;
    switch (kind) {
      case 0:
        v = rt::Value();
        return true;
      case 1:
        if (!text(t)) return false;
        v = rt::Value(std::move(t));
        return true;
      case 2:
        if (!number(n)) return false;
        v = rt::Value(static_cast<long long>(n));
        return true;
      case 3: {
        if (!text(t)) return false;
        auto d = rt::Decimal::parse(t);
        if (!d) return false;
        v = rt::Value(*d);
        return true;
      }
      default:
        return false;
    }
  }
  bool at_end() const { return pos_ == in_.size(); }

 private:
  const std::string& in_;
  size_t pos_ = 0;
};

std::string encode(const std::optional<SheetTable>& table, const std::string& error) {
  Writer w;
  if (!table) {
    w.byte(0);
    w.text(error);
    return w.bytes();
  }
  w.byte(1);
  w.number(table->headers.size());
  for (const std::string& h : table->headers) w.text(h);
  w.number(table->rows.size());
  w.number(table->rows.empty() ? 0 : table->rows.front().size());
  for (const auto& row : table->rows)
    for (const rt::Value& v : row) w.value(v);
  return w.bytes();
}

std::optional<SheetTable> decode(const std::string& bytes, std::string* error) {
  Reader r(bytes);
  std::uint8_t status = 0;
  if (!r.byte(status)) return fail(error, "文件已损坏");
  if (status == 0) {
    std::string message;
    if (!r.text(message)) return fail(error, "文件已损坏");
    if (error) *error = message;
    return std::nullopt;
  }
  SheetTable table;
  std::uint64_t headers = 0, rows = 0, columns = 0;
  if (!r.number(headers) || headers > kXlsMaxColumns) return fail(error, "文件已损坏");
  table.headers.resize(headers);
  for (std::string& h : table.headers)
    if (!r.text(h)) return fail(error, "文件已损坏");
  if (!r.number(rows) || !r.number(columns) || rows > kXlsMaxRows || columns > kXlsMaxColumns)
    return fail(error, "文件已损坏");
  table.rows.resize(rows);
  for (auto& row : table.rows) {
    row.resize(columns);
    for (rt::Value& v : row)
      if (!r.value(v)) return fail(error, "文件已损坏");
  }
  if (!r.at_end()) return fail(error, "文件已损坏");
  if (error) error->clear();
  return table;
}

// Limits of the reading child: its memory beyond what it starts with, and
// its time.
constexpr rlim_t kChildExtraMemory = rlim_t{1} << 30;
constexpr int kChildSeconds = 30;

rlim_t current_address_space() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void child_reads(int out, const std::string& path, std::uintmax_t file_bytes,
                              rlim_t memory_limit) {
  const rlimit memory{memory_limit, memory_limit};
  ::setrlimit(RLIMIT_AS, &memory);
  const rlimit cpu{kChildSeconds, kChildSeconds};
  ::setrlimit(RLIMIT_CPU, &cpu);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  std::string error;
  const std::string bytes = encode(read_in_this_process(path, file_bytes, &error), error);
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(out, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) ::_exit(1);
    sent += static_cast<size_t>(n);
  }
  ::_exit(0);
}

}  // namespace

std::optional<SheetTable> read_xls(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return fail(error, "文件不存在");
  if (!std::filesystem::is_regular_file(status)) return fail(error, "不是Excel 97-2003工作簿（*.xls）");
  const std::uintmax_t file_bytes = std::filesystem::file_size(path, ec);
  if (ec) return fail(error, "文件不存在或无法打开");

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(error, "内存不足");
  const rlim_t memory_limit = current_address_space() + kChildExtraMemory;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return fail(error, "内存不足");
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    child_reads(pipe_fds[1], path, file_bytes, memory_limit);
  }
  ::close(pipe_fds[1]);

  // Read until the child closes its end or the time is up.
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds + 5);
  bool timed_out = false;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // the deadline is checked above
    if (ready < 0) break;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (timed_out) ::kill(child, SIGKILL);
  int child_status = 0;
  while (::waitpid(child, &child_status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out || !WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0) return fail(error, "文件已损坏");
  return decode(answer, error);
}

}  // namespace host
