// Safe file names: replacement is per UTF-8 character, so Chinese text (also
// characters whose GBK form holds a "\" byte) passes untouched while every
// forbidden or control character, and every broken byte, becomes "_".
#include "host/services/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

TEST(SafeFileName, ReplacesPerCharacter) {
  const Case cases[] = {
      {"plain number", "A1-2024.01", "A1-2024.01"},
      {"empty", "", ""},
      {"every forbidden character", "\\/:*?\"<>|'", "__________"},
      {"slash inside a number", "A/1", "A_1"},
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
