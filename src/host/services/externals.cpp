// The stand-ins of the outside libraries and the global photo client.
#include "host/services/externals.h"

#include <string_view>
#include <vector>

#include "host/services/chg_comm_dlg.h"
#include "host/services/qr_writer.h"
#include "host/services/w_calendar.h"
#include "host/services/w_dw_print_preview.h"
#include "host/services/w_dw_set.h"
#include "host/spreadsheet/w_import.h"
#include "host/frame/w_main.h"
#include "runtime/core/external_functions.h"
#include "runtime/values/gbk.h"
#include "runtime/values/value.h"

namespace host {

// The global client uses default options until set_options replaces the whole client.
n_photo_loader gl_load;

namespace {

// The argument at `i` as the label library's C types would take it; missing
// arguments read as 0 or "".
long long_arg(const std::vector<rt::Value>& args, size_t i) {
  // A missing or null argument reads as 0; others are converted by to_long and narrowed to long.
  return i < args.size() && !args[i].is_null() ? static_cast<long>(args[i].to_long()) : 0;
}

std::string text_arg(const std::vector<rt::Value>& args, size_t i) {
  if (i >= args.size() || args[i].is_null()) return {};
  return args[i].to_text();
}

rt::Value make(const std::vector<rt::Value>& args) {
  // A blob is handed over as the bytes it holds; a text is converted.
  std::string data;
  // A blob's bytes go to the writer unchanged; any other value is read as text and converted to
  // GBK, so its length is counted in the converted bytes.
  if (!args.empty() && args[0].is_blob()) {
    const rt::Blob& b = args[0].blob();
    data.assign(b.begin(), b.end());
  } else {
    data = label_bytes(text_arg(args, 0));
  }
  // The arguments are passed by position 0 to 6, with argument 4 narrowed to int and argument 5
  // taken as text.
  return rt::Value(make_qr_barcode::Make(data, long_arg(args, 1), long_arg(args, 2), long_arg(args, 3),
                                         static_cast<int>(long_arg(args, 4)), text_arg(args, 5),
                                         long_arg(args, 6)));
}

}  // namespace

std::string label_bytes(const std::string& utf8) {
  // The whole text is converted in one call first; only when that fails is it converted one
  // character at a time.
  if (auto whole = rt::to_gbk(utf8)) return *whole;
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t n = rt::utf8_char_size(utf8, pos);
    // Each UTF-8 character is converted alone, so one that GBK cannot hold becomes the single byte
    // "?" and the others keep their bytes. Example: for three characters where only the middle one
    // fails, the output is the first's bytes, "?", then the third's bytes.
    const auto one = rt::to_gbk(std::string_view(utf8).substr(pos, n));
    out += one ? *one : std::string("?");
    pos += n;
  }
  return out;
}

void register_externals() {
  rt::register_external(kQrLibrary, "Make", make);
  rt::register_external(kDialogLibrary, "StartChgCommDlg",
                        [](const std::vector<rt::Value>&) { return rt::Value(StartChgCommDlg()); });
  rt::register_external(kDialogLibrary, "StopChgCommDlg",
                        [](const std::vector<rt::Value>&) { return rt::Value(StopChgCommDlg()); });
}

void register_service_windows() {
  register_window_class<w_calendar>("w_calendar");
  register_window_class<w_dw_print_preview>("w_dw_print_preview");
  register_window_class<w_import>("w_import");
  register_window_class<w_dw_set>("w_dw_set");
}

long n_photo_loader::ue_send(const std::string& url, const std::string& folder) const {
  // Both calls go through client_, so options set with set_options apply to every later call made
  // through gl_load.
  return client_.ue_send(url, folder);
}

std::string n_photo_loader::uf_uppic(const std::string& account, const std::string& file_name,
                                     std::span<const std::uint8_t> blob, const std::string& server,
                                     long port) const {
  return client_.uf_uppic(account, file_name, blob, server, port);
}

}  // namespace host
