// INI entries: case-insensitive lookups and rewrites that leave every other
// byte of the file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/builtins/builtins.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fa_test::make_temp_folder("fa_ini_");
    ASSERT_FALSE(dir_.empty());
    ini_ = dir_ + "/config.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& content) const { std::ofstream(ini_, std::ios::binary) << content; }
  std::string read() const {
    std::ifstream in(ini_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_, ini_;
};

TEST_F(Profile, LookupsIgnoreLetterCase) {
  write(
      "; program settings\n"
      "top=outside any section\n"
      "[SoftInfo]\n"
      "SoftType = 1 \n"
      ";photo=9\n"
      "name=资产 管理\n"
      "empty=\n"
      "[temp]\n"
      "productsort_fixed=true\n"
      "[ softinfo ]\n"
      "softtype=2\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"softinfo", "softtype", "1"},  // the first section of the name wins
      {"SOFTINFO", "SoftType", "1"},
      {"softinfo", "name", "资产 管理"},
      {"softinfo", "empty", ""},
      {"softinfo", "photo", "<default>"},     // commented out
      {"softinfo", "productsort_fixed", "<default>"},  // in another section
      {"TEMP", "PRODUCTSORT_FIXED", "true"},
      {"none", "softtype", "<default>"},
      {"softinfo", "top", "<default>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::ProfileString(ini_, c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(rt::ProfileString(dir_ + "/missing.ini", "softinfo", "softtype", "d"), "d");
  EXPECT_EQ(rt::ProfileString(dir_ + "\\config.ini", "temp", "productsort_fixed", ""), "true");
  EXPECT_EQ(rt::ProfileInt(ini_, "softinfo", "softtype", 7), 1);
  EXPECT_EQ(rt::ProfileInt(ini_, "softinfo", "name", 7), 7);
}

TEST_F(Profile, RewriteKeepsEveryOtherLine) {
  const std::string before =
      "\xEF\xBB\xBF; settings of the register\r\n"
      "[Temp]\r\n"
      "ProductSort_Fixed = false\r\n"
      "# keep me\r\n"
      "other=1\r\n"
      "\r\n"
      "[softinfo]\r\n"
      "softtype=0\r\n";
  struct Case {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"replaces the key of any case in place", "temp", "productsort_fixed", "true",
       "\xEF\xBB\xBF; settings of the register\r\n[Temp]\r\nProductSort_Fixed=true\r\n# keep me\r\nother=1\r\n\r\n"
       "[softinfo]\r\nsofttype=0\r\n"},
      {"adds a key at the end of its section", "TEMP", "added", "资产",
       "\xEF\xBB\xBF; settings of the register\r\n[Temp]\r\nProductSort_Fixed = false\r\n# keep me\r\nother=1\r\n"
       "added=资产\r\n\r\n[softinfo]\r\nsofttype=0\r\n"},
      {"adds a missing section at the end", "new", "k", "v",
       "\xEF\xBB\xBF; settings of the register\r\n[Temp]\r\nProductSort_Fixed = false\r\n# keep me\r\nother=1\r\n\r\n"
       "[softinfo]\r\nsofttype=0\r\n[new]\r\nk=v\r\n"},
      {"adds to the last section", "softinfo", "photo", "1",
       "\xEF\xBB\xBF; settings of the register\r\n[Temp]\r\nProductSort_Fixed = false\r\n# keep me\r\nother=1\r\n\r\n"
       "[softinfo]\r\nsofttype=0\r\nphoto=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(before);
    EXPECT_EQ(rt::SetProfileString(ini_, c.section, c.key, c.value), 1);
    EXPECT_EQ(read(), c.after);
    EXPECT_EQ(rt::ProfileString(ini_, c.section, c.key, "?"), c.value);
  }
}

TEST_F(Profile, CreatesAMissingFile) {
  EXPECT_EQ(rt::SetProfileString(ini_, "temp", "productsort_fixed", "true"), 1);
  EXPECT_EQ(read(), "[temp]\nproductsort_fixed=true\n");
  EXPECT_EQ(rt::SetProfileString(ini_, "temp", "productsort_fixed", "false"), 1);
  EXPECT_EQ(read(), "[temp]\nproductsort_fixed=false\n");
  EXPECT_EQ(rt::SetProfileString(dir_ + "/no_dir/config.ini", "temp", "k", "v"), -1);
  // No temporary is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Profile, RewriteKeepsTheFileMode) {
  // A config holding a password is often readable by its owner alone.
  write("[database]\nconnect=x\n");
  const fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(ini_, owner_only);
  EXPECT_EQ(rt::SetProfileString(ini_, "database", "connect", "y"), 1);
  EXPECT_EQ(fs::status(ini_).permissions() & fs::perms::mask, owner_only);
}

TEST_F(Profile, KeepsAFileWithoutFinalLineEnd) {
  write("[a]\nx=1");
  EXPECT_EQ(rt::SetProfileString(ini_, "a", "x", "2"), 1);
  EXPECT_EQ(read(), "[a]\nx=2");
}

TEST_F(Profile, RefusesEntriesThatWouldNotReadBack) {
  write("[temp]\nk=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"temp", "k", "1\n[evil]\nx=1"}, {"temp", "k", "a\rb"}, {"te]mp", "k", "v"}, {"temp", "a=b", "v"},
      {"", "k", "v"},                  {"temp", "", "v"},     {"temp", ";k", "v"}, {"temp\n", "k", "v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::SetProfileString(ini_, c.section, c.key, c.value), -1) << c.section << "/" << c.key;
  }
  EXPECT_EQ(read(), "[temp]\nk=1\n");
}

}  // namespace
