// External functions: what the module declares from outside libraries
// ("MakeQRBarcode.dll" `Make`, "ChgCommDlg.dll" `StartChgCommDlg`) is called
// by library and name through a table of stand-ins that the host registers.
//
// Names match without regard to letter case, as the libraries' names do. A
// call to a function nobody registered is a failed call: it throws ScriptError
// and so ends the running event.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace rt {

using ExternalFunction = std::function<Value(const std::vector<Value>& args)>;

class ExternalFunctions {
 public:
  void add(std::string_view library, std::string_view name, ExternalFunction fn);
  void remove(std::string_view library, std::string_view name);
  bool has(std::string_view library, std::string_view name) const;
  Value call(std::string_view library, std::string_view name, const std::vector<Value>& args) const;

 private:
  static std::pair<std::string, std::string> key(std::string_view library, std::string_view name);
  std::map<std::pair<std::string, std::string>, ExternalFunction> table_;
};

// On the current application's table.
void register_external(std::string_view library, std::string_view name, ExternalFunction fn);
Value CallExternal(std::string_view library, std::string_view name, const std::vector<Value>& args = {});

}  // namespace rt
