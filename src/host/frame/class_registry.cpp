// Window classes by name (see class_registry.h).
#include "host/frame/class_registry.h"

#include <map>
#include <string>

#include "runtime/builtins/builtins.h"
#include "runtime/core/application.h"
#include "runtime/values/text_util.h"

namespace host {

namespace {

// The table is a function-local static, so it exists before the first registration at start-up
// whichever layer registers first; its keys are the names lowercased, which is how lookups ignore
// case.
std::map<std::string, WindowFactory>& classes() {
  static std::map<std::string, WindowFactory> table;
  return table;
}

}  // namespace

// Window classes by name ----------------------------------------------------------------

void register_window_class(std::string name, WindowFactory factory) {
  classes()[rt::Lower(name)] = std::move(factory);
}

void unregister_window_class(std::string_view name) { classes().erase(rt::Lower(name)); }

bool window_class_registered(std::string_view name) { return classes().count(rt::Lower(name)) > 0; }

std::unique_ptr<rt::Window> create_window(std::string_view name) {
  auto it = classes().find(rt::Lower(name));
  // A registered but empty factory counts as an unknown name, so null comes back instead of a call
  // to an empty function.
  if (it == classes().end() || !it->second) return nullptr;
  return it->second();
}

int open_window_by_name(std::string_view name, const rt::Parm& parm) {
  auto w = create_window(name);
  if (!w) return -1;
  // Read before the window is handed to open_window: a response window has closed again by the
  // time that returns, so its null answer still counts as opened and gives 1.
  const bool response = w->is_response();
  rt::Window* opened = rt::open_window(std::move(w), parm);
  return opened != nullptr || response ? 1 : -1;
}

}  // namespace host
