// The QR writer, read back by an independent decoder: zxing-cpp must find
// exactly the bytes we handed over (GBK label texts, long texts, binary
// bytes) in the bitmap file, read with the tests' own BMP reader.
#include "host/services/qr_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/qr_bitmap.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace qr = host::make_qr_barcode;

using fa_test::bytes_of;
using fa_test::decode;
using fa_test::read_bmp;
using fa_test::to_gbk;

// Each test gets a fresh temporary folder, removed with all its contents afterwards, so file
// counts and existence checks start from an empty folder.
class QrWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fa_test::make_temp_folder("qr_writer_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The call as the register sheet makes it: level 2, mask 0, version 0, scale 3.
  long make(const std::string& data, const fs::path& file) {
    // Passing data.size() as the length encodes the whole string, including any NUL bytes, and the
    // scale of 3 is what PictureHasQuietZoneAndWholeModules divides pixel widths by.
    return qr::Make(data, static_cast<long>(data.size()), 2, 0, 0, file.string(), 3);
  }
  size_t files_in_dir() const {
    // Every entry counts, folders included, so a temporary file left beside the bitmap would raise
    // the count above one.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(QrWriter, DecoderReadsBackExactlyTheGivenBytes) {
  std::string label = to_gbk(
      "资产编号:ZC-2024/001\n资产名称:联想笔记本电脑\n保管部门:信息中心\n"
      "保管人:王五\n启用日期:2024-03-01\n存放地点:三楼机房");
  std::string long_text;
  // Appends numbered pieces until at least 300 bytes exist, then trims, so the case is exactly 300
  // bytes whatever the last piece's length.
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
    // Every case writes the same path, so each case also overwrites the previous case's bitmap.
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
  // The GBK length of "资产编号:A1" (four characters of two bytes, plus three ASCII bytes), so only
  // the first line is encoded, without the line feed and brand.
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
  // Pixel width over the scale gives the modules plus a quiet zone on each side; a QR symbol is 17
  // + 4 × version modules, e.g. 21 for version 1.
  const int modules = g->width / 3 - 2 * qr::kQuietZoneModules;
  EXPECT_EQ((modules - 17) % 4, 0) << "not a QR symbol size: " << modules;
  const int quiet = qr::kQuietZoneModules * 3;
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      const bool border = x < quiet || y < quiet || x >= g->width - quiet || y >= g->height - quiet;
      if (border) {
        // ASSERT stops at the first non-white border pixel instead of reporting every pixel of a
        // wrong border.
        ASSERT_EQ(g->at(x, y), 255) << x << "," << y;
      }
    }
  }
  // The finder pattern's corner module starts right inside the quiet zone.
  EXPECT_EQ(g->at(quiet, quiet), 0);
  // At scale 3, quiet + 2 is the last pixel of the first module, so this checks the corner module
  // is dark across its whole width.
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
  // An empty input is refused, and the earlier code at that path is deleted instead of left to be
  // read as current.
  EXPECT_EQ(qr::Make("", 0, 2, 0, 0, file.string(), 3), qr::kMakeNoData);
  EXPECT_FALSE(fs::exists(file));

  ASSERT_EQ(make("old code", file), qr::kMakeOk);
  EXPECT_EQ(make(too_long, file), qr::kMakeTooLong);
  EXPECT_FALSE(fs::exists(file));

  // The missing parent folder makes the write fail; a count of zero also shows the earlier
  // failures removed A1.bmp and left no partial file.
  EXPECT_EQ(make("code", dir_ / "photo" / "A1.bmp"), qr::kMakeWriteFailed);  // no folder "photo"
  EXPECT_EQ(files_in_dir(), 0u);
}

}  // namespace
