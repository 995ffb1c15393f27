// The QR writer, read back by an independent decoder: zxing-cpp must find
// exactly the bytes we handed over (GBK label texts, long texts, binary
// bytes) in the bitmap file, read with a BMP reader of the test's own.
#include "host/services/qr_writer.h"

#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace qr = host::make_qr_barcode;

std::string to_gbk(const std::string& utf8) {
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

std::optional<Grey> read_bmp(const fs::path& path) {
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

ZXing::Result decode(const Grey& g) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  return ZXing::ReadBarcode(ZXing::ImageView(g.pixels.data(), g.width, g.height,
                                             ZXing::ImageFormat::Lum),
                            hints);
}

std::string bytes_of(const ZXing::Result& r) { return {r.bytes().begin(), r.bytes().end()}; }

class QrWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fa_test::make_temp_folder("qr_writer_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The call as the register sheet makes it: level 2, mask 0, version 0, scale 3.
  long make(const std::string& data, const fs::path& file) {
    return qr::Make(data, static_cast<long>(data.size()), 2, 0, 0, file.string(), 3);
  }
  size_t files_in_dir() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(QrWriter, DecoderReadsBackExactlyTheGivenBytes) {
  std::string label = to_gbk(
      "资产编号:ZC-2024/001\n资产名称:联想笔记本电脑\n保管部门:信息中心\n"
      "保管人:王五\n启用日期:2024-03-01\n存放地点:三楼机房");
  std::string long_text;
  for (int i = 0; long_text.size() < 300; ++i) long_text += "Asset line " + std::to_string(i) + ";";
  long_text.resize(300);
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);  // NUL, 0x5C, high bytes

  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"shortest label", to_gbk("资产编号:A1")},
      {"GBK label with line feeds", label},
      {"300 bytes", long_text},
      {"every byte value", binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "code.bmp";
    ASSERT_EQ(make(c.data, file), qr::kMakeOk);
    const auto image = read_bmp(file);
    ASSERT_TRUE(image.has_value());
    const ZXing::Result result = decode(*image);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(bytes_of(result), c.data);
    EXPECT_EQ(result.ecLevel(), "Q");
  }
  EXPECT_EQ(to_gbk("资产编号:A1").size(), 11u);  // the length the sheet passes
}

TEST_F(QrWriter, EncodesOnlyTheGivenLength) {
  const std::string data = to_gbk("资产编号:A1\n品牌:华为");
  const long first_line = 11;
  const fs::path file = dir_ / "A1.bmp";
  ASSERT_EQ(qr::Make(data, first_line, 2, 0, 0, file.string(), 3), qr::kMakeOk);
  const auto image = read_bmp(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(bytes_of(decode(*image)), data.substr(0, first_line));
}

TEST_F(QrWriter, PictureHasQuietZoneAndWholeModules) {
  const fs::path file = dir_ / "A1.bmp";
  ASSERT_EQ(make(to_gbk("资产编号:A1"), file), qr::kMakeOk);
  const auto g = read_bmp(file);
  ASSERT_TRUE(g.has_value());
  ASSERT_EQ(g->width, g->height);
  ASSERT_EQ(g->width % 3, 0);
  const int modules = g->width / 3 - 2 * qr::kQuietZoneModules;
  EXPECT_EQ((modules - 17) % 4, 0) << "not a QR symbol size: " << modules;
  const int quiet = qr::kQuietZoneModules * 3;
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      const bool border = x < quiet || y < quiet || x >= g->width - quiet || y >= g->height - quiet;
      if (border) {
        ASSERT_EQ(g->at(x, y), 255) << x << "," << y;
      }
    }
  }
  // The finder pattern's corner module starts right inside the quiet zone.
  EXPECT_EQ(g->at(quiet, quiet), 0);
  EXPECT_EQ(g->at(quiet + 2, quiet + 2), 0);
}

TEST_F(QrWriter, ReplacesTheEarlierFileAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "A1.bmp";
  ASSERT_EQ(make("first text", file), qr::kMakeOk);
  ASSERT_EQ(make("second text", file), qr::kMakeOk);
  const auto image = read_bmp(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(bytes_of(decode(*image)), "second text");
  EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(QrWriter, FailureRemovesTheEarlierCodeAndWritesNothing) {
  const fs::path file = dir_ / "A1.bmp";
  const std::string too_long(3000, 'x');  // above the 1663 bytes of version 40 at level Q

  ASSERT_EQ(make("old code", file), qr::kMakeOk);
  EXPECT_EQ(qr::Make("", 0, 2, 0, 0, file.string(), 3), qr::kMakeNoData);
  EXPECT_FALSE(fs::exists(file));

  ASSERT_EQ(make("old code", file), qr::kMakeOk);
  EXPECT_EQ(make(too_long, file), qr::kMakeTooLong);
  EXPECT_FALSE(fs::exists(file));

  EXPECT_EQ(make("code", dir_ / "photo" / "A1.bmp"), qr::kMakeWriteFailed);  // no folder "photo"
  EXPECT_EQ(files_in_dir(), 0u);
}

}  // namespace
