// Builders of definitions and the registry of definitions by name.
//
// The registry holds factories, not definitions, so that a definition is built
// the first time a store or control asks for it.
#include "runtime/dataview/definition.h"

#include <map>
#include <mutex>

#include "runtime/values/text_util.h"

namespace rt::dw {

// Uses db_name when it is set, and only the part after its last dot. Example:
// "product_sort_fixed.lvname" gives "lvname", and a plain "sort" stays "sort".
std::string Column::update_name() const {
  std::string_view n = db_name.empty() ? std::string_view(name) : std::string_view(db_name);
  auto dot = n.rfind('.');
  if (dot != std::string_view::npos) n = n.substr(dot + 1);
  return std::string(n);
}

namespace {

// How size is read depends on the type: bytes for char, places for decimal. The long and blob
// builders leave it at 0.
Column typed_column(std::string name, ColumnType type, int size = 0) {
  Column c;
  c.name = std::move(name);
  c.type = type;
  c.size = size;
  return c;
}

// `text` is the caption, expression, file or definition, as the kind reads it.
Object named_object(ObjectKind kind, std::string name, std::string text = {}) {
  Object o;
  o.kind = kind;
  o.name = std::move(name);
  o.text = std::move(text);
  return o;
}

}  // namespace

Column char_column(std::string name, int bytes) { return typed_column(std::move(name), ColumnType::Char, bytes); }

Column long_column(std::string name) { return typed_column(std::move(name), ColumnType::Long); }

Column decimal_column(std::string name, int places) {
  return typed_column(std::move(name), ColumnType::Decimal, places);
}

Column blob_column(std::string name) { return typed_column(std::move(name), ColumnType::Blob); }

Object text(std::string name, std::string caption) {
  return named_object(ObjectKind::Text, std::move(name), std::move(caption));
}

Object compute(std::string name, std::string expression) {
  return named_object(ObjectKind::Compute, std::move(name), std::move(expression));
}

// The start point is stored in geometry x and y, and the end in x2 and y2. The line's width and
// height stay 0.
Object line(std::string name, int x1, int y1, int x2, int y2) {
  Object o = named_object(ObjectKind::Line, std::move(name));
  o.geometry.x = x1;
  o.geometry.y = y1;
  o.x2 = x2;
  o.y2 = y2;
  return o;
}

Object rectangle(std::string name) {
  Object o = named_object(ObjectKind::Rectangle, std::move(name));
  // The fill is white instead of the Object default of transparent.
  o.brush_color = kWhite;
  return o;
}

Object picture(std::string name, std::string filename) {
  return named_object(ObjectKind::Picture, std::move(name), std::move(filename));
}

Object report(std::string name, std::string definition, std::vector<std::string> arguments) {
  Object o = named_object(ObjectKind::Report, std::move(name), std::move(definition));
  o.arguments = std::move(arguments);
  return o;
}

Object group_box(std::string name, std::string caption) {
  return named_object(ObjectKind::GroupBox, std::move(name), std::move(caption));
}

// The match ignores case, and the first of several same-named columns wins.
int Definition::column_index(std::string_view column_name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (iequals(columns[i].name, column_name)) return static_cast<int>(i);
  return -1;
}

const Column* Definition::find_column(std::string_view column_name) const {
  int i = column_index(column_name);
  return i < 0 ? nullptr : &columns[i];
}

// The match ignores case, and the first of several same-named objects wins.
const Object* Definition::find_object(std::string_view object_name) const {
  for (const auto& o : objects)
    if (iequals(o.name, object_name)) return &o;
  return nullptr;
}

namespace {

struct Registry {
  std::mutex mutex;
  // Keys are stored lowercased. std::less<> lets find take a string directly.
  std::map<std::string, DefinitionFactory, std::less<>> factories;
};

Registry& registry() {
  // Built on the first call. C++ guarantees this initialization happens once, even when the first
  // calls come from several threads.
  static Registry r;
  return r;
}

}  // namespace

void register_definition(std::string name, DefinitionFactory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // A later registration under the same name, in any case, replaces the earlier factory.
  r.factories[to_lower(name)] = factory;
}

const Definition* find_definition(std::string_view name) {
  auto& r = registry();
  DefinitionFactory factory = nullptr;
  {
    std::lock_guard lock(r.mutex);
    // The name is trimmed and lowercased, so " D_X " finds "d_x".
    auto it = r.factories.find(to_lower(trim(name)));
    if (it == r.factories.end()) return nullptr;
    factory = it->second;
  }
  // The factory is called after the lock is released, so it may itself call find_definition
  // without deadlocking.
  return &factory();
}

// Returns the lowercased names in the map's sorted order.
std::vector<std::string> registered_definitions() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  for (const auto& [name, f] : r.factories) names.push_back(name);
  return names;
}

}  // namespace rt::dw
