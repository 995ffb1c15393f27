// GBK conversions through the C library's iconv.
//
// Opening a converter is far dearer than converting a short text, so each
// thread keeps one converter per direction for its whole life. The converters
// are "GBK", not "GB18030": GB18030 gives four-byte forms to characters that
// GBK lacks, which would make such a character count four where the module's
// rules count two.
#include "runtime/values/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace rt {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; nullopt when any character cannot be converted.
  std::optional<std::string> convert(std::string_view in) {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
    std::string out;
    out.resize(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    size_t done = 0;
    while (src_left > 0) {
      char* dst = out.data() + done;
      size_t dst_left = out.size() - done;
      const size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      done = out.size() - dst_left;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      return std::nullopt;  // EILSEQ or EINVAL: no form in the target
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& to_gbk_converter() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}
Converter& from_gbk_converter() {
  thread_local Converter c("UTF-8", "GBK");
  return c;
}

// Length in bytes of the UTF-8 sequence starting with `lead`; 1 for a byte
// that cannot start one, so a broken text still advances.
size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::optional<std::string> to_gbk(std::string_view utf8) {
  return to_gbk_converter().convert(utf8);
}

std::optional<std::string> from_gbk(std::string_view gbk) {
  return from_gbk_converter().convert(gbk);
}

long gbk_char_length(std::string_view utf8_char) {
  if (utf8_char.size() == 1) return 1;
  if (utf8_char.size() == 3) {
    // The common case needs no converter: GBK holds every ideograph of
    // U+4E00..U+9FA5, each in two bytes.
    const unsigned cp = (static_cast<unsigned char>(utf8_char[0]) & 0x0Fu) << 12 |
                        (static_cast<unsigned char>(utf8_char[1]) & 0x3Fu) << 6 |
                        (static_cast<unsigned char>(utf8_char[2]) & 0x3Fu);
    if (cp >= 0x4E00 && cp <= 0x9FA5) return 2;
  }
  const auto g = to_gbk(utf8_char);
  return g && !g->empty() ? static_cast<long>(g->size()) : 2;
}

size_t utf8_char_size(std::string_view utf8, size_t pos) {
  size_t n = utf8_sequence_length(static_cast<unsigned char>(utf8[pos]));
  if (pos + n > utf8.size()) return 1;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(utf8[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

size_t decode_utf8(std::string_view utf8, size_t pos, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > utf8.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

long gbk_length(std::string_view utf8) {
  long total = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++total;
      ++i;
      continue;
    }
    const size_t n = utf8_char_size(utf8, i);
    total += gbk_char_length(utf8.substr(i, n));
    i += n;
  }
  return total;
}

}  // namespace rt
