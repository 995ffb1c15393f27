// Window classes known by name, so that a menu or a service opens a window it
// cannot include: the main window's wf_open_sheet by class name, or
// open_window_by_name ("w_dw_set"). Registration is explicit: each layer
// registers its classes once at start-up (a static registrar in a static
// library would be dropped by the linker). A screen that only registers its
// classes includes this header alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/window.h"

namespace host {

// Window classes by name -----------------------------------------------------
using WindowFactory = std::function<std::unique_ptr<rt::Window>()>;

// Registers (or replaces) a class; names match without regard to case.
void register_window_class(std::string name, WindowFactory factory);
template <class W>
void register_window_class(std::string name) {
  register_window_class(std::move(name), [] { return std::unique_ptr<rt::Window>(std::make_unique<W>()); });
}
void unregister_window_class(std::string_view name);
bool window_class_registered(std::string_view name);
// A new, unopened window of that class, or null when the name is unknown.
std::unique_ptr<rt::Window> create_window(std::string_view name);
// Opens a window of a registered class with the parameter (a response window
// has closed again when this returns). 1 when opened, -1 when the class is
// unknown or the window could not open.
int open_window_by_name(std::string_view name, const rt::Parm& parm = rt::Parm());

}  // namespace host
