// Exact decimal arithmetic.
//
// Every operation works on magnitudes in a 256-bit scratch integer, so that
// aligning scales and multiplying never overflow on the way; the result is then
// fitted back into the 128-bit mantissa by dropping places with one rounding
// (half away from zero). A result that needs more integer digits than the
// mantissa holds is an error that ends the operation (DecimalOverflow), never a
// silently wrong amount.
#include "runtime/values/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rt {

namespace {

using u128 = unsigned __int128;

constexpr u128 pow10_u128(int n) {
  u128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// Largest magnitude a mantissa may hold: 36 digits. Keeping a margin below the
// 128-bit limit lets long division multiply a remainder by ten safely.
constexpr u128 kMaxMagnitude = pow10_u128(36) - 1;

// 10^0 .. 10^38, every power of ten a 128-bit integer holds.
constexpr int kMaxPow10 = 38;
constexpr std::array<u128, kMaxPow10 + 1> kPow10 = [] {
  std::array<u128, kMaxPow10 + 1> p{};
  for (int i = 0; i <= kMaxPow10; ++i) p[static_cast<size_t>(i)] = pow10_u128(i);
  return p;
}();

// Unsigned 256-bit integer, little-endian 64-bit limbs; only what the
// arithmetic above needs.
struct U256 {
  std::array<uint64_t, 4> w{};

  static U256 from(u128 v) {
    U256 r;
    r.w[0] = static_cast<uint64_t>(v);
    r.w[1] = static_cast<uint64_t>(v >> 64);
    return r;
  }
  bool fits_u128() const { return w[2] == 0 && w[3] == 0; }
  u128 low() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
  bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }

  // this * m (m < 2^64); overflow beyond 256 bits cannot happen for our inputs.
  U256 mul_small(uint64_t m) const {
    U256 r;
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      u128 p = static_cast<u128>(w[i]) * m + carry;
      r.w[i] = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
    return r;
  }
  // Divides in place by d, returns the remainder.
  uint64_t divmod_small(uint64_t d) {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      u128 cur = (rem << 64) | w[i];
      w[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint64_t>(rem);
  }
  static U256 mul(u128 a, u128 b) {
    const uint64_t al = static_cast<uint64_t>(a), ah = static_cast<uint64_t>(a >> 64);
    const uint64_t bl = static_cast<uint64_t>(b), bh = static_cast<uint64_t>(b >> 64);
    U256 r;
    auto add_at = [&r](int pos, u128 v) {
      for (int i = pos; i < 4 && v != 0; ++i) {
        u128 s = static_cast<u128>(r.w[i]) + static_cast<uint64_t>(v);
        r.w[i] = static_cast<uint64_t>(s);
        v = (v >> 64) + (s >> 64);
      }
    };
    add_at(0, static_cast<u128>(al) * bl);
    add_at(1, static_cast<u128>(al) * bh);
    add_at(1, static_cast<u128>(ah) * bl);
    add_at(2, static_cast<u128>(ah) * bh);
    return r;
  }
  U256 add(const U256& o) const {
    U256 r;
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
      u128 s = static_cast<u128>(w[i]) + o.w[i] + carry;
      r.w[i] = static_cast<uint64_t>(s);
      carry = s >> 64;
    }
    return r;
  }
  // this - o, requires this >= o.
  U256 sub(const U256& o) const {
    U256 r;
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t a = w[i], b = o.w[i];
      uint64_t d = a - b - borrow;
      borrow = (a < b || (a == b && borrow)) ? 1 : 0;
      r.w[i] = d;
    }
    return r;
  }
  friend int compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
  }
  U256 scaled_up(int places) const {
    u128 product = 0;
    if (fits_u128() && places <= kMaxPow10 && !__builtin_mul_overflow(low(), kPow10[static_cast<size_t>(places)], &product))
      return from(product);
    U256 r = *this;
    for (int i = 0; i < places; ++i) r = r.mul_small(10);
    return r;
  }
};

u128 magnitude(__int128 m) { return m < 0 ? static_cast<u128>(-(m + 1)) + 1 : static_cast<u128>(m); }

// Brings a magnitude with a scale into the mantissa's range and at most
// `max_scale` places, rounding half away from zero once.
Decimal fit(U256 mag, int scale, bool negative, int max_scale = Decimal::kMaxScale) {
  // Most results fit 128 bits: then the places to drop go in one division,
  // which gives what the digit-by-digit loop below gives whenever no further
  // digit has to go (the loop is left for that rare case).
  if (mag.fits_u128()) {
    const int drop = scale > max_scale ? scale - max_scale : 0;
    if (drop <= kMaxPow10) {
      u128 kept = mag.low();
      if (drop > 0) {
        const u128 unit = kPow10[static_cast<size_t>(drop)];
        const u128 rest = kept % unit;
        kept /= unit;
        if (rest >= unit / 2) ++kept;  // the first digit dropped is 5 or more
      }
      if (kept <= kMaxMagnitude) {
        const auto m = static_cast<__int128>(kept);
        return Decimal::from_parts(negative ? -m : m, scale - drop);
      }
    }
  }
  const U256 cap = U256::from(kMaxMagnitude);
  for (;;) {
    uint64_t first_dropped = 0;
    bool dropped = false;
    while (scale > max_scale || compare(mag, cap) > 0) {
      if (scale == 0) throw DecimalOverflow();
      first_dropped = mag.divmod_small(10);  // the last digit dropped is the most significant one
      dropped = true;
      --scale;
    }
    if (dropped && first_dropped >= 5) mag = mag.add(U256::from(1));
    if (compare(mag, cap) <= 0) break;  // rounding up may have carried into one more digit
  }
  __int128 m = static_cast<__int128>(mag.low());
  return Decimal::from_parts(negative ? -m : m, scale);
}

// Both values' magnitudes at the larger of the two scales.
struct Aligned {
  U256 a, b;
  int scale;
};
Aligned align(const Decimal& x, const Decimal& y) {
  const int s = x.scale() > y.scale() ? x.scale() : y.scale();
  return {U256::from(magnitude(x.mantissa())).scaled_up(s - x.scale()),
          U256::from(magnitude(y.mantissa())).scaled_up(s - y.scale()), s};
}

Decimal add_signed(const Decimal& x, const Decimal& y, bool negate_y) {
  const bool xn = x.mantissa() < 0;
  const bool yn = (y.mantissa() < 0) != negate_y && y.mantissa() != 0;
  Aligned al = align(x, y);
  if (xn == yn) return fit(al.a.add(al.b), al.scale, xn);
  const int c = compare(al.a, al.b);
  if (c == 0) return Decimal::from_parts(0, al.scale);
  return c > 0 ? fit(al.a.sub(al.b), al.scale, xn) : fit(al.b.sub(al.a), al.scale, yn);
}

int digit_count(u128 v) {
  int n = 0;
  while (v != 0) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

Decimal Decimal::from_parts(__int128 mantissa, int scale) {
  Decimal d;
  if (scale < 0) {
    if (mantissa == 0) return d;
    if (scale < -36) throw DecimalOverflow();  // more digits than a mantissa holds
    U256 mag = U256::from(magnitude(mantissa)).scaled_up(-scale);
    return fit(mag, 0, mantissa < 0);
  }
  if (scale > kMaxScale || magnitude(mantissa) > kMaxMagnitude) {
    return fit(U256::from(magnitude(mantissa)), scale, mantissa < 0);
  }
  d.mantissa_ = mantissa;
  d.scale_ = scale;
  return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  // A retrieve reads every stored amount through here, so the common text
  // (at most 18 significant digits, at most 28 places) is read in 64 bits,
  // where it cannot overflow and needs no rounding; anything longer goes the
  // general way and comes out the same.
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && *p == ' ') ++p;
  while (end > p && end[-1] == ' ') --end;
  if (p == end) return std::nullopt;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  uint64_t magnitude = 0;
  int scale = 0, digits = 0, significant = 0;
  bool point = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > 9) return std::nullopt;
    ++digits;
    if ((magnitude != 0 || digit != 0) && ++significant > 18) return parse_wide(text);
    magnitude = magnitude * 10 + digit;
    if (point) ++scale;
  }
  if (digits == 0) return std::nullopt;
  if (scale > kMaxScale) return parse_wide(text);  // to be rounded
  const auto m = static_cast<__int128>(magnitude);
  Decimal d;
  d.mantissa_ = negative ? -m : m;
  d.scale_ = scale;
  return d;
}

std::optional<Decimal> Decimal::parse_wide(std::string_view text) {
  // Digits beyond this can never fit, whatever the scale: the reading stops
  // before the scratch integer could overflow.
  static const U256 limit = U256::from(kMaxMagnitude).scaled_up(Decimal::kMaxScale + 1);
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  U256 mag;
  int scale = 0, digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    ++digits;
    if (compare(mag, limit) > 0) return std::nullopt;  // far beyond anything that fits
    mag = mag.mul_small(10).add(U256::from(static_cast<u128>(c - '0')));
    if (point) ++scale;
  }
  if (digits == 0) return std::nullopt;
  // A fraction longer than 28 places is rounded; an integer part too large fails.
  try {
    return fit(mag, scale, negative);
  } catch (const DecimalOverflow&) {
    return std::nullopt;
  }
}

std::optional<Decimal> Decimal::from_double(double v, int significant) {
  if (!(v == v) || v == std::numeric_limits<double>::infinity() ||
      v == -std::numeric_limits<double>::infinity()) {
    return std::nullopt;
  }
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, v);
  // buf is "[-]d.ddddde[+-]xx"
  std::string digits;
  bool negative = false;
  const char* p = buf;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  U256 mag;
  for (char c : digits) mag = mag.mul_small(10).add(U256::from(static_cast<u128>(c - '0')));
  // value = digits * 10^(exponent - (digits.size() - 1))
  if (exponent > 36) return std::nullopt;  // more integer digits than a mantissa holds
  int scale = static_cast<int>(digits.size()) - 1 - exponent;
  if (scale < 0) {
    mag = mag.scaled_up(-scale);
    scale = 0;
  }
  try {
    return fit(mag, scale, negative).normalized();
  } catch (const DecimalOverflow&) {
    return std::nullopt;
  }
}

std::string Decimal::to_string() const {
  std::string digits;
  u128 m = magnitude(mantissa_);
  while (m != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  if (digits.size() < static_cast<size_t>(scale_) + 1) {
    digits.insert(0, static_cast<size_t>(scale_) + 1 - digits.size(), '0');
  }
  std::string out;
  if (mantissa_ < 0) out += '-';
  out.append(digits, 0, digits.size() - scale_);
  if (scale_ > 0) {
    out += '.';
    out.append(digits, digits.size() - scale_, std::string::npos);
  }
  return out;
}

Decimal Decimal::normalized() const {
  Decimal d = *this;
  if (d.mantissa_ == 0) {
    d.scale_ = 0;
    return d;
  }
  while (d.scale_ > 0 && d.mantissa_ % 10 == 0) {
    d.mantissa_ /= 10;
    --d.scale_;
  }
  return d;
}

Decimal Decimal::round(int places) const {
  if (places >= scale_) return *this;
  if (places < -kMaxScale) places = -kMaxScale;
  if (places >= 0) return fit(U256::from(magnitude(mantissa_)), scale_, mantissa_ < 0, places);
  // Rounding to tens, hundreds, ...: round away the fraction and -places integer
  // digits, then put the zeros back.
  const Decimal units = fit(U256::from(magnitude(mantissa_)), scale_ - places, mantissa_ < 0, 0);
  return fit(U256::from(magnitude(units.mantissa_)).scaled_up(-places), 0, units.mantissa_ < 0);
}

Decimal Decimal::truncate(int places) const {
  if (places >= scale_) return *this;
  if (places < -kMaxScale) places = -kMaxScale;
  U256 mag = U256::from(magnitude(mantissa_));
  int scale = scale_;
  while (scale > places) {
    mag.divmod_small(10);
    --scale;
  }
  if (scale < 0) {
    mag = mag.scaled_up(-scale);
    scale = 0;
  }
  return fit(mag, scale, mantissa_ < 0);
}

int64_t Decimal::to_long() const {
  __int128 m = mantissa_;
  for (int i = 0; i < scale_; ++i) m /= 10;  // division truncates towards zero
  if (m > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (m < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(m);
}

double Decimal::to_double() const {
  // Through text, so the double is the one nearest to the exact value.
  // from_chars ignores the process locale, which the front end may set to
  // one with a decimal comma.
  const std::string text = to_string();
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d.mantissa_ = -d.mantissa_;
  return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) { return add_signed(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return add_signed(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  const bool negative = (a.mantissa() < 0) != (b.mantissa() < 0);
  const U256 product = U256::mul(magnitude(a.mantissa()), magnitude(b.mantissa()));
  if (product.is_zero()) {
    return Decimal::from_parts(0, std::min(a.scale() + b.scale(), Decimal::kMaxScale));
  }
  return fit(product, a.scale() + b.scale(), negative);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.mantissa() == 0) throw DivideByZero();
  const bool negative = (a.mantissa() < 0) != (b.mantissa() < 0);
  const u128 n = magnitude(a.mantissa());
  const u128 d = magnitude(b.mantissa());
  // a / b = (n / d) * 10^(b.scale - a.scale). Long division produces digits of
  // n / d one place at a time; `places` counts the fraction digits produced.
  const int shift = b.scale() - a.scale();
  u128 q = n / d;
  u128 r = n % d;
  int places = 0;
  int significant = digit_count(q);  // leading zeros of a quotient below 1 do not count
  auto result_scale = [&] { return places - shift; };
  auto next_digit = [&] {
    if (q > kMaxMagnitude) throw DecimalOverflow();  // more integer digits than fit
    r *= 10;  // r < d <= kMaxMagnitude, so this stays far below 2^128
    const bool was_zero = q == 0;
    q = q * 10 + r / d;
    r %= d;
    ++places;
    if (!was_zero) ++significant;
    else if (q != 0) significant = 1;
  };
  while (r != 0 && result_scale() < Decimal::kMaxScale && significant < Decimal::kMaxDigits) {
    next_digit();
  }
  // A quotient with more integer digits than kMaxDigits keeps them all: its
  // scale must not end up negative.
  while (result_scale() < 0 && r != 0) next_digit();
  U256 mag = U256::from(q);
  if (r != 0 && r >= d - r) mag = mag.add(U256::from(1));  // remainder at least half
  int scale = result_scale();
  if (scale < 0) {
    mag = mag.scaled_up(-scale);
    scale = 0;
  }
  if (mag.is_zero()) return Decimal::from_parts(0, scale > Decimal::kMaxScale ? Decimal::kMaxScale : scale);
  return fit(mag, scale, negative);
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  const int sa = a.sign(), sb = b.sign();
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  Aligned al = align(a, b);
  int c = compare(al.a, al.b);
  if (sa < 0) c = -c;
  return c <=> 0;
}

}  // namespace rt
