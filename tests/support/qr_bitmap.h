// Reading our QR bitmaps back in tests, independently of the code that
// wrote them: GBK through iconv, a BMP reader of the tests' own (1-bit with
// palette or 24-bit, bottom-up or top-down, no compression) and zxing-cpp as
// the decoder. A test binary that includes this links zxing (see its
// extra.cmake) and compiles with ZX_USE_UTF8.
#pragma once

#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fa_test {

inline std::string to_gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size();
  size_t dst_left = out.size();
  const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1)) << "no GBK form for the test text";
  out.resize(out.size() - dst_left);
  return out;
}

// A grey image read from a BMP file: 1-bit with palette or 24-bit,
// bottom-up or top-down, no compression.
struct Grey {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row after row from the top, 0 = black
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline std::optional<Grey> read_bmp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  const auto u16 = [&](size_t o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8; };
  const auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || u32(2) != b.size()) return std::nullopt;
  const uint32_t offset = u32(10);
  const uint32_t info = u32(14);
  const auto width = static_cast<int32_t>(u32(18));
  const auto height = static_cast<int32_t>(u32(22));
  const uint32_t bits = u16(28);
  if (info < 40 || u32(30) != 0 || width <= 0 || height == 0 || (bits != 1 && bits != 24)) {
    return std::nullopt;
  }
  Grey g;
  g.width = width;
  g.height = height < 0 ? -height : height;
  const size_t row_bytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (offset + row_bytes * g.height > b.size()) return std::nullopt;
  uint8_t palette[2] = {0, 255};
  if (bits == 1) {
    for (int i = 0; i < 2; ++i) {
      const size_t p = 14 + info + 4 * i;  // blue, green, red, reserved
      palette[i] = static_cast<uint8_t>((b[p] + b[p + 1] + b[p + 2]) / 3);
    }
  }
  g.pixels.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y) {
    const size_t row = offset + row_bytes * (height > 0 ? g.height - 1 - y : y);
    for (int x = 0; x < g.width; ++x) {
      uint8_t v = 0;
      if (bits == 1) {
        v = palette[(b[row + x / 8] >> (7 - x % 8)) & 1];
      } else {
        const size_t p = row + 3 * static_cast<size_t>(x);
        v = static_cast<uint8_t>((b[p] + b[p + 1] + b[p + 2]) / 3);
      }
      g.pixels[static_cast<size_t>(y) * g.width + x] = v;
    }
  }
  return g;
}

inline ZXing::Result decode(const Grey& g) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  return ZXing::ReadBarcode(ZXing::ImageView(g.pixels.data(), g.width, g.height,
                                             ZXing::ImageFormat::Lum),
                            hints);
}

inline std::string bytes_of(const ZXing::Result& r) { return {r.bytes().begin(), r.bytes().end()}; }

// The bytes the QR code in the bitmap file carries, or nullopt when the file
// is no readable BMP or holds no code.
inline std::optional<std::string> decode_qr_file(const std::filesystem::path& path) {
  const auto image = read_bmp(path);
  if (!image) return std::nullopt;
  const ZXing::Result result = decode(*image);
  if (!result.isValid()) return std::nullopt;
  return bytes_of(result);
}

}  // namespace fa_test
