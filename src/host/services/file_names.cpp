// Safe local file names: one decoded UTF-8 character at a time.
#include "host/services/file_names.h"

#include <cstdint>

#include "runtime/values/gbk.h"

namespace host {
namespace {

bool must_replace(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
  switch (cp) {
    case U'\\': case U'/': case U':': case U'*': case U'?':
    case U'"': case U'<': case U'>': case U'|': case U'\'':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string safe_file_name(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const size_t len = rt::decode_utf8(utf8, i, cp);
    if (len == 0) {
      out += '_';
      ++i;
      continue;
    }
    if (must_replace(cp)) {
      out += '_';
    } else {
      out.append(utf8, i, len);
    }
    i += len;
  }
  return out;
}

}  // namespace host
