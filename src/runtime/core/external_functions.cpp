// External functions: the table of stand-ins, keyed without letter case.
#include "runtime/core/external_functions.h"

#include "runtime/core/application.h"
#include "runtime/values/text_util.h"
#include "runtime/core/object.h"

namespace rt {

std::pair<std::string, std::string> ExternalFunctions::key(std::string_view library, std::string_view name) {
  // Both parts are lowered, so "MakeQRBarcode.dll" `Make` and "makeqrbarcode.dll" `make` reach the
  // same entry.
  return {dw::to_lower(library), dw::to_lower(name)};
}

void ExternalFunctions::add(std::string_view library, std::string_view name, ExternalFunction fn) {
  // Registering the same library and name again replaces the earlier function.
  table_[key(library, name)] = std::move(fn);
}

void ExternalFunctions::remove(std::string_view library, std::string_view name) { table_.erase(key(library, name)); }

bool ExternalFunctions::has(std::string_view library, std::string_view name) const {
  return table_.count(key(library, name)) != 0;
}

Value ExternalFunctions::call(std::string_view library, std::string_view name, const std::vector<Value>& args) const {
  auto it = table_.find(key(library, name));
  if (it == table_.end())
    throw_script_error("Error calling external function " + std::string(name) + " of " + std::string(library));
  // The function is copied out of the table, so a call that adds or removes entries does not touch
  // the function that is running.
  ExternalFunction fn = it->second;
  return fn(args);
}

void register_external(std::string_view library, std::string_view name, ExternalFunction fn) {
  Application::current().externals().add(library, name, std::move(fn));
}

Value CallExternal(std::string_view library, std::string_view name, const std::vector<Value>& args) {
  return Application::current().externals().call(library, name, args);
}

}  // namespace rt
