// Text, number and date built-ins: GBK byte positions that never split a
// character, display formats, the date test and the date parts.
#include <gtest/gtest.h>

#include "runtime/builtins/builtins.h"

namespace {

using rt::Decimal;
using rt::Value;

// Builds a decimal Value from text; the parse result is dereferenced without a check, so each text
// given here is a number.
Value Dv(const char* text) { return Value(*Decimal::parse(text)); }

TEST(TextBuiltins, LenCountsGbkBytes) {
  // Four Chinese characters at two GBK bytes each and three ASCII bytes: 8 + 3 = 11.
  EXPECT_EQ(rt::Len("资产编号:A1"), 11);
  EXPECT_EQ(rt::Len(""), 0);
  EXPECT_EQ(rt::Len(std::string(50, 'x')), 50);
}

TEST(TextBuiltins, LeftRightMidTakeWholeCharacters) {
  struct Case {
    const char* fn;
    const char* text;
    long a, b;
    const char* expected;
  };
  // Counts are GBK bytes, and a character that would only partly fit is left out: Right("资产A", 2)
  // would take 产's second byte and A, so only A is given.
  const Case cases[] = {
      {"Right", "D:\\docs\\合同.pdf", 3, 0, "pdf"},
      {"Right", "资产A", 1, 0, "A"},
      {"Right", "资产A", 2, 0, "A"},  // the last two bytes would split 产
      {"Right", "资产A", 3, 0, "产A"},
      {"Right", "资产", 3, 0, "产"},
      {"Right", "资产", 0, 0, ""},
      {"Right", "资产", -1, 0, ""},
      {"Right", "资产", 100, 0, "资产"},
      {"Left", "资产A", 1, 0, ""},
      {"Left", "资产A", 3, 0, "资"},
      {"Left", "A资产", 2, 0, "A"},
      {"Left", "A资产", 5, 0, "A资产"},
      {"Left", "A资产", -3, 0, ""},
      // A=1, 资=2..3, 产=4..5, B=6
      {"Mid", "A资产B", 2, 2, "资"},
      {"Mid", "A资产B", 2, 3, "资"},
      {"Mid", "A资产B", 3, 2, ""},   // starts on 资's second byte, 产 does not fit
      {"Mid", "A资产B", 3, 3, "产"},
      {"Mid", "A资产B", 4, -1, "产B"},
      {"Mid", "A资产B", 1, -1, "A资产B"},
      {"Mid", "A资产B", 6, 10, "B"},
      {"Mid", "A资产B", 7, -1, ""},
      {"Mid", "A资产B", 0, -1, ""},
      {"Mid", "A资产B", 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fn) + "(" + c.text + ", " + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
    const std::string fn = c.fn;
    const std::string got = fn == "Right"  ? rt::Right(c.text, c.a)
                            : fn == "Left" ? rt::Left(c.text, c.a)
                                           : rt::Mid(c.text, c.a, c.b);
    EXPECT_EQ(got, c.expected);
  }
  EXPECT_EQ(rt::Mid("A资产B", 2), "资产B");  // without a length: the rest
}

TEST(TextBuiltins, PosAnswersGbkPositions) {
  // Pos answers the 1-based byte position of the first match, 0 for none: in A资产B, A is 1, 资 2 and
  // 3, 产 4 and 5, B 6.
  EXPECT_EQ(rt::Pos("A资产B", "B"), 6);
  EXPECT_EQ(rt::Pos("A资产B", "产"), 4);
  EXPECT_EQ(rt::Pos("abcabc", "c", 4), 6);
  // In 资abc资abc the first abc starts at byte 3 and the second at 8, so a start of 4 skips the
  // first.
  EXPECT_EQ(rt::Pos("资abc资abc", "abc", 3), 3);
  EXPECT_EQ(rt::Pos("资abc资abc", "abc", 4), 8);
  EXPECT_EQ(rt::Pos("资abc资abc", "资", 2), 6);  // a start inside 资 looks from the next character
  EXPECT_EQ(rt::Pos("A资产B", "B", 7), 0);
  EXPECT_EQ(rt::Pos("abc", "x"), 0);
  // An empty text to find answers 0, as a start past the end does.
  EXPECT_EQ(rt::Pos("abc", ""), 0);
}

TEST(TextBuiltins, TrimAndCase) {
  EXPECT_EQ(rt::Trim("  a b  "), "a b");
  EXPECT_EQ(rt::Trim("\ta "), "\ta");  // spaces only
  EXPECT_EQ(rt::Trim("    "), "");
  EXPECT_EQ(rt::LeftTrim("  a  "), "a  ");
  EXPECT_EQ(rt::RightTrim("  a  "), "  a");
  EXPECT_EQ(rt::Trim("　资产　"), "　资产　");  // the full-width space is no blank here
  // Upper and Lower change ASCII letters only; 资 and Ä pass through.
  EXPECT_EQ(rt::Upper("aB资z.jpg"), "AB资Z.JPG");
  EXPECT_EQ(rt::Lower("JPG资Ä"), "jpg资Ä");
}

TEST(TextBuiltins, NumberFormats) {
  struct Case {
    Value v;
    const char* format;
    const char* expected;
  };
  // Rounding is half away from zero, as 2.005 and -2.005 show, and a result of zero has no sign;
  // "#" leaves out a zero integer part unless nothing else is printed, a part after ";" formats
  // negatives without their sign, other characters are copied, an empty format gives the decimal's
  // own text with its scale, and a text or null comes back as the text or empty.
  const Case cases[] = {
      {Dv("1234567.891"), "#,##0.00", "1,234,567.89"},
      {Dv("-1234.5"), "#,##0.00", "-1,234.50"},
      {Dv("0.5"), "0.00", "0.50"},
      {Dv("2.005"), "0.00", "2.01"},
      {Dv("-2.005"), "0.00", "-2.01"},
      {Dv("-0.004"), "0.00", "0.00"},  // rounds to zero: no minus sign
      {Dv("999.995"), "#,##0.00", "1,000.00"},
      {Dv("1.5"), "0.####", "1.5"},
      {Dv("2"), "0.####", "2"},
      {Dv("0.5"), "#.00", ".50"},
      {Dv("0"), "#", "0"},
      {Value(3), "0.00", "3.00"},
      {Value(1234), "#,##0", "1,234"},
      {Value(123), "#,##0", "123"},
      {Value(7), "000", "007"},
      {Dv("-5"), "#,##0.00;(#,##0.00)", "(5.00)"},
      {Dv("5"), "#,##0.00;(#,##0.00)", "5.00"},
      {Dv("12.5"), "¥#,##0.00元", "¥12.50元"},
      {Dv("1.50"), "", "1.50"},
      {Value("abc"), "0.00", "abc"},
      {Value(), "0.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(rt::String(c.v, c.format), c.expected);
  }
  EXPECT_EQ(rt::String(Dv("1.50")), "1.50");
  EXPECT_EQ(rt::String(Value(-3)), "-3");
  EXPECT_EQ(rt::String(Value()), "");
}

TEST(NumberBuiltins, RoundAndConversions) {
  // Round is half away from zero, so 2469.125 gives 2469.13 and -2.5 gives -3; negative digits
  // round left of the point, 1250 to 1300; Truncate drops digits toward zero.
  EXPECT_EQ(rt::Round(*Decimal::parse("2469.125"), 2).to_string(), "2469.13");
  EXPECT_EQ(rt::Round(*Decimal::parse("-2.5"), 0).to_string(), "-3");
  EXPECT_EQ(rt::Round(1250, -2).to_string(), "1300");
  EXPECT_TRUE(rt::Round(Value(), 2).is_null());
  // An integer comes back as the integer it was, and a null as null.
  EXPECT_TRUE(rt::Round(Value(5), 2).same_as(Value(5)));
  EXPECT_TRUE(rt::Round(Dv("2.345"), 2).same_as(Dv("2.35")));
  EXPECT_EQ(rt::Truncate(*Decimal::parse("-2.78"), 1).to_string(), "-2.7");

  struct Case {
    const char* text;
    bool is_number;
    const char* dec;
    int64_t as_long;
    int as_integer;
  };
  // Spaces around a number and a leading point are accepted; exponents and trailing letters are
  // not, and Dec, Long and Integer then give 0. Long and Integer drop the fraction toward zero,
  // and Integer gives 0 for a value beyond an int.
  const Case cases[] = {
      {"12", true, "12", 12, 12},
      {" -3.50 ", true, "-3.50", -3, -3},
      {".5", true, "0.5", 0, 0},
      {"12.7", true, "12.7", 12, 12},
      {"99999999999", true, "99999999999", 99999999999, 0},  // beyond an int
      {"1e3", false, "0", 0, 0},
      {"", false, "0", 0, 0},
      {"abc", false, "0", 0, 0},
      {"12abc", false, "0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rt::IsNumber(c.text), c.is_number);
    EXPECT_EQ(rt::Dec(c.text).to_string(), c.dec);
    EXPECT_EQ(rt::Long(c.text), c.as_long);
    EXPECT_EQ(rt::Integer(c.text), c.as_integer);
  }
}

TEST(DateBuiltins, IsDateAcceptsRealCalendarDays) {
  struct Case {
    const char* text;
    bool valid;
  };
  // A four-digit year, month and day joined by one separator, "-" or "/", month and day of one or
  // two digits, and a day that exists: 1900 was no leap year, 2000 and 2024 were. Spaces around
  // the date are accepted; 0999 is refused.
  const Case cases[] = {
      {"2024-02-29", true},  {"2023-02-29", false}, {"1900-02-29", false}, {"2000-02-29", true},
      {"2024/01/05", true},  {"2024/1/5", true},    {"2024-4-30", true},   {"2024-04-31", false},
      {"2024-13-01", false}, {"2024-00-10", false}, {"2024-01-32", false}, {"2024-01-00", false},
      {"", false},           {"2024-01/05", false}, {"24-01-05", false},   {"2024-01-05x", false},
      {" 2024-01-05 ", true}, {"2024-001-05", false}, {"0999-01-01", false}, {"20240105", false},
      {"2024.01.05", false}, {"abcd-ef-gh", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::IsDate(c.text), c.valid) << '"' << c.text << '"';
  }
}

TEST(DateBuiltins, DateAndItsParts) {
  const rt::Date d("2024-03-15");
  EXPECT_EQ(d, rt::Date(2024, 3, 15));
  EXPECT_TRUE(rt::Year(d).same_as(Value(2024)));
  EXPECT_TRUE(rt::Month(d).same_as(Value(3)));
  EXPECT_TRUE(rt::Day(d).same_as(Value(15)));
  EXPECT_EQ(rt::Date("2024/1/5"), rt::Date(2024, 1, 5));
  // The runtime's answer for a text that is no date.
  EXPECT_EQ(rt::Date("not a date"), rt::Date(1900, 1, 1));
  EXPECT_EQ(rt::Date(std::string("")), rt::Date(1900, 1, 1));
  EXPECT_EQ(rt::Date(Value("2023-12-01")), rt::Date(2023, 12, 1));
  // A null text gives the null date, whose parts are null and take null into sums.
  const rt::Date null_date{Value()};
  EXPECT_TRUE(null_date.is_null());
  EXPECT_TRUE(rt::Year(null_date).is_null());
  EXPECT_TRUE((Value(12) * rt::Year(null_date) + rt::Month(null_date)).is_null());

  // With no format a date prints as yyyy-mm-dd; "m" and "d" drop the leading zero, "yy" keeps the
  // last two digits of the year, and a default Date prints as empty.
  EXPECT_EQ(rt::String(rt::Date(2024, 3, 5)), "2024-03-05");
  EXPECT_EQ(rt::String(rt::Date(2024, 3, 5), "yyyy/m/d"), "2024/3/5");
  EXPECT_EQ(rt::String(rt::Date(2024, 3, 5), "dd.mm.yy"), "05.03.24");
  EXPECT_EQ(rt::String(rt::Date()), "");
}

TEST(PathBuiltins, NativePathTurnsBackslashes) {
  // Every backslash becomes a slash, wherever it stands in the path.
  EXPECT_EQ(rt::native_path("ico\\add.ico"), "ico/add.ico");
  EXPECT_EQ(rt::native_path("/opt/fa/photo\\资产\\1.jpg"), "/opt/fa/photo/资产/1.jpg");
  EXPECT_EQ(rt::native_path("plain"), "plain");
}

// The folder the user named keeps its "\" as part of its name; the module's
// names after it, and paths elsewhere, are turned as always.
TEST(PathBuiltins, NativePathKeepsTheNamedFolderAsNamed) {
  // Only the named folder itself is kept: "/data/a\bc" goes on past it with "c", so its
  // backslashes are turned. Clearing the name at the end puts later tests back on the plain rule.
  rt::set_named_folder("/data/a\\b/");
  EXPECT_EQ(rt::native_path("/data/a\\b/photo\\1.jpg"), "/data/a\\b/photo/1.jpg");
  EXPECT_EQ(rt::native_path("/data/a\\b"), "/data/a\\b");
  EXPECT_EQ(rt::native_path("/data/a\\bc\\x"), "/data/a/bc/x");
  EXPECT_EQ(rt::native_path("ico\\add.ico"), "ico/add.ico");
  rt::set_named_folder("");
  EXPECT_EQ(rt::native_path("/data/a\\b/x"), "/data/a/b/x");
}

}  // namespace
