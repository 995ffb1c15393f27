// The host's global functions (see functions.h).
#include "host/frame/functions.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "host/frame/lost_connection.h"
#include "runtime/builtins/atomic_file.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/builtins/regular_file.h"
#include "runtime/core/ui.h"

namespace host {

namespace {

// A fixed clock as broken-down local time, or none for the system clock.
std::optional<std::tm> g_fixed_clock;

// The fixed clock from set_clock wins; otherwise the system time is broken down as local time.
std::tm now_local() {
  if (g_fixed_clock) return *g_fixed_clock;
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// tm_year counts from 1900 and tm_mon from 0, hence the offsets; the time part prints zero-padded,
// e.g. hour 9, minute 5, second 7 as "09:05:07".
std::string format_tm(const std::tm& tm, bool with_time) {
  char buf[64];
  if (with_time) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  return buf;
}

// The value is stored even when it exceeds max, and false is answered: "24" with max 23 leaves out
// at 24 and fails.
bool two_digits(std::string_view s, size_t at, int& out, int max) {
  if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
      !std::isdigit(static_cast<unsigned char>(s[at + 1])))
    return false;
  out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return out <= max;
}

}  // namespace

// Empty text restores the system clock. Only "YYYY-MM-DD" (10 characters) or that plus " HH:MM:SS"
// (19) is accepted; any failure answers -1 and keeps the clock that was set before, because
// g_fixed_clock is assigned only at the end.
int set_clock(std::string_view fixed) {
  if (fixed.empty()) {
    g_fixed_clock.reset();
    return 1;
  }
  if (fixed.size() != 10 && fixed.size() != 19) return -1;
  const std::string date(fixed.substr(0, 10));
  if (date[4] != '-' || date[7] != '-' || !rt::IsDate(date)) return -1;
  rt::Date d(date);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  // A date-only clock reads midnight, as tm{} left the time fields at zero.
  if (fixed.size() == 19) {
    if (fixed[10] != ' ' || fixed[13] != ':' || fixed[16] != ':' || !two_digits(fixed, 11, tm.tm_hour, 23) ||
        !two_digits(fixed, 14, tm.tm_min, 59) || !two_digits(fixed, 17, tm.tm_sec, 59))
      return -1;
  }
  g_fixed_clock = tm;
  return 1;
}

std::string f_getdate() { return format_tm(now_local(), false); }
std::string f_getdatetime() { return format_tm(now_local(), true); }

// Null tests ---------------------------------------------------------------------

bool f_isnull(const rt::Value& v) { return v.is_null() || (v.is_text() && v.text().empty()); }
// Empty text counts as null, like a null value.
bool f_isnull(const NullableText& text) { return text.is_null() || text.empty(); }
bool f_isnull(const std::string& text) { return text.empty(); }
bool f_isnull(const char* text) { return text == nullptr || *text == '\0'; }

// Messages -----------------------------------------------------------------------

int f_showinfo(std::string_view text) { return rt::MessageBox("提示", text, rt::icon::Information); }
int f_showwarn(std::string_view text) { return rt::MessageBox("警告", text, rt::icon::Exclamation); }
int f_showerror(std::string_view text) { return rt::MessageBox("错误", text, rt::icon::StopSign); }

int f_showask(std::string_view text, int default_button) {
  // Any default other than 1 becomes 2, the No button.
  if (default_button != 1) default_button = 2;
  const int answer = rt::MessageBox("询问", text, rt::icon::Question, rt::buttons::YesNo, default_button);
  // Every answer but Yes, including a closed box, maps to 2.
  return answer == 1 ? 1 : 2;
}

// Files and pictures ------------------------------------------------------------------

int f_filewrite(const rt::Blob& data, std::string_view path) {
  namespace fs = std::filesystem;
  // The path must name a file: an empty path, one without a file name, or an existing directory
  // gives -1.
  const fs::path target(rt::native_path(path));
  if (target.empty() || target.filename().empty()) return -1;
  std::error_code ec;
  if (fs::is_directory(target, ec)) return -1;
  // Written beside the target and renamed over it, so a reader never sees half
  // a picture and a failed write leaves the old file as it was.
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (!rt::write_whole_file(target.string(), bytes)) return -1;
  return 1;
}

int f_getpicturetype(std::string_view path, long length, std::string& type) {
  type.clear();
  // A file that cannot be opened gives -1 even when length is below 1; otherwise up to 8 header
  // bytes are read, retrying after EINTR.
  const int file = rt::open_regular_file(path);
  if (file < 0) return -1;
  std::array<unsigned char, 8> head{};
  size_t got = 0;
  while (length >= 1 && got < head.size()) {
    const ssize_t n = ::read(file, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(file);
  // A length below 1 skips the read and answers 0 with type left empty.
  if (length < 1) return 0;
  // A read shorter than the signature never matches, so a 2-byte file can only be "bmp".
  auto starts = [&](std::initializer_list<unsigned char> magic) {
    if (got < magic.size()) return false;
    size_t i = 0;
    for (unsigned char m : magic)
      if (head[i++] != m) return false;
    return true;
  };
  if (starts({0xFF, 0xD8, 0xFF})) type = "jpg";
  else if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) type = "png";
  else if (starts({'G', 'I', 'F', '8'})) type = "gif";
  else if (starts({'B', 'M'})) type = "bmp";
  return type.empty() ? 0 : 1;
}

// Data views --------------------------------------------------------------------------

int f_check_column(const rt::DataView& control, std::string_view name) {
  // Names holding =, ~, quotes or whitespace are refused before they are built into the Describe
  // request.
  if (name.empty() || name.find_first_of("=~\"' \t\r\n") != std::string_view::npos) return -1;
  const std::string answer = control.Describe(std::string(name) + ".type");
  // An empty answer, "!" or "?" means the column is not there.
  return answer.empty() || answer == "!" || answer == "?" ? -1 : 1;
}

int f_check_column(const rt::DataView* control, std::string_view name) {
  return control == nullptr ? -1 : f_check_column(*control, name);
}

// The database -----------------------------------------------------------------------------

int f_re_connect(rt::DataView* control) {
  // A disconnect commits what is open: whatever the failed command left
  // half done goes first, so that reconnecting never stores it.
  sqlca.Rollback();
  sqlca.Disconnect();
  // Connect answers 0 on success; lost_connection_told is called whether or not it succeeded.
  const int connected = sqlca.Connect();
  // The caller tells the user what became of the connection.
  lost_connection_told();
  if (connected != 0) return -1;
  // The control is rebound to the new connection only after a successful reconnect; null is
  // allowed.
  if (control != nullptr) control->SetTransObject(sqlca);
  return 1;
}

int f_re_connect(rt::DataView& control) { return f_re_connect(&control); }

bool f_writelog(std::string_view text) {
  // The content is cut to 255 characters and the user to 50; a null user is stored as null.
  const std::string line = rt::Left(text, 255);
  const rt::Value user = gs_cuserid.is_null() ? rt::Value() : rt::Value(rt::Left(gs_cuserid, 50));
  // True only when Execute answers 0.
  return sqlca.Execute("insert into system_log (logdate, userid, content) values (?, ?, ?)",
                       {rt::Value(f_getdatetime()), user, rt::Value(line)}) == 0;
}

// The picture viewer ------------------------------------------------------------------------

void install_run_hook() {
  // Program and arguments are joined by spaces and matched without case; only a command naming
  // rundll32 and imageview_fullscreen is handled, anything else answers -1.
  rt::set_run_hook([](const std::string& program, const std::vector<std::string>& args) -> int {
    std::string command = program;
    for (const std::string& a : args) command += " " + a;
    const std::string lower = rt::Lower(command);
    if (lower.find("rundll32") == std::string::npos) return -1;
    constexpr std::string_view kViewer = "imageview_fullscreen";
    const size_t at = lower.find(kViewer);
    if (at == std::string::npos) return -1;
    // The file is cut from the original-case command, so "rundll32 x,ImageView_Fullscreen a.jpg"
    // opens "a.jpg".
    const std::string file = rt::Trim(std::string_view(command).substr(at + kViewer.size()));
    if (file.empty()) return -1;
    return rt::OpenDocument(rt::native_path(file)) == 1 ? 1 : -1;
  });
}

}  // namespace host
