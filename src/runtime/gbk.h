// GBK (code page 936) views of UTF-8 texts: every length and limit of the
// module counts GBK bytes, so a Chinese character counts two.
#pragma once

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

}  // namespace rt
