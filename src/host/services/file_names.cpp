// Local file names: one decoded UTF-8 character at a time.
#include "host/services/file_names.h"

#include <cstdint>
#include <string_view>

#include "runtime/values/gbk.h"

namespace host {
namespace {

// Characters no file name of ours holds as they are.
bool unfit_for_file_name(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
  switch (cp) {
    case U'\\': case U'/': case U':': case U'*': case U'?':
    case U'"': case U'<': case U'>': case U'|': case U'\'':
      return true;
    default:
      return false;
  }
}

void append_percent_encoded(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool names_a_program_picture(std::string_view name) {
  for (const char* picture : kProgramPictureNames)
    if (equals_ignoring_ascii_case(name, picture)) return true;
  return false;
}

// Calls `character(cp, bytes)` for each decoded character of `utf8` and
// `stray(byte)` for each byte that starts no valid one.
template <class OnCharacter, class OnStrayByte>
void for_each_character(std::string_view utf8, OnCharacter character, OnStrayByte stray) {
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const size_t len = rt::decode_utf8(utf8, i, cp);
    if (len == 0) {
      stray(utf8.substr(i, 1));
      ++i;
      continue;
    }
    character(cp, utf8.substr(i, len));
    i += len;
  }
}

}  // namespace

std::string asset_file_name(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for_each_character(
      utf8,
      [&](char32_t cp, std::string_view character) {
        if (cp == U'%' || unfit_for_file_name(cp)) append_percent_encoded(out, character);
        else out.append(character);
      },
      [&](std::string_view byte) { append_percent_encoded(out, byte); });
  // Encoding the first character leaves a name that no number spells as it
  // is: a plain number never holds "%". The program's pictures have ASCII
  // names, so that character is one byte.
  if (names_a_program_picture(out)) {
    std::string moved;
    append_percent_encoded(moved, std::string_view(out).substr(0, 1));
    out = moved + out.substr(1);
  }
  return out;
}

std::string safe_file_name(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for_each_character(
      utf8,
      [&](char32_t cp, std::string_view character) {
        if (unfit_for_file_name(cp)) out += '_';
        else out.append(character);
      },
      [&](std::string_view) { out += '_'; });
  return out;
}

}  // namespace host
