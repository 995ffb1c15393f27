// Little-endian numbers at a byte offset of a buffer, as the .xls format and
// its compound file store them. The caller has checked that the bytes are
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::le {

inline std::uint32_t u16_at(const std::string& b, size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

inline std::uint32_t u32_at(const std::string& b, size_t at) { return u16_at(b, at) | u16_at(b, at + 2) << 16; }

}  // namespace host::le
