// File names made from outside text. Both forms work per UTF-8 character, so
// Chinese text (also characters whose GBK form holds a "\" byte) passes
// untouched. An asset's file name is one-to-one with its number: what a file
// name cannot hold, and "%" itself, becomes %XX, and no number takes the name
// of one of the program's pictures. The lossy form puts "_" in their place.
#include "host/services/file_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "host/services/photo_client.h"

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

TEST(AssetFileName, KeepsSafeNumbersAndEncodesTheRestPerCharacter) {
  const Case cases[] = {
      {"plain number", "A1-2024.01", "A1-2024.01"},
      {"underscore stays", "A_1", "A_1"},
      {"empty", "", ""},
      {"every encoded character", "\\/:*?\"<>|'%", "%5C%2F%3A%2A%3F%22%3C%3E%7C%27%25"},
      {"slash inside a number", "A/1", "A%2F1"},
      {"an encoded-looking number", "A%2F1", "A%252F1"},
      {"controls C0 and DEL", std::string("a\tb\0c\x7f", 6), "a%09b%00c%7F"},
      {"C1 control U+0085 as its UTF-8 bytes", "x\xC2\x85y", "x%C2%85y"},
      {"Chinese with forbidden marks", "资产/编号:01", "资产%2F编号%3A01"},
      // GBK 0x81 0x5C and 0xDF 0x5C: a byte-wise rule on GBK would cut them.
      {"GBK trail byte looks like backslash", "乗運\\乗", "乗運%5C乗"},
      {"full-width colon and question mark stay", "资产：编号？", "资产：编号？"},
      {"four-byte character stays", "A\xF0\x9F\x93\xB7", "A\xF0\x9F\x93\xB7"},
      {"blank and dots stay", " a . b ", " a . b "},
      {"stray byte", "a\xFFz", "a%FFz"},
      {"overlong slash", "a\xC0\xAFz", "a%C0%AFz"},
      {"cut-off Chinese character", "资\xE4\xBA", "资%E4%BA"},
      {"the program's picture", "nopic", "%6Eopic"},
      {"the program's picture in capitals", "NOPIC", "%4EOPIC"},
      {"longer than the picture's name", "nopic1", "nopic1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::asset_file_name(c.in), c.out) << c.name;
  }
}

// Numbers that the lossy form, a byte-wise rule or a forgotten "%" would put
// in one file.
TEST(AssetFileName, NoTwoNumbersShareAName) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"A/1", "A_1"},         {"A:1", "A*1"},           {"A/1", "A:1"},        {"A?1", "A|1"},
      {"A'1", "A\"1"},        {"A<1", "A>1"},           {"A\\1", "A/1"},       {"A/1", "A%2F1"},
      {"A%1", "A%251"},       {"nopic", "%6Eopic"},     {"nopic", "Nopic"},    {"a\xFF", "a%FF"},
      {"x\xC2\x85", "x%C2%85"}, {"资\xE4\xBA", "资%E4%BA"}, {"a\xC0\xAF", "a/"}, {std::string("a\0", 2), "a"},
  };
  for (const auto& [a, b] : pairs) {
    EXPECT_NE(host::asset_file_name(a), host::asset_file_name(b)) << a << " / " << b;
    // The name gives its number back.
    EXPECT_EQ(host::percent_decode(host::asset_file_name(a)), a);
    EXPECT_EQ(host::percent_decode(host::asset_file_name(b)), b);
  }
  // Not even on a file system that ignores case.
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (const char* number : {"nopic", "NoPic", "NOPIC", "nopiC"})
    for (const char* picture : host::kProgramPictureNames)
      EXPECT_NE(lower(host::asset_file_name(number)), picture) << number;
}

TEST(SafeFileName, ReplacesPerCharacter) {
  const Case cases[] = {
      {"plain number", "A1-2024.01", "A1-2024.01"},
      {"empty", "", ""},
      {"every forbidden character", "\\/:*?\"<>|'", "__________"},
      {"slash inside a number", "A/1", "A_1"},
      {"percent stays", "100%", "100%"},
      {"controls C0 and DEL", std::string("a\tb\nc\x7f" "d\0e", 9), "a_b_c_d_e"},
      {"C1 control U+0085", "x\xC2\x85y", "x_y"},
      {"Chinese with forbidden marks", "资产/编号:01", "资产_编号_01"},
      // GBK 0x81 0x5C and 0xDF 0x5C: a byte-wise rule on GBK would cut them.
      {"GBK trail byte looks like backslash", "乗運\\乗", "乗運_乗"},
      {"full-width colon and question mark stay", "资产：编号？", "资产：编号？"},
      {"four-byte character stays", "A\xF0\x9F\x93\xB7", "A\xF0\x9F\x93\xB7"},
      {"blank and dots stay", " a . b ", " a . b "},
      {"stray byte", "a\xFFz", "a_z"},
      {"overlong slash", "a\xC0\xAFz", "a__z"},
      {"cut-off Chinese character", "资\xE4\xBA", "资__"},
      {"encoded surrogate", "\xED\xA0\x80", "___"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "____"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::safe_file_name(c.in), c.out) << c.name;
  }
}

}  // namespace
