// INI entries: ProfileFile, ProfileString, ProfileInt and SetProfileString.
//
// The file is read and written whole; it is a handful of lines. Every lookup
// goes through ProfileFile, so a caller that reads many keys at once and
// ProfileString find the same entry. Writing keeps every line it does not
// change byte for byte (comments, blank lines, the order, the line ends and a
// leading byte-order mark), and replaces the file through a temporary so that
// a failed write never leaves half a config; the file keeps its mode.
// Names that could not be read back as written (a section holding "]", a key
// holding "=", any line break) are refused rather than written.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runtime/builtins/atomic_file.h"
#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"

namespace rt {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct IniFile {
  std::string bom;
  std::string eol = "\n";
  bool final_eol = true;
  std::vector<std::string> lines;  // without their line ends
};

// Spaces and tabs only (dw::trim also takes "\r" and "\n"): whatever else a
// line holds is part of its name or value.
std::string trim_blanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::optional<IniFile> read_ini(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string content = ss.str();
  IniFile ini;
  if (content.compare(0, kBom.size(), kBom) == 0) {
    ini.bom = std::string(kBom);
    content.erase(0, kBom.size());
  }
  const size_t first_nl = content.find('\n');
  if (first_nl != std::string::npos && first_nl > 0 && content[first_nl - 1] == '\r') ini.eol = "\r\n";
  ini.final_eol = content.empty() || content.back() == '\n';
  size_t start = 0;
  while (start < content.size()) {
    size_t nl = content.find('\n', start);
    if (nl == std::string::npos) nl = content.size();
    std::string line = content.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = nl + 1;
  }
  return ini;
}

// The section name of a "[name]" line.
std::optional<std::string> section_of(const std::string& line) {
  const std::string t = trim_blanks(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trim_blanks(std::string_view(t).substr(1, close - 1));
}

// The key of a "key=value" line; nullopt for comments and other lines.
std::optional<std::string> key_of(const std::string& line) {
  const std::string t = trim_blanks(line);
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return trim_blanks(std::string_view(t).substr(0, eq));
}

// [begin, end) of the first section named `section`; begin is the header's
// line. nullopt when the file has no such section.
std::optional<std::pair<size_t, size_t>> find_section(const std::vector<std::string>& lines,
                                                      std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = section_of(lines[i]);
    if (!name || !dw::iequals(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !section_of(lines[end])) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

std::optional<size_t> find_key(const std::vector<std::string>& lines, std::pair<size_t, size_t> range,
                               std::string_view key) {
  for (size_t i = range.first + 1; i < range.second; ++i) {
    const auto k = key_of(lines[i]);
    if (k && dw::iequals(*k, key)) return i;
  }
  return std::nullopt;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool write_ini(const std::string& path, const IniFile& ini) {
  std::string out = ini.bom;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    out += ini.lines[i];
    if (i + 1 < ini.lines.size() || ini.final_eol) out += ini.eol;
  }
  return write_whole_file(path, out, FilePermissions::KeepExisting);
}

}  // namespace

ProfileFile ProfileFile::read(std::string_view file) {
  auto ini = read_ini(native_path(file));
  return ProfileFile(ini ? std::move(ini->lines) : std::vector<std::string>{});
}

std::optional<std::string> ProfileFile::get(std::string_view section, std::string_view key) const {
  const auto range = find_section(lines_, trim_blanks(section));
  if (!range) return std::nullopt;
  const auto line = find_key(lines_, *range, trim_blanks(key));
  if (!line) return std::nullopt;
  const std::string& l = lines_[*line];
  return trim_blanks(std::string_view(l).substr(l.find('=') + 1));
}

std::string ProfileFile::string(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  auto value = get(section, key);
  return value ? std::move(*value) : std::string(default_value);
}

std::string ProfileString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view default_value) {
  return ProfileFile::read(file).string(section, key, default_value);
}

int ProfileInt(std::string_view file, std::string_view section, std::string_view key, int default_value) {
  const std::string text = ProfileString(file, section, key, "");
  if (!IsNumber(text)) return default_value;
  return Integer(text);
}

int SetProfileString(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::string sec = trim_blanks(section), k = trim_blanks(key);
  if (sec.empty() || k.empty() || has_line_break(section) || has_line_break(key) || has_line_break(value) ||
      sec.find(']') != std::string::npos || k.find('=') != std::string::npos ||
      k.front() == ';' || k.front() == '#' || k.front() == '[') {
    return -1;
  }
  const std::string path = native_path(file);
  IniFile ini;
  if (auto existing = read_ini(path)) {
    ini = std::move(*existing);
  } else if (::access(path.c_str(), F_OK) == 0) {
    return -1;  // there, but not readable: never overwrite it blindly
  }
  const std::string entry = k + "=" + std::string(value);
  if (const auto range = find_section(ini.lines, sec)) {
    if (const auto line = find_key(ini.lines, *range, k)) {
      ini.lines[*line] = *key_of(ini.lines[*line]) + "=" + std::string(value);  // keeps the file's spelling
    } else {
      // After the section's last non-blank line, so a blank line that
      // separates it from the next section stays where it is.
      size_t at = range->second;
      while (at > range->first + 1 && trim_blanks(ini.lines[at - 1]).empty()) --at;
      ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
  } else {
    ini.lines.push_back("[" + sec + "]");
    ini.lines.push_back(entry);
    ini.final_eol = true;
  }
  return write_ini(path, ini) ? 1 : -1;
}

}  // namespace rt
