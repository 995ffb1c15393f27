// What the host puts in place of the outside libraries that the module calls:
// the functions of "MakeQRBarcode.dll" and "ChgCommDlg.dll" in the runtime's
// table of external functions, and the global photo client `gl_load`.
//
// The module calls an external function by library and name with the
// runtime's values, so the stand-ins here translate: the QR text arrives as
// a UTF-8 text and goes to the QR writer as the GBK bytes that the label
// library always encoded, its length counted in those bytes as the caller
// counted it. The table belongs to the current Application, so the host
// registers the stand-ins once per application, before the first screen opens.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/services/photo_client.h"

namespace host {

inline constexpr const char* kQrLibrary = "MakeQRBarcode.dll";
inline constexpr const char* kDialogLibrary = "ChgCommDlg.dll";

// Registers `Make`, `StartChgCommDlg` and `StopChgCommDlg` in the current
// application's table of external functions. Calling it again replaces them.
void register_externals();

// Registers the service windows by class name (w_calendar,
// w_dw_print_preview, w_import, w_dw_set), so that host controls and menus
// can open them by name.
void register_service_windows();

// The text as GBK bytes for the label library; a character that GBK cannot
// hold becomes "?", so the code still carries the rest of the label.
std::string label_bytes(const std::string& utf8);

// The host's photo client: the internet edition's photos go through its two
// calls. A thin layer over PhotoClient that keeps the options for the whole
// program (tests shorten the time-outs).
class n_photo_loader {
 public:
  // Downloads `url` into `folder`; the file is in place when this returns.
  // 1 when downloaded, -1 when not.
  long ue_send(const std::string& url, const std::string& folder) const;
  // Uploads a photo; "OK" when the server stored it, else a text for the user.
  std::string uf_uppic(const std::string& account, const std::string& file_name,
                       std::span<const std::uint8_t> blob, const std::string& server, long port) const;

  void set_options(PhotoClientOptions options) { client_ = PhotoClient(options); }
  const PhotoClientOptions& options() const { return client_.options(); }

 private:
  PhotoClient client_;
};

extern n_photo_loader gl_load;

}  // namespace host
