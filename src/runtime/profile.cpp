// INI entries: ProfileString, ProfileInt and SetProfileString.
//
// The file is read and written whole; it is a handful of lines. Writing keeps
// every line it does not change byte for byte (comments, blank lines, the
// order, the line ends and a leading byte-order mark), and replaces the file
// through a temporary so that a failed write never leaves half a config.
// Names that could not be read back as written (a section holding "]", a key
// holding "=", any line break) are refused rather than written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/builtins.h"
#include "runtime/dataview/text_util.h"

namespace rt {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct IniFile {
  std::string bom;
  std::string eol = "\n";
  bool final_eol = true;
  std::vector<std::string> lines;  // without their line ends
};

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
std::optional<std::pair<size_t, size_t>> find_section(const IniFile& ini, std::string_view section) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    const auto name = section_of(ini.lines[i]);
    if (!name || !dw::iequals(*name, section)) continue;
    size_t end = i + 1;
    while (end < ini.lines.size() && !section_of(ini.lines[end])) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

std::optional<size_t> find_key(const IniFile& ini, std::pair<size_t, size_t> range, std::string_view key) {
  for (size_t i = range.first + 1; i < range.second; ++i) {
    const auto k = key_of(ini.lines[i]);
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
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    f.flush();
    if (!f) {
      f.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string ProfileString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view default_value) {
  const auto ini = read_ini(native_path(file));
  if (!ini) return std::string(default_value);
  const auto range = find_section(*ini, trim_blanks(section));
  if (!range) return std::string(default_value);
  const auto line = find_key(*ini, *range, trim_blanks(key));
  if (!line) return std::string(default_value);
  const std::string& l = ini->lines[*line];
  return trim_blanks(std::string_view(l).substr(l.find('=') + 1));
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
  if (const auto range = find_section(ini, sec)) {
    if (const auto line = find_key(ini, *range, k)) {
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
