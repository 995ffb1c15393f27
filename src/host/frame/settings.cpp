// Reading config.ini into the host's globals (see docs/settings.md).
#include "host/frame/settings.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "host/frame/globals.h"
#include "host/services/externals.h"
#include "runtime/builtins/builtins.h"

namespace host {

namespace {

// A key that is present sets the text even when it is empty. A missing key leaves `into`
// untouched, so the default that apply_default_settings put there stays.
void read_text(const rt::ProfileFile& ini, std::string_view section, std::string_view key, NullableText& into) {
  if (auto v = ini.get(section, key)) into = *v;
}

// A folder setting ends in "/", written with "\" or "/" alike.
void read_folder(const rt::ProfileFile& ini, std::string_view section, std::string_view key,
                 NullableText& into) {
  auto v = ini.get(section, key);
  if (!v) return;
  std::string folder = rt::native_path(*v);
  // native_path comes first, so a "\" ending is caught too. An empty value stays empty rather than
  // becoming "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  into = folder;
}

void read_long(const rt::ProfileFile& ini, std::string_view section, std::string_view key, long& into,
               long min, long max) {
  auto v = ini.get(section, key);
  // Text that is not a number, or a number outside [min, max], is ignored and `into` keeps its
  // previous value. So qtyplaces=7 keeps the default places.
  if (!v || !rt::IsNumber(*v)) return;
  const long n = static_cast<long>(rt::Long(*v));
  if (n >= min && n <= max) into = n;
}

// Bounds in whole seconds, from one second to an hour.
constexpr long kLongestWaitSeconds = 3600;

void read_seconds(const rt::ProfileFile& ini, std::string_view section, std::string_view key,
                  std::chrono::milliseconds& into) {
  // The -1 start survives only when the key is missing or out of range, and the `seconds > 0` test
  // then leaves `into` alone. So timeout=0 or timeout=5000 keeps the default, and timeout=30
  // becomes 30000 ms.
  long seconds = -1;
  read_long(ini, section, key, seconds, 1, kLongestWaitSeconds);
  if (seconds > 0) into = std::chrono::seconds(seconds);
}

// The photo client's bounds: what one download (a row change) may take, and
// how long after a server that did not answer no download asks it again.
PhotoClientOptions photo_options(const rt::ProfileFile* ini) {
  // Starts from the defaults of PhotoClientOptions. With a null `ini`, as
  // apply_default_photo_options passes, those defaults come back unchanged.
  PhotoClientOptions options;
  std::chrono::milliseconds wait(options.download_timeout_ms);
  std::chrono::milliseconds pause(options.retry_after_ms);
  if (ini != nullptr) {
    read_seconds(*ini, "photo", "timeout", wait);
    read_seconds(*ini, "photo", "retry", pause);
  }
  options.download_timeout_ms = static_cast<long>(wait.count());
  options.retry_after_ms = static_cast<long>(pause.count());
  return options;
}

std::string folder_with_slash(const std::string& folder) {
  std::error_code ec;
  // An empty folder means the current one. When absolute() fails, the text is used as given.
  std::filesystem::path p = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  if (ec) p = folder;
  // lexically_normal drops "." and ".." segments, so "/opt/fa/./bin/.." becomes "/opt/fa/" and no
  // second "/" is added.
  std::string text = p.lexically_normal().string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::string config_file(const std::string& program_folder) { return folder_with_slash(program_folder) + "config.ini"; }

void apply_default_settings() {
  // gs_path and the named folder get a value even when load_settings never runs. load_settings
  // replaces both.
  gs_path = folder_with_slash(".");
  rt::set_named_folder(gs_path);
  gs_sysdir = "C:/Windows/System32/";
  gs_fast = "1";
  gs_userpic = "1";
  gs_photo = "0";
  gs_softtype = "0";
  gs_sharemb = "1";
  gs_photoserverurl = "http://127.0.0.1";
  gl_photoserverport = 80;
  gs_softusername = "";
  gs_lockcolor = "15132390";  // rgb(230, 230, 230)
  gs_ico = "ico/";
  gs_qtynum = "###,##0.##";
  gs_pricenum = "###,##0.00";
  gs_totalnum = "###,##0.00";
  // Null rather than empty, so a missing [softinfo] company key can be told apart from an empty
  // name.
  gs_company.set_null();
  gs_isshowhelp = "0";
  gs_showmsg = "1";
  gs_helppath = "resources/help/";
  gst_num = str_num{};
}

void apply_default_photo_options() { gl_load.set_options(photo_options(nullptr)); }

int load_settings(const std::string& program_folder) {
  // The defaults come first, so every key the file lacks falls back to them, including on a second
  // call.
  apply_default_settings();
  apply_default_photo_options();
  gs_path = folder_with_slash(program_folder);
  // The program's paths start with gs_path: its text stays as the user wrote it.
  rt::set_named_folder(gs_path);
  const std::string file = config_file(program_folder);
  NullableText user(kAdministrator);
  // Without the file, the administrator is the current user and the answer is 0.
  if (!rt::FileExists(file)) {
    set_current_user(user);
    return 0;
  }
  const rt::ProfileFile ini = rt::ProfileFile::read(file);

  read_text(ini, "login", "user", user);

  read_text(ini, "softinfo", "softtype", gs_softtype);
  read_text(ini, "softinfo", "company", gs_company);
  read_text(ini, "softinfo", "softusername", gs_softusername);

  read_text(ini, "photo", "mode", gs_photo);
  read_text(ini, "photo", "show", gs_userpic);
  read_text(ini, "photo", "server", gs_photoserverurl);
  // A port outside 1..65535 keeps the previous value, 80 after the defaults.
  read_long(ini, "photo", "port", gl_photoserverport, 1, 65535);
  // Replaces the photo bounds set at the start of this call with those of [photo] timeout and
  // retry.
  gl_load.set_options(photo_options(&ini));

  read_text(ini, "options", "fast", gs_fast);
  read_text(ini, "options", "sharemb", gs_sharemb);
  read_text(ini, "options", "helpmenu", gs_isshowhelp);
  read_text(ini, "options", "showmsg", gs_showmsg);
  read_text(ini, "options", "lockcolor", gs_lockcolor);
  read_folder(ini, "options", "ico", gs_ico);
  read_folder(ini, "options", "help", gs_helppath);
  read_folder(ini, "options", "sysdir", gs_sysdir);

  read_text(ini, "number", "qtymask", gs_qtynum);
  read_text(ini, "number", "pricemask", gs_pricenum);
  read_text(ini, "number", "totalmask", gs_totalnum);
  // At most 6 places, as many as the schema's money columns keep.
  read_long(ini, "number", "qtyplaces", gst_num.d_qty, 0, 6);
  read_long(ini, "number", "priceplaces", gst_num.d_price, 0, 6);
  read_long(ini, "number", "totalplaces", gst_num.d_total, 0, 6);

  // An empty user id is a start without a user.
  if (user.empty()) user.set_null();
  // The user may be null here, which means a start without a user.
  set_current_user(user);
  return 1;
}

// Reads the file on its own, apart from load_settings. Each bound keeps the WaitBounds default
// unless its key holds 1 to 3600 seconds.
rt::WaitBounds database_wait_bounds(const std::string& program_folder) {
  rt::WaitBounds bounds;
  const rt::ProfileFile ini = rt::ProfileFile::read(config_file(program_folder));
  read_seconds(ini, "database", "connecttimeout", bounds.connect);
  read_seconds(ini, "database", "timeout", bounds.answer);
  return bounds;
}

}  // namespace host
