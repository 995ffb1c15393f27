// GBK (code page 936) views of UTF-8 texts: every length and limit of the
// module counts GBK bytes, so a Chinese character counts two.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The text in GBK; nullopt when a character has no GBK form.
std::optional<std::string> to_gbk(std::string_view utf8);
// GBK bytes back to UTF-8; nullopt for an invalid sequence.
std::optional<std::string> from_gbk(std::string_view gbk);
// Length in GBK bytes. A character without a GBK form counts as 2 bytes.
long gbk_length(std::string_view utf8);

// GBK bytes of the one UTF-8 character given: 1 for ASCII and for a single
// byte that starts no valid sequence (as utf8_char_size walks a broken text),
// 2 for most others, 2 for a character without a GBK form.
long gbk_char_length(std::string_view utf8_char);
// Bytes of the UTF-8 character starting at `pos`; 1 for a byte that starts no
// valid sequence, so a walk over a broken text still advances one byte at a time.
size_t utf8_char_size(std::string_view utf8, size_t pos);
// Bytes of the well-formed UTF-8 character starting at `pos`, with its code
// point in `cp`; 0 when the bytes there are not one. Overlong forms,
// surrogates and values above U+10FFFF are not well formed, so an overlong
// "/" cannot pass for a harmless pair of bytes.
size_t decode_utf8(std::string_view utf8, size_t pos, char32_t& cp);

}  // namespace rt
