// The layout service (see gnv_vrkri_manager.h).
#include "host/services/gnv_vrkri_manager.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "host/services/file_names.h"
#include "host/frame/globals.h"
#include "runtime/builtins/atomic_file.h"
#include "runtime/builtins/builtins.h"

namespace host {

// The one instance the header declares; the class holds no state, so every call reads the user's
// layout file afresh.
n_cst_vrkri_manager gnv_vrkri_manager;

namespace {

// The only attributes ever read from a file or written into one: "dw_1.width" passes
// known_attribute, "dw_1.color" is skipped.
constexpr const char* kAttributes[] = {"x", "y", "width", "height", "visible"};

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};

// The control's DataObject, or its layout's name when that is empty, trimmed and lowercased so
// that " D_Asset " meets the section "[d_asset]" that read_layouts lowercased.
std::string section_name(const rt::DataView& control) {
  std::string name = control.DataObject.get().empty() ? control.layout().name : control.DataObject.get();
  return rt::Lower(rt::Trim(name));
}

// A missing or unreadable file gives an empty list. The CR of a CRLF line is dropped, and ";"
// lines, lines without "=" and entries before any header are skipped. Repeated headers stay as
// separate sections.
std::vector<Section> read_layouts(const std::string& file) {
  std::vector<Section> out;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = rt::Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      out.push_back({rt::Lower(t.substr(1, t.size() - 2)), {}});
      continue;
    }
    const auto eq = t.find('=');
    if (eq == std::string::npos || out.empty()) continue;
    out.back().entries.emplace_back(rt::Lower(rt::Trim(t.substr(0, eq))), rt::Trim(t.substr(eq + 1)));
  }
  return out;
}

// A section without entries is left out, so saving a control with no valid attribute drops its
// section. The layout folder is created first because it may not exist yet.
int write_layouts(const std::string& file, const std::vector<Section>& sections) {
  std::string text;
  for (const Section& s : sections) {
    if (s.entries.empty()) continue;
    text += "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) text += k + "=" + v + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  return rt::write_whole_file(file, text) ? 1 : -1;
}

bool known_attribute(const std::string& a) {
  for (const char* k : kAttributes)
    if (a == k) return true;
  return false;
}

// At most 9 characters keeps every value within int range: "-99999999" and "999999999" both fit.
// "visible" takes only "0" or "1", and the other attributes take an optional minus and then
// digits, so "-", "+5" and "1.5" fail.
bool valid_value(const std::string& attribute, const std::string& v) {
  if (v.empty() || v.size() > 9) return false;
  if (attribute == "visible") return v == "0" || v == "1";
  size_t i = v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

// A data-view object name as it can stand in a key: letters, digits, "_".
bool plain_name(const std::string& n) {
  if (n.empty()) return false;
  // Taking each byte as unsigned char keeps std::isalnum defined for bytes above 127.
  for (unsigned char c : n)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

}  // namespace

// The user id passes through safe_file_name, so "a/b" stays one file, "layout/a_b.ini", inside the
// layout folder.
std::string n_cst_vrkri_manager::layout_file(const std::string& userid) {
  return rt::native_path(gs_path + "layout/" + safe_file_name(userid) + ".ini");
}

int n_cst_vrkri_manager::of_apply_customization_user(rt::DataView& control, const std::string& userid) {
  if (!control.has_definition() || userid.empty()) return -1;
  const std::string file = layout_file(userid);
  // No file means no saved layout: 0, not an error.
  if (!rt::FileExists(file)) return 0;
  const std::string section = section_name(control);
  int applied = 0;
  for (const Section& s : read_layouts(file)) {
    if (s.name != section) continue;
    for (const auto& [key, value] : s.entries) {
      // The key is split at its last dot: "dw_1.x" gives object "dw_1" and attribute "x". With
      // more dots the object keeps a dot, and plain_name rejects it.
      const auto dot = key.rfind('.');
      if (dot == std::string::npos) continue;
      const std::string object = key.substr(0, dot);
      const std::string attribute = key.substr(dot + 1);
      if (!plain_name(object) || !known_attribute(attribute) || !valid_value(attribute, value)) continue;
      // Only an empty answer from the setter counts as applied, so a section whose every entry
      // fails gives 0. Matching sections are applied in file order, so a later duplicate wins.
      if (control.set_attribute(object, attribute, value).empty()) ++applied;
    }
  }
  return applied > 0 ? 1 : 0;
}

int n_cst_vrkri_manager::of_apply_customization_user(rt::DataView* control, const std::string& userid) {
  return control == nullptr ? -1 : of_apply_customization_user(*control, userid);
}

int n_cst_vrkri_manager::of_save_customization_user(const rt::DataView& control, const std::string& userid) {
  if (!control.has_definition() || userid.empty()) return -1;
  // Only placed columns and the layout's objects are saved. Their names are lowercased to match
  // the keys read_layouts gives back.
  Section mine{section_name(control), {}};
  std::vector<std::string> objects;
  for (const auto& c : control.layout().columns)
    if (c.placed()) objects.push_back(c.name);
  for (const auto& o : control.layout().objects) objects.push_back(o.name);
  for (const std::string& o : objects) {
    const std::string object = rt::Lower(o);
    if (!plain_name(object)) continue;
    for (const char* a : kAttributes) {
      const std::string v = control.get_attribute(object, a);
      // An answer that valid_value refuses is not written, so a save never stores what apply would
      // skip.
      if (valid_value(a, v)) mine.entries.emplace_back(object + "." + a, v);
    }
  }
  const std::string file = layout_file(userid);
  std::vector<Section> sections = read_layouts(file);
  // Only this definition's section is replaced, and it moves to the end; the sections of other
  // definitions are kept as read.
  std::erase_if(sections, [&](const Section& s) { return s.name == mine.name; });
  sections.push_back(std::move(mine));
  return write_layouts(file, sections) == 1 ? 1 : -1;
}

int n_cst_vrkri_manager::of_reset_customization_user(const std::string& data_object, const std::string& userid) {
  // An empty user id gives 0 here, while apply and save give -1.
  if (userid.empty()) return 0;
  const std::string file = layout_file(userid);
  std::vector<Section> sections = read_layouts(file);
  const auto before = sections.size();
  const std::string name = rt::Lower(rt::Trim(data_object));
  std::erase_if(sections, [&](const Section& s) { return s.name == name; });
  // When nothing was removed the file is left untouched; a failed write also gives 0.
  if (sections.size() == before) return 0;
  return write_layouts(file, sections) == 1 ? 1 : 0;
}

}  // namespace host
