// The runtime's dialog functions, answered by the current Ui: MessageBox,
// GetFileOpenName, GetFileSaveName, and opening a document with the desktop.
// A box or dialog shown is the user's turn (UserTurn::Answer) while it waits.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/ui.h"

namespace rt {

// The number of the button pressed (1-based). The two-argument form shows the
// information icon and an OK button.
int MessageBox(std::string_view title, std::string_view text, int icon = icon::Information,
               int button_set = buttons::OK, int default_button = 1);

// Sees every message box before the Ui shows it: it may change the request
// (the text to tell instead), or answer in the Ui's place without showing it
// (what was told already). One hook for the whole program; empty for none.
using MessageBoxHook = std::function<std::optional<int>(MessageBoxRequest& request)>;
void set_message_box_hook(MessageBoxHook hook);

// 1 when a file was chosen (path and file then hold the full path and the
// file name), 0 when cancelled, -1 on an error. `path` and `file` are the
// dialog's starting values; `filter` is the runtime's "description,pattern"
// list; `initial_folder` empty means the dialog's own choice.
int GetFileOpenName(std::string_view title, std::string& path, std::string& file,
                    std::string_view extension = "", std::string_view filter = "",
                    std::string_view initial_folder = "");
int GetFileSaveName(std::string_view title, std::string& path, std::string& file,
                    std::string_view extension = "", std::string_view filter = "",
                    std::string_view initial_folder = "");

// Opens a document or picture with the desktop's program: 1 started, -1 not.
int OpenDocument(const std::string& path);

}  // namespace rt
