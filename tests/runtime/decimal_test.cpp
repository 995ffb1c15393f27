// Exact decimals: parsing, text round trips, arithmetic at the edges of the
// 28-place / 28-digit precision, rounding half away from zero.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// Exact results worked out digit by digit, the way one does on paper, to
// check the arithmetic against: a magnitude as decimal digits, most
// significant first, no leading zeros ("0" for zero).
namespace paper {

std::string strip(std::string d) {
  const size_t first = d.find_first_not_of('0');
  return first == std::string::npos ? "0" : d.substr(first);
}

int compare(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::string add(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    out.insert(out.begin(), static_cast<char>('0' + (x + y + carry) % 10));
    carry = (x + y + carry) / 10;
  }
  return strip(out);
}

// a - b for a >= b.
std::string sub(const std::string& a, const std::string& b) {
  std::string out;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int x = a[a.size() - 1 - i] - '0' - borrow;
    const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    borrow = x < y ? 1 : 0;
    out.insert(out.begin(), static_cast<char>('0' + x + 10 * borrow - y));
  }
  return strip(out);
}

std::string mul(const std::string& a, const std::string& b) {
  std::vector<int> digits(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) digits[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  for (size_t k = digits.size() - 1; k > 0; --k) {
    digits[k - 1] += digits[k] / 10;
    digits[k] %= 10;
  }
  std::string out;
  for (int d : digits) out += static_cast<char>('0' + d);
  return strip(out);
}

// A signed exact value: sign, magnitude digits, places.
struct Exact {
  bool negative = false;
  std::string digits = "0";
  int scale = 0;
};

Exact of(const Decimal& d) {
  Exact e;
  std::string text = d.to_string();
  if (text[0] == '-') {
    e.negative = true;
    text.erase(0, 1);
  }
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    e.scale = static_cast<int>(text.size() - point - 1);
    text.erase(point, 1);
  }
  e.digits = strip(text);
  return e;
}

// Drops `places` digits, rounding half away from zero once.
std::string drop_rounded(const std::string& digits, int places) {
  if (places <= 0) return digits;
  const std::string padded = std::string(static_cast<size_t>(places) + 1, '0') + digits;
  std::string kept = strip(padded.substr(0, padded.size() - static_cast<size_t>(places)));
  if (padded[padded.size() - static_cast<size_t>(places)] >= '5') kept = add(kept, "1");
  return kept;
}

// What a decimal result must be: at most 28 places and 36 digits, fewer
// places where more digits would not fit; nullopt when the integer part
// alone does not fit.
std::optional<std::string> fitted(const Exact& e, int max_scale = 28) {
  for (int drop = std::max(0, e.scale - max_scale); drop <= e.scale; ++drop) {
    const std::string kept = drop_rounded(e.digits, drop);
    if (kept.size() > 36) continue;
    Exact r{e.negative && kept != "0", kept, e.scale - drop};
    std::string text = std::string(static_cast<size_t>(std::max(0, r.scale + 1 - static_cast<int>(kept.size()))), '0') + kept;
    if (r.scale > 0) text.insert(text.size() - static_cast<size_t>(r.scale), ".");
    return (r.negative ? "-" : "") + text;
  }
  return std::nullopt;
}

Exact sum(Exact a, Exact b) {
  const int scale = std::max(a.scale, b.scale);
  a.digits = strip(a.digits + std::string(static_cast<size_t>(scale - a.scale), '0'));
  b.digits = strip(b.digits + std::string(static_cast<size_t>(scale - b.scale), '0'));
  if (a.negative == b.negative) return {a.negative, add(a.digits, b.digits), scale};
  if (compare(a.digits, b.digits) >= 0) return {a.negative, sub(a.digits, b.digits), scale};
  return {b.negative, sub(b.digits, a.digits), scale};
}

Exact product(const Exact& a, const Exact& b) {
  return {a.negative != b.negative, mul(a.digits, b.digits), a.scale + b.scale};
}

}  // namespace paper

// Sums, products and rounding of random values, small and near the
// mantissa's 36 digits, against the same figures worked out on paper: the
// quick ways of the common sizes and the general one must give the same
// digits, scale included.
TEST(Decimal, ArithmeticAgreesWithTheFiguresOnPaper) {
  std::mt19937_64 random(20261215);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint64_t>(n)); };
  auto any_decimal = [&] {
    const int digits = below(4) == 0 ? 1 + below(36) : 1 + below(12);
    std::string text = below(2) == 0 ? "-" : "";
    std::string mantissa;
    for (int i = 0; i < digits; ++i) mantissa += static_cast<char>('0' + (below(6) == 0 ? 9 : below(10)));
    const int scale = below(std::min(digits, 28) + 1);
    text += mantissa.substr(0, mantissa.size() - static_cast<size_t>(scale));
    if (text.empty() || text == "-") text += "0";
    if (scale > 0) text += "." + mantissa.substr(mantissa.size() - static_cast<size_t>(scale));
    return D(text.c_str());
  };
  auto expect = [](const std::optional<std::string>& on_paper, auto&& compute, const std::string& what) {
    SCOPED_TRACE(what);
    if (!on_paper) {
      EXPECT_THROW(compute(), rt::DecimalOverflow);
      return;
    }
    EXPECT_EQ(compute().to_string(), *on_paper);
  };
  for (int i = 0; i < 20000; ++i) {
    const Decimal a = any_decimal(), b = any_decimal();
    const std::string pair = a.to_string() + " and " + b.to_string();
    expect(paper::fitted(paper::sum(paper::of(a), paper::of(b))), [&] { return a + b; }, pair + ": sum");
    paper::Exact negated_b = paper::of(b);
    negated_b.negative = !negated_b.negative && negated_b.digits != "0";
    expect(paper::fitted(paper::sum(paper::of(a), negated_b)), [&] { return a - b; }, pair + ": difference");
    expect(paper::fitted(paper::product(paper::of(a), paper::of(b))), [&] { return a * b; }, pair + ": product");
    const int places = below(a.scale() + 1);
    expect(paper::fitted(paper::of(a), places), [&] { return a.round(places); },
           a.to_string() + " rounded to " + std::to_string(places));
  }
}

}  // namespace
