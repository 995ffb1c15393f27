// The .xls writer and reader: tables written and read back through freexl
// (Chinese texts, numbers, nulls, shared strings past one record, the largest
// sheet the format holds), the container checked the way a strict reader
// sees it, and files the reader must refuse.
#include <freexl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/spreadsheet/xls_reader.h"
#include "host/spreadsheet/xls_shared_strings.h"
#include "host/spreadsheet/xls_writer.h"
#include "support/temp_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using rt::Decimal;
using rt::Value;

Value dec(const char* text) { return Value(*Decimal::parse(text)); }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ---------------------------------------------------------------- a strict look at the container

uint16_t u16_at(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t u32_at(const std::string& b, size_t at) {
  return u16_at(b, at) | static_cast<uint32_t>(u16_at(b, at + 2)) << 16;
}

struct Container {
  std::string problem;  // empty when the file is a sound compound file
  uint32_t stream_size = 0;
  uint32_t mini_fat_sectors = 0;
  uint32_t difat_sectors = 0;
  std::string workbook;  // the Workbook stream, found through the FAT
};

// Reads the compound file as the format describes it: FAT sectors from the
// header and the DIFAT chain, the directory, the Workbook stream's chain.
Container open_container(const std::string& path) {
  Container c;
  const std::string f = slurp(path);
  if (f.size() < 512 || (f.size() - 512) % 512 != 0) return c.problem = "size", c;
  const size_t sectors = (f.size() - 512) / 512;
  auto sector = [&](uint32_t s) { return 512 + static_cast<size_t>(s) * 512; };
  if (u16_at(f, 0x1E) != 9) return c.problem = "sector size", c;
  const uint32_t fat_count = u32_at(f, 0x2C);
  c.mini_fat_sectors = u32_at(f, 0x40);
  c.difat_sectors = u32_at(f, 0x48);
  std::vector<uint32_t> fat_sectors, difat_sectors;
  for (uint32_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
    fat_sectors.push_back(u32_at(f, 0x4C + 4 * i));
  }
  for (uint32_t d = u32_at(f, 0x44), n = 0; n < c.difat_sectors; ++n) {
    if (d >= sectors) return c.problem = "DIFAT chain", c;
    difat_sectors.push_back(d);
    for (uint32_t i = 0; i < 127 && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(u32_at(f, sector(d) + 4 * i));
    }
    d = u32_at(f, sector(d) + 508);
  }
  if (fat_sectors.size() != fat_count) return c.problem = "FAT count", c;
  std::vector<uint32_t> fat;
  for (uint32_t s : fat_sectors) {
    if (s >= sectors) return c.problem = "FAT sector outside the file", c;
    for (uint32_t i = 0; i < 128; ++i) fat.push_back(u32_at(f, sector(s) + 4 * i));
  }
  if (fat.size() < sectors) return c.problem = "FAT too short", c;
  for (uint32_t s : fat_sectors) {
    if (fat[s] != 0xFFFFFFFD) return c.problem = "FAT sector not marked", c;
  }
  for (uint32_t s : difat_sectors) {
    if (fat[s] != 0xFFFFFFFC) return c.problem = "DIFAT sector not marked", c;
  }
  const size_t dir = sector(u32_at(f, 0x30));
  const std::string root_name("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0", 22);
  const std::string book_name("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
  if (f.compare(dir, 22, root_name) != 0 || f[dir + 66] != 5) return c.problem = "root", c;
  const size_t book = dir + 128;
  if (f.compare(book, 18, book_name) != 0 || f[book + 66] != 2 || u32_at(f, dir + 76) != 1) {
    return c.problem = "Workbook entry", c;
  }
  c.stream_size = u32_at(f, book + 120);
  for (uint32_t s = u32_at(f, book + 116); s != 0xFFFFFFFE; s = fat[s]) {
    if (s >= sectors || c.workbook.size() > f.size()) return c.problem = "stream chain", c;
    c.workbook += f.substr(sector(s), 512);
  }
  if (c.workbook.size() < c.stream_size) return c.problem = "stream shorter than its size", c;
  c.workbook.resize(c.stream_size);
  return c;
}

struct Record {
  uint16_t type;
  size_t pos;
  size_t size;
};

// The records of a Workbook stream up to the zero padding after the last EOF.
std::vector<Record> records_of(const std::string& s) {
  std::vector<Record> out;
  for (size_t p = 0; p + 4 <= s.size();) {
    const uint16_t type = u16_at(s, p), size = u16_at(s, p + 2);
    if (type == 0 && size == 0) break;
    out.push_back({type, p, size});
    p += 4 + size;
  }
  return out;
}

// ---------------------------------------------------------------- comparing tables

// The first difference between a written table and what came back, or "".
// Texts compare byte for byte, numbers by value; a null or empty text comes
// back as null, a short row as nulls.
std::string difference(const SheetTable& want, const SheetTable& got) {
  if (want.headers != got.headers) return "headers";
  if (want.rows.size() != got.rows.size()) {
    return "row count " + std::to_string(got.rows.size()) + " instead of " +
           std::to_string(want.rows.size());
  }
  for (size_t r = 0; r < want.rows.size(); ++r) {
    const auto& w = want.rows[r];
    const auto& g = got.rows[r];
    if (g.size() != want.headers.size()) return "row " + std::to_string(r) + " width";
    for (size_t c = 0; c < g.size(); ++c) {
      const Value expected = c < w.size() ? w[c] : Value();
      const std::string at = "row " + std::to_string(r) + " column " + std::to_string(c);
      if (expected.is_null() || (expected.is_text() && expected.text().empty())) {
        if (!g[c].is_null()) return at + ": not null";
      } else if (expected.is_text()) {
        if (!g[c].is_text() || g[c].text() != expected.text()) return at + ": text";
      } else if (!g[c].is_number() || !(g[c] == expected)) {
        return at + ": number";
      }
    }
  }
  return "";
}

class XlsTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.file(name); }

  // Writes, checks the container, reads back.
  SheetTable round_trip(const SheetTable& table, const std::string& name = "t.xls") {
    std::string error = "unchanged";
    EXPECT_TRUE(write_xls(path(name), "资产类别", table, &error)) << error;
    EXPECT_EQ(error, "");
    const Container c = open_container(path(name));
    EXPECT_EQ(c.problem, "");
    // A stream under the mini-stream cutoff would be looked for in the mini
    // stream, which this file does not have.
    EXPECT_GE(c.stream_size, 4096u);
    EXPECT_EQ(c.mini_fat_sectors, 0u);
    for (const Record& rec : records_of(c.workbook)) EXPECT_LE(rec.size, 8224u);
    error = "unchanged";
    auto back = read_xls(path(name), &error);
    EXPECT_TRUE(back.has_value()) << error;
    EXPECT_EQ(error, "");
    return back ? *back : SheetTable{};
  }

  fa_test::TempFolder folder_{"fa_xls_"};
};

SheetTable category_table() {
  SheetTable t;
  t.headers = {"类别编码", "类别名称", "上级类别", "排序码", "折旧年限", "残值率"};
  t.rows = {
      {"01", "办公设备", Value(), 1, 5, dec("0.05")},
      {"0101", "电脑及配件", "01", 2, dec("3.5"), dec("12.5")},
      {"0102", "打印机、复印机", "01", 3, Value(), dec("-3.75")},
      {"02", "Café crème \"quoted\"", "", 10, dec("1234567.89"), dec("0.0114880952380952")},
      {"03", "带表情😀的名称", "02", Value(-42L), dec("100.00"), dec("0.1")},
      {"04", "第二行\n换行", Value(), 4},  // shorter than the headers
      {Value(), Value(), Value(), Value(), Value(), Value()},  // a blank last row
  };
  return t;
}

TEST_F(XlsTest, RoundTripKeepsTextsNumbersAndNulls) {
  const SheetTable want = category_table();
  const SheetTable got = round_trip(want);
  EXPECT_EQ(difference(want, got), "");
  if (got.rows.size() != want.rows.size()) return;

  // Whole numbers come back as longs, the others as the decimal the user
  // typed, not as the binary double's long expansion.
  struct Case {
    size_t row, col;
    bool is_long;
    const char* text;
  };
  const Case cases[] = {{0, 3, true, "1"},       {0, 5, false, "0.05"},
                        {1, 4, false, "3.5"},    {1, 5, false, "12.5"},
                        {2, 5, false, "-3.75"},  {3, 4, false, "1234567.89"},
                        {3, 5, false, "0.0114880952380952"},
                        {4, 3, true, "-42"},     {4, 4, true, "100"},
                        {4, 5, false, "0.1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Value& v = got.rows[c.row][c.col];
    ASSERT_EQ(v.is_long(), c.is_long);
    EXPECT_EQ(v.is_long() ? std::to_string(v.long_value()) : v.decimal().to_string(), c.text);
  }
  // A text that looks like a number stays text.
  EXPECT_TRUE(got.rows[0][0].is_text());
}

TEST_F(XlsTest, BrokenUtf8IsWrittenWithReplacementCharacters) {
  SheetTable t;
  t.headers = {"名称"};
  t.rows = {{std::string("ab\xFF" "c\xE5\x8A")}};
  const SheetTable got = round_trip(t);
  ASSERT_EQ(got.rows.size(), 1u);
  EXPECT_EQ(got.rows[0][0].text(), "ab\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(XlsTest, SheetNamesFollowExcelRules) {
  struct Case {
    std::string wanted, written;
  };
  const Case cases[] = {
      {"资产类别", "资产类别"},
      {"a/b:c*?[x]\\", "a_b_c___x__"},
      {"'quoted'", "_quoted_"},
      {"", "Sheet1"},
      {std::string(40, 'x'), std::string(31, 'x')},
      {"类别类别类别类别类别类别类别类别类别类别类别类别类别类别类别类别", "类别类别类别类别类别类别类别类别类别类别类别类别类别类别类别类"},
  };
  SheetTable t;
  t.headers = {"h"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    const std::string file = path("sheet.xls");
    ASSERT_TRUE(write_xls(file, c.wanted, t, nullptr));
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(file.c_str(), &handle), FREEXL_OK);
    const char* name = nullptr;
    EXPECT_EQ(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    EXPECT_EQ(std::string(name ? name : ""), c.written);
    freexl_close(handle);
  }
}

// Far more shared strings than one SST record holds: strings of many lengths
// (Chinese, Latin-1, characters outside the BMP) land on every kind of split.
TEST_F(XlsTest, SharedStringsSpanningContinueRecords) {
  const std::u8string syllables = u8"办公设备电脑打印复印机车辆房屋建筑物家具仪器";
  const std::string pool(syllables.begin(), syllables.end());
  const size_t chars = pool.size() / 3;
  SheetTable t;
  t.headers = {"类别名称", "上级类别", "排序码"};
  for (int i = 0; i < 2000; ++i) {
    std::string name;
    const int len = 1 + (i * 37) % 180;
    for (int k = 0; k < len; ++k) name += pool.substr(((i + k) % chars) * 3, 3);
    if (i % 7 == 0) name = "Latin-1 é " + std::string(static_cast<size_t>(i % 300), 'x');
    if (i % 11 == 0) name += "😀😀😀";
    name += std::to_string(i);
    t.rows.push_back({name, i % 3 == 0 ? Value() : Value("办公设备"), i});
  }
  const SheetTable got = round_trip(t);
  EXPECT_EQ(difference(t, got), "");

  const Container c = open_container(path("t.xls"));
  const auto recs = records_of(c.workbook);
  size_t continues = 0;
  for (size_t i = 1; i < recs.size(); ++i) {
    if (recs[i].type == 0x003C) {
      ++continues;
      EXPECT_TRUE(recs[i - 1].type == 0x00FC || recs[i - 1].type == 0x003C);
    }
  }
  EXPECT_GE(continues, 10u);
}

TEST_F(XlsTest, FiveThousandRows) {
  SheetTable t;
  t.headers = {"编号", "名称", "数量", "金额", "备注"};
  for (long r = 0; r < 5000; ++r) {
    t.rows.push_back({"A" + std::to_string(r), "资产" + std::to_string(r % 97), r,
                      Value(Decimal::from_parts(r * 1234 + 5, 2)),
                      r % 5 == 0 ? Value() : Value("备注" + std::to_string(r))});
  }
  EXPECT_EQ(difference(t, round_trip(t)), "");
}

// The format's limit: 65536 rows with the header row. A file this size needs
// the DIFAT, since 109 FAT sectors cover only 7 MB.
TEST_F(XlsTest, LargestSheetAndBeyond) {
  SheetTable t;
  for (int c = 0; c < 20; ++c) t.headers.push_back("列" + std::to_string(c));
  t.rows.resize(kXlsMaxRows - 1);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    auto& row = t.rows[r];
    for (int c = 0; c < 20; ++c) {
      if (c % 2 == 0) {
        row.emplace_back(static_cast<long>(r * 20 + c));
      } else {
        row.emplace_back("值" + std::to_string(r % 1000) + "-" + std::to_string(c));
      }
    }
  }
  const SheetTable got = round_trip(t);
  EXPECT_EQ(difference(t, got), "");
  EXPECT_GT(open_container(path("t.xls")).difat_sectors, 0u);

  std::string error;
  t.rows.emplace_back();
  EXPECT_FALSE(write_xls(path("too_long.xls"), "s", t, &error));
  EXPECT_EQ(error, "无法生成Excel文件：行数超过Excel文件的上限（65536行）");
  EXPECT_FALSE(fs::exists(path("too_long.xls")));

  SheetTable wide;
  wide.headers.assign(kXlsMaxColumns + 1, "h");
  EXPECT_FALSE(write_xls(path("too_wide.xls"), "s", wide, &error));
  EXPECT_EQ(error, "无法生成Excel文件：列数超过Excel文件的上限（256列）");
  EXPECT_FALSE(fs::exists(path("too_wide.xls")));
}

TEST_F(XlsTest, EmptyTables) {
  SheetTable headers_only;
  headers_only.headers = {"类别名称", "上级类别"};
  const SheetTable got = round_trip(headers_only, "headers.xls");
  EXPECT_EQ(got.headers, headers_only.headers);
  EXPECT_TRUE(got.rows.empty());

  const SheetTable nothing = round_trip(SheetTable{}, "nothing.xls");
  EXPECT_TRUE(nothing.headers.empty());
  EXPECT_TRUE(nothing.rows.empty());
}

TEST_F(XlsTest, FailedWriteKeepsTheOlderFile) {
  SheetTable t;
  t.headers = {"名称"};
  std::string error;
  EXPECT_FALSE(write_xls(path("no/such/dir/t.xls"), "s", t, &error));
  EXPECT_EQ(error.rfind("无法生成Excel文件：", 0), 0u) << error;

  ASSERT_TRUE(write_xls(path("t.xls"), "s", t, nullptr));
  const std::string before = slurp(path("t.xls"));
  fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  t.rows = {{"新内容"}};
  const bool written = write_xls(path("t.xls"), "s", t, &error);
  fs::permissions(folder_.path(), fs::perms::owner_all);
  if (::geteuid() != 0) {  // root writes into read-only folders regardless
    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(path("t.xls")), before);
  }
}

TEST_F(XlsTest, DamagedOrForeignFilesGiveNoTable) {
  ASSERT_TRUE(write_xls(path("good.xls"), "s", category_table(), nullptr));
  const std::string good = slurp(path("good.xls"));
  std::mt19937 rng(7);
  std::string noise(20000, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  std::string no_workbook = good;
  no_workbook.replace(no_workbook.find(std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)), 16,
                      std::string("X\0o\0r\0k\0b\0o\0o\0k\0", 16));

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty.xls", ""},
      {"text.xls", "类别名称,上级类别\n办公设备,\n"},
      {"noise.xls", noise},
      {"header_only.xls", good.substr(0, 512)},
      {"half.xls", good.substr(0, good.size() / 2)},
      {"one_byte_short.xls", good.substr(0, good.size() - 1)},
      {"no_workbook.xls", no_workbook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit(path(c.name), c.bytes);
    std::string error;
    EXPECT_FALSE(read_xls(path(c.name), &error).has_value());
    EXPECT_EQ(error.rfind("无法读取Excel文件：", 0), 0u) << error;
  }

  std::string error;
  EXPECT_FALSE(read_xls(path("missing.xls"), &error).has_value());
  EXPECT_EQ(error, "无法读取Excel文件：文件不存在");
  EXPECT_FALSE(read_xls(folder_.str(), &error).has_value());
  EXPECT_EQ(error.rfind("无法读取Excel文件：", 0), 0u) << error;
}

// A damaged file the user picks never takes the program down, and a file
// that claims far more cells than its bytes can hold is refused at once.
TEST_F(XlsTest, MutatedAndCraftedFilesNeverCrashTheReader) {
  ASSERT_TRUE(write_xls(path("good.xls"), "s", category_table(), nullptr));
  const std::string good = slurp(path("good.xls"));
  auto patched = [&](const std::string& record, size_t offset, const std::string& bytes) {
    std::string copy = good;
    const size_t at = copy.find(record);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) copy.replace(at + offset, bytes.size(), bytes);
    return copy;
  };
  // A cell record (LABELSST) whose length says 0, and a sheet whose
  // dimensions claim 65,536 rows by 256 columns.
  const std::string zero_length_cell = patched(std::string("\xfd\x00\x0a\x00", 4), 2, std::string("\0\0", 2));
  const std::string huge_sheet =
      patched(std::string("\x00\x02\x0e\x00", 4), 8, std::string("\x00\x00\x01\x00\x00\x00\x00\x01", 8));
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"zero_length_cell.xls", zero_length_cell},
                                    std::pair<const char*, std::string>{"huge_sheet.xls", huge_sheet}}) {
    SCOPED_TRACE(name);
    spit(path(name), bytes);
    std::string error;
    const auto table = read_xls(path(name), &error);
    if (table) {
      EXPECT_LT(table->rows.size() * table->headers.size(), 100000u);
    } else {
      EXPECT_EQ(error.rfind("无法读取Excel文件：", 0), 0u) << error;
    }
  }
  std::string error;
  EXPECT_FALSE(read_xls(path("huge_sheet.xls"), &error).has_value());

  // Each round starts the reader program afresh (tens of milliseconds, far
  // more for a sanitized reader), so the run samples a few hundred mutations.
#ifdef __SANITIZE_ADDRESS__
  constexpr int kRounds = 60;
#else
  constexpr int kRounds = 300;
#endif
  std::mt19937 rng(11);
  for (int round = 0; round < kRounds; ++round) {
    std::string bytes = good;
    if (round % 4 == 3) {
      bytes.resize(rng() % bytes.size());
    } else {
      for (int flips = 1 + static_cast<int>(rng() % 8); flips > 0; --flips)
        bytes[rng() % bytes.size()] = static_cast<char>(rng());
    }
    spit(path("fuzz.xls"), bytes);
    std::string message;
    const auto table = read_xls(path("fuzz.xls"), &message);
    if (!table) {
      ASSERT_EQ(message.rfind("无法读取Excel文件：", 0), 0u) << "round " << round << ": " << message;
    }
  }
}

// ---------------------------------------------------------------- texts longer than a record

std::string chinese(size_t characters) {
  std::string s;
  for (size_t i = 0; i < characters; ++i) s += (i % 2 == 0) ? "资" : "产";
  return s;
}

// freexl completes a split text from the one CONTINUE record after it. A
// text that needs two (over 8,223 bytes, starting late in a record) is
// refused with its own message, the same every time; a text split once
// reads back whole, up to 8,223 bytes wherever it starts.
TEST_F(XlsTest, TextsLongerThanOneContinueRecordAreRefusedEveryTime) {
  // 4,053 Chinese characters leave 96 bytes of the SST record for the text
  // after them.
  const std::string filler = chinese(4053);
  struct Case {
    const char* what;
    bool after_filler;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"8,222 bytes, started late", true, chinese(4111), true},
      {"9,000 bytes at the start of the table", false, chinese(4500), true},
      {"9,000 bytes, started late", true, chinese(4500), false},
      {"9,000 Latin letters, started late", true, std::string(9000, 'x'), false},
      {"18,000 bytes at the start of the table", false, chinese(9000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetTable t;
    t.headers = {"名称"};
    if (c.after_filler) t.rows.push_back({filler});
    t.rows.push_back({c.text});
    ASSERT_TRUE(write_xls(path("long.xls"), "s", t, nullptr));
    for (int round = 0; round < 3; ++round) {
      std::string error;
      const auto back = read_xls(path("long.xls"), &error);
      if (c.readable) {
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(difference(t, *back), "");
      } else {
        EXPECT_FALSE(back.has_value());
        EXPECT_EQ(error, "无法读取Excel文件：单元格中的文字过长");
      }
    }
  }
}

// The shared-string table walked as freexl walks it, on records made by
// hand: what would make freexl read past a record is found.
TEST(XlsSharedStrings, EveryStepThatWouldReadPastARecordIsFound) {
  auto record = [](uint16_t type, const std::string& data) {
    std::string r;
    for (const uint16_t v : {type, static_cast<uint16_t>(data.size())}) {
      r.push_back(static_cast<char>(v & 0xFF));
      r.push_back(static_cast<char>(v >> 8));
    }
    return r + data;
  };
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto counts = [&](uint16_t strings) { return u16(strings) + u16(0) + u16(strings) + u16(0); };
  auto sst = [&](uint16_t strings, const std::string& data) { return record(0x00FC, counts(strings) + data); };
  auto cont = [&](const std::string& data) { return record(0x003C, data); };
  // A string header: characters, options.
  auto head = [&](uint16_t characters, uint8_t options) { return u16(characters) + std::string(1, options); };
  const std::string utf16_10(20, 'a'), utf16_20(40, 'a');

  struct Case {
    const char* what;
    std::string stream;
    SharedStrings verdict;
  };
  const Case cases[] = {
      {"whole strings", sst(2, head(3, 0) + "abc" + head(2, 1) + std::string("a\0b\0", 4)), SharedStrings::Readable},
      {"UTF-16 split once", sst(1, head(20, 1) + utf16_10) + cont("\x01" + utf16_10), SharedStrings::Readable},
      {"split once, the rest Latin", sst(1, head(20, 1) + utf16_10) + cont(std::string(1, '\0') + std::string(10, 'b')),
       SharedStrings::Readable},
      {"formatting runs spilling over", sst(2, head(2, 0x08) + u16(1) + "ab" + "12") + cont("34" + head(1, 0) + "c"),
       SharedStrings::Readable},
      {"UTF-16 rest past its CONTINUE", sst(1, head(30, 1) + utf16_10) + cont("\x01" + utf16_10) + cont("\x01" + utf16_10),
       SharedStrings::TextTooLong},
      {"Latin rest past its CONTINUE", sst(1, head(30, 0) + std::string(10, 'a')) + cont(std::string(11, '\0')),
       SharedStrings::TextTooLong},
      {"a length far beyond the file", sst(1, head(60000, 1) + utf16_20) + cont("\x01" + utf16_20),
       SharedStrings::TextTooLong},
      {"a header cut by its record", sst(2, head(1, 0) + "a" + u16(5)) + cont(std::string(1, '\0') + "abcde"),
       SharedStrings::Damaged},
      {"counts cut by the record", record(0x00FC, u16(1) + u16(0)), SharedStrings::Damaged},
      {"an empty CONTINUE for a split string", sst(1, head(20, 1) + utf16_10) + cont(""), SharedStrings::Damaged},
      {"a CONTINUE after another record", sst(1, head(1, 0) + "a") + record(0x00FF, "xx") + cont("\x01\xFF\xFF"),
       SharedStrings::Readable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_shared_strings(WorkbookStream{c.stream, false}), c.verdict);
  }
}

}  // namespace
}  // namespace host
