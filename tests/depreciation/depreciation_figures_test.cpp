// The depreciation figures of one asset: a table of cases for each method,
// inside and past the useful life, lives of 0, empty and far beyond 16 bits,
// the month boundaries, empty inputs and amounts on an exact half.
#include "depreciation/depreciation_figures.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/values/decimal.h"

namespace {

using depreciation::AssetTerms;
using depreciation::compute_figures;
using depreciation::Figures;
using depreciation::Method;
using depreciation::YearMonth;

// Each case names its method through these two short aliases, so the table's rows stay on one line
// each.
constexpr Method SL = Method::StraightLine;
constexpr Method SYD = Method::SumOfYearsDigits;
// Sentinel text in the table meaning "this figure must be null". `same` and `shown` both test
// against it, so no real expected number may be spelled this way.
constexpr const char* kNull = "null";

// Builds an exact decimal value from literal text. Every literal in this file parses, so `value()`
// is taken without checking.
rt::Value dec(const char* text) { return rt::Value(rt::Decimal::parse(text).value()); }

// Prints a figure for failure messages, with a null shown as the sentinel rather than as empty
// text.
std::string shown(const rt::Value& v) { return v.is_null() ? kNull : v.to_text(); }

// A figure equals the expected number by value (1.5 == 1.50), or is null.
testing::AssertionResult same(const rt::Value& got, const char* want) {
  // The sentinel is checked first, so a null figure never reaches the numeric comparison.
  if (std::string(want) == kNull) {
    if (got.is_null()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << shown(got) << ", want null";
  }
  // Compares as decimals rather than as text, so a result of 1.5 matches an expected "1.50". A
  // value that is not a number fails even when its text would match.
  if (got.is_number() && got.to_decimal() == rt::Decimal::parse(want).value()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << shown(got) << ", want " << want;
}

// One row of expectations. The five text fields follow the order of the `Figures` members checked
// in the loop below.
struct Case {
  const char* name;
  Method method;
  AssetTerms asset;
  YearMonth today;
  // usemounth, useyear, mounthold, mounthworth, allold
  const char *months, *years, *monthly, *net, *accumulated;
};

// Cost 24,000.00, residual 960.00, 8 years, monthly rate 0.01, started in
// November of year 2020.
AssetTerms straight(const char* usedate = "2020-11-20", rt::Value maxyear = 8, rt::Value total = dec("24000.00"),
                    rt::Value monthrate = dec("0.01")) {
  // Every straight-line asset has the residual value 960.00 and varies only the start date, life,
  // cost and monthly rate.
  return {rt::Value(usedate), std::move(maxyear), std::move(total), dec("960.00"), std::move(monthrate)};
}

// Cost 15,600.00, residual 600.00 (base 15,000.00), 5 years.
AssetTerms digits(const char* usedate = "2022-09-10", rt::Value maxyear = 5, rt::Value oldtotal = dec("600.00")) {
  // The monthly rate is passed in but does not appear to drive these figures. The digits
  // half-rounding case gives an empty rate and still expects numbers.
  return {rt::Value(usedate), std::move(maxyear), dec("15600.00"), std::move(oldtotal), dec("0.0163333333333333")};
}

// Worked straight-line example: from November 2020 to April 2023 is (2023 − 2020) × 12 + (4 − 11)
// = 29 months. The monthly charge is 24000.00 × 0.01 = 240.00, the accumulated amount is 240 × 29
// = 6960.00, and the net value is 24000 − 6960 = 17040.00.
TEST(DepreciationFigures, TableOfCases) {
  // Past the life (101 months against 8 × 12 = 96), the charge is 0, the net value is the residual
  // and the accumulated amount is cost minus residual. In "unrounded month times months", the
  // monthly charge 100 × 0.00125 = 0.125 shows as 0.13, yet the accumulated amount is 0.125 × 12 =
  // 1.50, not 0.13 × 12. Under the digits method with a life of 5, the base is 15000 and the digit
  // sum is 15. The first year gives 5000 / 12 = 416.67 a month, accumulated as 416.67 × 7 =
  // 2916.69. The fourth year charges 2/15 of the base (166.67 a month) and accumulates 5000 + 4000
  // + 3000 = 12000.
  const Case cases[] = {
      // Straight line.
      {"straight: worked example", SL, straight(), {2023, 4}, "29", "3", "240.00", "17040.00", "6960.00"},
      {"straight: past life", SL, straight(), {2029, 4}, "101", "9", "0", "960.00", "23040.00"},
      {"straight: exactly 12 x life is still within it", SL,
       {rt::Value("2021-04-30"), 2, dec("1200.00"), dec("0"), dec("0.0416666666666667")},
       {2023, 4}, "24", "2", "50.00", "0.00", "1200.00"},
      {"straight: one month past 12 x life", SL,
       {rt::Value("2021-04-30"), 2, dec("1200.00"), dec("0"), dec("0.0416666666666667")},
       {2023, 5}, "25", "2", "0", "0", "1200.00"},
      {"straight: life 0, earlier month", SL, straight("2023-03-01", 0), {2023, 4}, "1", "0", "0", "960.00", "23040.00"},
      // No month beyond twelve times a life of 0: calculated, and nothing divided.
      {"straight: life 0, same month", SL, straight("2023-04-01", 0), {2023, 4}, "0", "0", "240.00", "24000.00",
       "0.00"},
      {"straight: negative life", SL, straight("2023-04-01", -3), {2023, 4}, "0", "0", "0", "960.00", "23040.00"},
      // An empty life is never exceeded, however long the asset is in use.
      {"straight: empty life", SL, straight("2023-01-01", rt::Value()), {2023, 4}, "3", "0", "240.00", "23280.00",
       "720.00"},
      {"straight: empty life, long in use", SL, straight("2000-01-01", rt::Value()), {2023, 4}, "279", "23",
       "240.00", "-42960.00", "66960.00"},
      {"straight: start in a later month", SL, straight("2023-06-01"), {2023, 4}, "-2", "0", "240.00", "24480.00",
       "-480.00"},
      {"straight: same month, any day", SL, straight("2023-04-30"), {2023, 4}, "0", "0", "240.00", "24000.00", "0.00"},
      {"straight: December to January of the year after next", SL, straight("2021-12-31"), {2023, 1}, "13", "2",
       "240.00", "20880.00", "3120.00"},
      {"straight: eleven months", SL, straight("2022-05-01"), {2023, 4}, "11", "0", "240.00", "21360.00", "2640.00"},
      {"straight: empty start date", SL, straight(""), {2023, 4}, kNull, kNull, "240.00", kNull, kNull},
      {"straight: null start date", SL, {rt::Value(), 8, dec("24000.00"), dec("960.00"), dec("0.01")}, {2023, 4},
       kNull, kNull, "240.00", kNull, kNull},
      {"straight: start date that is no day", SL, straight("2023-02-30"), {2023, 4}, kNull, kNull, "240.00", kNull,
       kNull},
      {"straight: empty cost", SL, straight("2020-11-20", 8, rt::Value()), {2023, 4}, "29", "3", kNull, kNull, kNull},
      {"straight: empty rate", SL, straight("2020-11-20", 8, dec("24000.00"), rt::Value()), {2023, 4}, "29", "3",
       kNull, kNull, kNull},
      {"straight: empty cost past life", SL, straight("2020-11-20", 1, rt::Value()), {2023, 4}, "29", "3", "0",
       "960.00", kNull},
      {"straight: a monthly half rounds up", SL, {rt::Value("2023-03-01"), 10, dec("1.00"), dec("0"), dec("0.005")},
       {2023, 4}, "1", "0", "0.01", "0.99", "0.01"},
      {"straight: unrounded month times months", SL,
       {rt::Value("2022-04-01"), 10, dec("100.00"), dec("0"), dec("0.00125")}, {2023, 4}, "12", "1", "0.13",
       "98.50", "1.50"},

      // Sum of the years' digits.
      {"digits: first year, worked example", SYD, digits(), {2023, 4}, "7", "0", "416.67", "12683.31", "2916.69"},
      {"digits: fourth year, worked example", SYD, digits(), {2025, 4}, "31", "3", "166.67", "3600.00", "12000.00"},
      {"digits: exactly 12 months is the first year", SYD, digits("2022-04-01"), {2023, 4}, "12", "1", "416.67",
       "10599.96", "5000.04"},
      {"digits: 13 months from December count as the third year", SYD, digits("2021-12-01"), {2023, 1}, "13", "2",
       "250.00", "6600.00", "9000.00"},
      {"digits: last year of the life", SYD, digits("2018-09-01"), {2022, 10}, "49", "4", "83.33", "1600.00",
       "14000.00"},
      {"digits: life used up", SYD, digits("2018-01-01"), {2023, 4}, "63", "5", "0", "600.00", "15000.00"},
      {"digits: long past life", SYD, digits("2018-01-01"), {2030, 4}, "147", "12", "0", "600.00", "15000.00"},
      {"digits: life 0", SYD, digits("2022-09-10", 0), {2023, 4}, "7", "0", "0", "600.00", "15000.00"},
      {"digits: negative life", SYD, digits("2022-09-10", -1), {2023, 4}, "7", "0", "0", "600.00", "15000.00"},
      {"digits: empty life", SYD, digits("2022-09-10", rt::Value()), {2023, 4}, "7", "0", "0", "600.00", "15000.00"},
      {"digits: start in a later month", SYD, digits("2023-06-01"), {2023, 4}, "-2", "0", "416.67", "16433.34",
       "-833.34"},
      {"digits: same month", SYD, digits("2023-04-30"), {2023, 4}, "0", "0", "416.67", "15600.00", "0.00"},
      {"digits: empty start date", SYD, digits(""), {2023, 4}, kNull, kNull, kNull, kNull, kNull},
      {"digits: empty residual value", SYD, digits("2022-09-10", 5, rt::Value()), {2023, 4}, "7", "0", kNull, kNull,
       kNull},
      {"digits: empty residual value past life", SYD, digits("2018-01-01", 5, rt::Value()), {2023, 4}, "63", "5",
       "0", kNull, kNull},
      {"digits: a monthly half rounds up", SYD, {rt::Value("2023-03-01"), 1, dec("0.06"), dec("0"), rt::Value()},
       {2023, 4}, "1", "0", "0.01", "0.05", "0.01"},
      {"digits: life 300, first year", SYD, digits("2022-09-10", 300), {2023, 4}, "7", "0", "8.31", "15541.83",
       "58.17"},
      {"digits: life 300, fourth year", SYD, digits("2022-04-10", 300), {2025, 4}, "36", "3", "8.22",
       "15301.9933554817275747508305648", "298.0066445182724252491694352"},
      {"digits: life 40000", SYD, digits("2022-04-10", 40000), {2025, 4}, "36", "3", "0.06",
       "15597.750112497187570310742231444", "2.249887502812429689257768556"},
      {"digits: life beyond a 64-bit digit sum", SYD, digits("2022-04-10", 10000000000LL), {2025, 4}, "36", "3",
       "0.00", "15599.9999910000000017999999998200", "0.0000089999999982000000001800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use two money places. The MoneyPlaces test varies this argument.
    const Figures f = compute_figures(c.method, c.asset, c.today, 2);
    // Each figure is checked separately, so one failing row reports every wrong field rather than
    // stopping at the first.
    EXPECT_TRUE(same(f.usemounth, c.months)) << "months in use";
    EXPECT_TRUE(same(f.useyear, c.years)) << "years in use";
    EXPECT_TRUE(same(f.mounthold, c.monthly)) << "this month's depreciation";
    EXPECT_TRUE(same(f.mounthworth, c.net)) << "net value";
    EXPECT_TRUE(same(f.allold, c.accumulated)) << "accumulated depreciation";
  }
}

// Money is rounded to the places the host sets; the accumulated amount of a
// later year under the digits method is not rounded at all.
TEST(DepreciationFigures, MoneyPlaces) {
  // With zero places, the monthly charge 100 × 0.00833 = 0.833 rounds to 1, and one month in use
  // gives an accumulated amount of 1.
  const Figures none = compute_figures(SL, straight("2023-03-01", 10, dec("100.00"), dec("0.00833")), {2023, 4}, 0);
  EXPECT_TRUE(same(none.mounthold, "1"));
  EXPECT_TRUE(same(none.allold, "1"));
  // With four places, the first-year digits charge is 416.6667, accumulated over seven months as
  // 416.6667 × 7 = 2916.6669.
  const Figures four = compute_figures(SYD, digits("2022-09-10"), {2023, 4}, 4);
  EXPECT_TRUE(same(four.mounthold, "416.6667"));
  EXPECT_TRUE(same(four.allold, "2916.6669"));
}

// The method is chosen by exact text only. Surrounding blanks, an unknown method name, null, empty
// text or a number all give no method.
TEST(DepreciationFigures, MethodByItsExactText) {
  EXPECT_EQ(depreciation::method_of(rt::Value("平均年限法")), Method::StraightLine);
  EXPECT_EQ(depreciation::method_of(rt::Value("年数总和法")), Method::SumOfYearsDigits);
  for (const rt::Value& other : {rt::Value(), rt::Value(""), rt::Value("平均年限法 "), rt::Value(" 年数总和法"),
                                 rt::Value("双倍余额递减法"), rt::Value(1)})
    EXPECT_FALSE(depreciation::method_of(other).has_value()) << shown(other);
}

// A start date must be a real calendar day. Month 13 and 29 February 2023, a non-leap year, are
// rejected along with blank, empty and non-date text.
TEST(DepreciationFigures, MonthOfADateText) {
  const auto april = depreciation::month_of(rt::Value("2023-04-05"));
  ASSERT_TRUE(april.has_value());
  EXPECT_EQ(april->year, 2023);
  EXPECT_EQ(april->month, 4);
  for (const rt::Value& none : {rt::Value(), rt::Value(""), rt::Value("   "), rt::Value("2023-13-01"),
                                rt::Value("2023-02-29"), rt::Value("yesterday")})
    EXPECT_FALSE(depreciation::month_of(none).has_value()) << shown(none);
}

}  // namespace
