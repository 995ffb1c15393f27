// Asking an X display whether it answers (see x_display.h).
#include "app/x_display.h"

#include <dlfcn.h>

namespace app {

bool x_display_answers(const std::string& display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return true;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = true;
  if (connect != nullptr && has_error != nullptr && disconnect != nullptr) {
    // A failed connection is still an object of the library's, to be freed.
    void* connection = connect(display.empty() ? nullptr : display.c_str(), nullptr);
    answers = has_error(connection) == 0;
    disconnect(connection);
  }
  dlclose(xcb);
  return answers;
}

}  // namespace app
