// Exact decimals: parsing, text round trips, arithmetic at the edges of the
// 28-place / 28-digit precision, rounding half away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "runtime/values/decimal.h"

namespace {

using rt::Decimal;

Decimal D(const char* text) {
  const auto d = Decimal::parse(text);
  if (!d) ADD_FAILURE() << "not a decimal: " << text;
  return d.value_or(Decimal());
}

TEST(Decimal, ParseAndTextRoundTrip) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a decimal
  };
  const Case cases[] = {
      {"12", "12"},
      {"-0.50", "-0.50"},
      {"+3.", "3"},
      {".25", "0.25"},
      {"  7.10 ", "7.10"},
      {"0", "0"},
      {"-0", "0"},
      {"0.0114880952380952", "0.0114880952380952"},
      {"123456.123456", "123456.123456"},
      {"0.1234567890123456", "0.1234567890123456"},
      {"99999999999999.9999999999999999", "99999999999999.9999999999999999"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      // More than 28 places: rounded to 28, half away from zero.
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"-0.00000000000000000000000000015", "-0.0000000000000000000000000002"},
      {"999999999999999999999999999999999999", "999999999999999999999999999999999999"},
      {"1000000000000000000000000000000000000", nullptr},  // 37 integer digits
      {"", nullptr},
      {"   ", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"+.", nullptr},
      {"1e5", nullptr},
      {"1,000", nullptr},
      {"1.2.3", nullptr},
      {"--1", nullptr},
      {"1 2", nullptr},
      {"\t1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = Decimal::parse(c.text);
    if (!c.expected) {
      EXPECT_FALSE(d.has_value()) << d->to_string();
      continue;
    }
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->to_string(), c.expected);
    EXPECT_EQ(Decimal::parse(d->to_string())->to_string(), d->to_string());
  }
}

// parse() reads short texts in 64 bits and long ones through parse_wide():
// both must give the same mantissa and scale (not just the same value) and
// refuse the same texts.
void expect_same_reading(const std::string& text) {
  SCOPED_TRACE("\"" + text + "\"");
  const auto fast = Decimal::parse(text);
  const auto wide = Decimal::parse_wide(text);
  ASSERT_EQ(fast.has_value(), wide.has_value());
  if (!fast) return;
  EXPECT_TRUE(fast->mantissa() == wide->mantissa());
  EXPECT_EQ(fast->scale(), wide->scale());
}

TEST(Decimal, ShortAndWideReadingsAgree) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a decimal
  };
  const Case cases[] = {
      // 18 significant digits, the most the 64-bit reading takes, and 19.
      {"999999999999999999", "999999999999999999"},
      {"-999999999999999999", "-999999999999999999"},
      {"1000000000000000000", "1000000000000000000"},
      {"9999999999999999999", "9999999999999999999"},
      {"18446744073709551616", "18446744073709551616"},  // 2^64
      {"123456789012.345678", "123456789012.345678"},
      {"123456789012.3456789", "123456789012.3456789"},
      {"-0.999999999999999999", "-0.999999999999999999"},
      // Leading zeros are not significant; trailing ones keep the scale.
      {"0000000000000000000000000012.50", "12.50"},
      {"-000.000", "0.000"},
      {"1.000000000000000000", "1.000000000000000000"},
      {"+.5", "0.5"},
      {"5.", "5"},
      // 28 places kept, more rounded half away from zero.
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000014", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
      {"-0.00000000000000000000000000005", "-0.0000000000000000000000000001"},
      {"0.00000000000000000000000000004", "0.0000000000000000000000000000"},
      {"0.99999999999999999999999999995", "1.0000000000000000000000000000"},
      // The mantissa's 36 digits, and one more.
      {"999999999999999999999999999999999999", "999999999999999999999999999999999999"},
      {"99999999.9999999999999999999999999999", "99999999.9999999999999999999999999999"},
      {"999999999.9999999999999999999999999999", "1000000000.00000000000000000000000000"},
      {"1000000000000000000000000000000000000", nullptr},
      {"  -12.5  ", "-12.5"},
      {"12.5.", nullptr},
      {"1234567890123456789x", nullptr},
      {"-", nullptr},
      {"+", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    expect_same_reading(c.text);
    const auto d = Decimal::parse(c.text);
    ASSERT_EQ(d.has_value(), c.expected != nullptr);
    if (d) {
      EXPECT_EQ(d->to_string(), c.expected);
    }
  }

  // Random texts around the edges: signs, spaces, leading zeros, 0 to 22
  // whole digits, 0 to 32 places, now and then a stray character.
  std::mt19937 random(12345);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int i = 0; i < 20000; ++i) {
    std::string text(static_cast<size_t>(below(3) == 0 ? below(3) : 0), ' ');
    text += "  +-"[below(4)];
    if (text.back() == ' ') text.pop_back();
    text.append(static_cast<size_t>(below(4) == 0 ? below(12) : 0), '0');
    for (int d = below(23); d > 0; --d) text += static_cast<char>('0' + below(10));
    if (below(3) != 0) {
      text += '.';
      for (int d = below(33); d > 0; --d) text += static_cast<char>('0' + (below(5) == 0 ? 9 : below(10)));
    }
    if (below(50) == 0) text.insert(static_cast<size_t>(below(static_cast<int>(text.size()) + 1)), 1, "x.e -"[below(5)]);
    if (below(3) == 0) text.append(static_cast<size_t>(below(3)), ' ');
    expect_same_reading(text);
  }
}

TEST(Decimal, Arithmetic) {
  struct Case {
    const char* a;
    char op;
    const char* b;
    const char* expected;  // exact text, scale included
  };
  const Case cases[] = {
      {"0.1", '+', "0.2", "0.3"},
      {"1.5", '-', "2.25", "-0.75"},
      {"-1.5", '+', "1.50", "0.00"},
      {"999999999999999999999999999999999999", '-', "1", "999999999999999999999999999999999998"},
      {"37.04", '*', "0.05", "1.8520"},
      {"-3", '*', "0.5", "-1.5"},
      {"0", '*', "-2.5", "0.0"},
      // Products beyond 28 places keep 28, rounded.
      {"0.3333333333333333333333333333", '*', "0.3333333333333333333333333333", "0.1111111111111111111111111111"},
      {"0.0000000000000000000000000005", '*', "0.5", "0.0000000000000000000000000003"},
      // Products beyond 36 digits drop places, rounded.
      {"99999999999999999999.99999999", '*', "99999999999999.9999999", "9999999999999999999989999999000000.00"},
      // Quotients: at most 28 significant digits and 28 places.
      {"1", '/', "3", "0.3333333333333333333333333333"},
      {"2", '/', "3", "0.6666666666666666666666666667"},
      {"-1", '/', "3", "-0.3333333333333333333333333333"},
      {"-2", '/', "-3", "0.6666666666666666666666666667"},
      {"100", '/', "12", "8.333333333333333333333333333"},
      {"10", '/', "7", "1.428571428571428571428571429"},
      {"0.05", '/', "7", "0.0071428571428571428571428571"},
      {"0.95", '/', "5", "0.19"},
      {"0.19", '/', "12", "0.0158333333333333333333333333"},
      // Exact quotients keep only the places they need.
      {"1", '/', "4", "0.25"},
      {"100", '/', "0.5", "200"},
      {"1.00", '/', "2", "0.50"},
      {"0", '/', "7", "0"},
      {"123456789012345678901234567890", '/', "0.5", "246913578024691357802469135780"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    const Decimal a = D(c.a), b = D(c.b);
    Decimal r;
    switch (c.op) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      default: r = a / b; break;
    }
    EXPECT_EQ(r.to_string(), c.expected);
  }
}

TEST(Decimal, RatesOfTheAssetCard) {
  // Yearly rate (1 - residual rate) / life, monthly rate / 12; stored with 16 places.
  const Decimal monthly = (Decimal(1) - D("0.05")) / Decimal(5) / Decimal(12);
  EXPECT_EQ(monthly.to_string(), "0.0158333333333333333333333333");
  EXPECT_EQ(monthly.round(16).to_string(), "0.0158333333333333");
  const Decimal rate = (Decimal(1) - D("0.035")) / Decimal(7) / Decimal(12);
  EXPECT_EQ(rate.round(16).to_string(), "0.0114880952380952");
  // Money: Round(qty × price, 2), then residual from the rounded cost.
  const Decimal total = (Decimal(3) * D("12.3456")).round(2);
  EXPECT_EQ(total.to_string(), "37.04");
  EXPECT_EQ((total * D("0.05")).round(2).to_string(), "1.85");
  // Residual of a cost rounded up from 0.006: Round(0.01 × 0.6, 2), not Round(0.006 × 0.6, 2).
  EXPECT_EQ(((Decimal(1) * D("0.006")).round(2) * D("0.6")).round(2).to_string(), "0.01");
}

TEST(Decimal, RoundAndTruncate) {
  struct Case {
    const char* value;
    int places;
    const char* rounded;
    const char* truncated;
  };
  const Case cases[] = {
      {"2469.125", 2, "2469.13", "2469.12"},
      {"-2469.125", 2, "-2469.13", "-2469.12"},
      {"-2.5", 0, "-3", "-2"},
      {"2.5", 0, "3", "2"},
      {"2.4999999", 0, "2", "2"},
      {"0.005", 2, "0.01", "0.00"},
      {"-0.005", 2, "-0.01", "0.00"},
      {"0.004", 2, "0.00", "0.00"},
      {"9.995", 2, "10.00", "9.99"},
      {"1.852", 2, "1.85", "1.85"},
      {"37.0368", 2, "37.04", "37.03"},
      {"1.5", 3, "1.5", "1.5"},  // fewer places than asked: unchanged
      {"1250", -2, "1300", "1200"},
      {"-1249.9", -2, "-1200", "-1200"},
      {"-1250", -2, "-1300", "-1200"},
      {"49.9", -2, "0", "0"},
      {"0.0158333333333333333333333333", 16, "0.0158333333333333", "0.0158333333333333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places));
    EXPECT_EQ(D(c.value).round(c.places).to_string(), c.rounded);
    EXPECT_EQ(D(c.value).truncate(c.places).to_string(), c.truncated);
  }
}

TEST(Decimal, ComparesValuesNotRepresentations) {
  EXPECT_EQ(D("1.5"), D("1.50"));
  EXPECT_EQ(D("0"), D("-0.000"));
  EXPECT_LT(D("-1"), D("0.5"));
  EXPECT_LT(D("-2.5"), D("-2.49"));
  EXPECT_GT(D("0.0000000000000000000000000001"), D("0"));
  EXPECT_LT(D("99999999999999999999999999999999999.9"), D("999999999999999999999999999999999999"));
  EXPECT_NE(D("0.1"), D("0.1000000000000000000000000001"));
}

TEST(Decimal, NormalizedDropsTrailingZeros) {
  EXPECT_EQ(D("1.50").normalized().to_string(), "1.5");
  EXPECT_EQ(D("2.00").normalized().to_string(), "2");
  EXPECT_EQ(D("0.000").normalized().to_string(), "0");
  EXPECT_EQ(D("100").normalized().to_string(), "100");  // integer zeros stay
  EXPECT_EQ(D("-0.0100").normalized().to_string(), "-0.01");
}

TEST(Decimal, Conversions) {
  EXPECT_EQ(D("-7.9").to_long(), -7);
  EXPECT_EQ(D("7.9").to_long(), 7);
  EXPECT_EQ(D("100000000000000000000000000000").to_long(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(D("-100000000000000000000000000000").to_long(), std::numeric_limits<int64_t>::min());
  // to_double gives the double nearest to the exact value, like parsing the text.
  for (const char* t : {"0.0114880952380952", "2469.125", "-0.1", "123456.123456"}) {
    EXPECT_EQ(D(t).to_double(), std::strtod(t, nullptr)) << t;
  }
  // A double is carried through its 15 leading digits, as the runtime does.
  EXPECT_EQ(Decimal::from_double(5.0 / 15)->to_string(), "0.333333333333333");
  EXPECT_EQ(Decimal::from_double(0.1)->to_string(), "0.1");
  EXPECT_EQ(Decimal::from_double(-2.5)->to_string(), "-2.5");
  EXPECT_EQ(Decimal::from_double(1e20)->to_string(), "100000000000000000000");
  EXPECT_EQ(Decimal::from_double(0.0)->to_string(), "0");
  EXPECT_FALSE(Decimal::from_double(std::nan("")).has_value());
  EXPECT_FALSE(Decimal::from_double(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(Decimal::from_double(1e300).has_value());
  // from_parts fits what it is given.
  EXPECT_EQ(Decimal::from_parts(12345, 2).to_string(), "123.45");
  EXPECT_EQ(Decimal::from_parts(-15, 29).to_string(), "-0.0000000000000000000000000002");
  EXPECT_EQ(Decimal::from_parts(12, -2).to_string(), "1200");
  EXPECT_THROW(Decimal::from_parts(1, -40), rt::DecimalOverflow);
}

TEST(Decimal, DepreciationBySumOfYearsDigits) {
  // Life 5 years, cost 15,000, no residual: first-year rate 5/15 carried from
  // a double, monthly amount rounded to 2 places, 7 months accumulated.
  const Decimal q = *Decimal::from_double(5.0 / 15);
  const Decimal monthly = (Decimal(15000) * (q / Decimal(12))).round(2);
  EXPECT_EQ(monthly.to_string(), "416.67");
  const Decimal accumulated = (Decimal(7) * monthly).round(2);
  EXPECT_EQ(accumulated.to_string(), "2916.69");
  EXPECT_EQ((Decimal(15600) - accumulated).to_string(), "12683.31");
}

TEST(Decimal, ErrorsEndTheOperation) {
  EXPECT_THROW(Decimal(1) / Decimal(0), rt::DivideByZero);
  EXPECT_THROW(D("0") / D("0.00"), rt::DivideByZero);
  const Decimal big = D("999999999999999999999999999999999999");
  EXPECT_THROW(big + Decimal(1), rt::DecimalOverflow);
  EXPECT_THROW(-big - Decimal(1), rt::DecimalOverflow);
  EXPECT_THROW(big * Decimal(10), rt::DecimalOverflow);
  EXPECT_THROW(big / D("0.1"), rt::DecimalOverflow);
  EXPECT_THROW(D("100000000000000000000") / D("0.0000000000000000000000000003"), rt::DecimalOverflow);
}

}  // namespace
