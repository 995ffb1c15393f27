// Asking an X display whether it answers (see x_display.h).
#include "app/x_display.h"

#include <dlfcn.h>

namespace app {

XDisplayConnection::XDisplayConnection(const std::string& display) {
  library_ = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(library_, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(dlsym(library_, "xcb_connection_has_error"));
  disconnect_ = reinterpret_cast<Disconnect>(dlsym(library_, "xcb_disconnect"));
  if (connect == nullptr || has_error == nullptr || disconnect_ == nullptr) return;
  // A failed connection is still an object of the library's, to be freed.
  connection_ = connect(display.empty() ? nullptr : display.c_str(), nullptr);
  answers_ = has_error(connection_) == 0;
}

XDisplayConnection::~XDisplayConnection() {
  if (connection_ != nullptr) disconnect_(connection_);
  if (library_ != nullptr) dlclose(library_);
}

}  // namespace app
