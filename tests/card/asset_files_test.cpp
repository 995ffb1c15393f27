// The files named after an asset number: the card's photo cache and photo
// copy, the register's label bitmap. Two numbers never share one, no number's
// file is one of the program's own pictures beside them (not even where case
// is ignored), and a number of safe characters keeps the name it always had.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "card/photo_files.h"
#include "host/frame/globals.h"
#include "register/qr_label.h"

namespace card_test {
namespace {

class AssetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::reset_globals();
    host::gs_path = "/data/";
  }
  void TearDown() override { host::reset_globals(); }

  // Every file of the number, in one line.
  static std::string files_of(const std::string& number) {
    return card::photo_cache_file(number) + " " + card::photo_copy_file(number) + " " +
           asset_register::qr_bitmap_path(number);
  }
  static std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
};

TEST_F(AssetFilesTest, TwoNumbersNeverShareAFile) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"A/1", "A_1"},   {"A:1", "A*1"},     {"A/1", "A:1"},   {"A_1", "A*1"},     {"A?1", "A|1"},
      {"A'1", "A\"1"},  {"A<1", "A>1"},     {"A\\1", "A/1"},  {"A/1", "A%2F1"},   {"资产/1", "资产_1"},
      {"A\t1", "A_1"},  {"nopic", "%6Eopic"},
  };
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a + " / " + b);
    EXPECT_NE(card::photo_cache_file(a), card::photo_cache_file(b));
    EXPECT_NE(card::photo_copy_file(a), card::photo_copy_file(b));
    EXPECT_NE(asset_register::qr_bitmap_path(a), asset_register::qr_bitmap_path(b));
  }
}

TEST_F(AssetFilesTest, NoNumberNamesAPictureOfTheProgram) {
  for (const char* number : {"nopic", "NOPIC", "NoPic"}) {
    SCOPED_TRACE(number);
    EXPECT_NE(lower(card::photo_copy_file(number)), lower(card::deleted_picture()));
    EXPECT_NE(lower(card::photo_cache_file(number)), lower(card::upload_failed_picture()));
    EXPECT_NE(lower(asset_register::qr_bitmap_path(number)), lower(card::deleted_picture()));
  }
}

TEST_F(AssetFilesTest, SafeNumbersKeepTheirNames) {
  EXPECT_EQ(files_of("ZC-001_资产 A.1"),
            "/data/photofixed/ZC-001_资产 A.1.JPG /data/photo/ZC-001_资产 A.1.jpg /data/photo/ZC-001_资产 A.1.bmp");
  EXPECT_EQ(files_of("A/1"), "/data/photofixed/A%2F1.JPG /data/photo/A%2F1.jpg /data/photo/A%2F1.bmp");
}

}  // namespace
}  // namespace card_test
