// Exact decimal numbers for money and rates.
//
// A Decimal is a 128-bit integer mantissa with a decimal scale (0..28 places),
// so values like 0.0114880952380952 or 2469.125 are held exactly. Binary
// floating point never stores an amount or a rate; to_double() exists only for
// display code that needs a float for drawing.
#pragma once

#include <compare>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class Decimal {
 public:
  static constexpr int kMaxScale = 28;
  static constexpr int kMaxDigits = 28;  // significant digits kept by division

  constexpr Decimal() = default;
  Decimal(int v) : mantissa_(v) {}  // NOLINT: integers convert implicitly
  Decimal(long v) : mantissa_(v) {}  // NOLINT
  Decimal(long long v) : mantissa_(v) {}  // NOLINT

  // "12", "-0.50", "+3.", ".25"; no exponent, no group separators.
  // Leading and trailing spaces are allowed. nullopt for anything else or when
  // the value does not fit. A text of up to 18 significant digits and 28
  // places (every stored amount) is read in 64-bit arithmetic; longer ones
  // go through parse_wide.
  static std::optional<Decimal> parse(std::string_view text);
  // The general reading, through 256-bit arithmetic, for any length: a
  // fraction beyond 28 places is rounded, an integer part beyond 36 digits
  // fails. The same result as parse() for every text.
  static std::optional<Decimal> parse_wide(std::string_view text);
  static Decimal from_parts(__int128 mantissa, int scale);
  // A double carried into a decimal through its `significant` leading digits
  // (15 by default, as the runtime converts a double), trailing zeros dropped:
  // from_double(5.0 / 15) == 0.333333333333333. nullopt for NaN, infinity or
  // a value beyond the mantissa's range.
  static std::optional<Decimal> from_double(double v, int significant = 15);

  __int128 mantissa() const { return mantissa_; }
  int scale() const { return scale_; }

  // Plain notation keeping the scale: Decimal::parse("1.50")->to_string() == "1.50".
  std::string to_string() const;
  // Same value with trailing fractional zeros removed ("1.50" -> "1.5", "2.00" -> "2").
  Decimal normalized() const;

  // Rounds half away from zero to `places` (may be negative: -2 rounds to hundreds).
  Decimal round(int places) const;
  // Drops the fraction (towards zero).
  Decimal truncate(int places = 0) const;

  int64_t to_long() const;  // truncates towards zero; saturates
  double to_double() const;
  bool is_zero() const { return mantissa_ == 0; }
  int sign() const { return mantissa_ < 0 ? -1 : (mantissa_ > 0 ? 1 : 0); }

  Decimal operator-() const;
  Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
  Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
  Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
  Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // Sums, differences and products are exact while they fit in kMaxScale places
  // and 36 digits; beyond that places are dropped by rounding half away from
  // zero, and a result with more than 36 integer digits throws DecimalOverflow.
  // Quotient to at most kMaxDigits significant digits (kMaxScale places),
  // rounded half away from zero; an exact quotient keeps only the places it
  // needs (1 / 4 == 0.25). Division by zero throws DivideByZero.
  friend Decimal operator/(const Decimal& a, const Decimal& b);

  // Compares values, not representations: 1.5 == 1.50.
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  __int128 mantissa_ = 0;
  int scale_ = 0;
};

struct DivideByZero : std::exception {
  const char* what() const noexcept override { return "division by zero"; }
};

struct DecimalOverflow : std::exception {
  const char* what() const noexcept override { return "decimal overflow"; }
};

}  // namespace rt
