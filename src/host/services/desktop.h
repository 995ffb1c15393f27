// Opening a document or picture with the program the desktop chooses for it.
//
// The opener is started directly with the path as its one argument, never
// through a shell, so no character of a file name can become a command. The
// call does not wait for the opener: on some desktops it runs the viewer in
// the foreground until the user closes it. A thread of its own collects the
// finished process so it leaves no zombie behind.
#pragma once

#include <string>

namespace host {

inline constexpr const char* kDesktopOpener = "xdg-open";

// Starts `program` (looked up in PATH) with `path` as its only argument.
// True when the program was started. A relative path that begins with "-" is
// passed as "./" + path so the opener cannot take it for an option.
bool open_with_desktop(const std::string& path, const std::string& program = kDesktopOpener);

}  // namespace host
