// Text, number and date built-ins.
//
// Positions and counts are GBK bytes, but the texts stay UTF-8: the functions
// walk the text one character at a time, weighing each by its GBK length, and
// cut only between characters. Nothing here converts a whole text to GBK and
// back, which could not keep a character that has no GBK form.
#include <algorithm>
#include <climits>

#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"
#include "runtime/values/gbk.h"

namespace rt {

namespace {

// One character of a UTF-8 text: where it starts, how many UTF-8 bytes it has
// and how many GBK bytes it counts.
struct CharSpan {
  size_t offset;
  size_t size;
  long width;
};

// Walks the text one character at a time and records each character's offset, UTF-8 size and GBK
// width, as a CharSpan. It reserves one slot per byte, which is the most characters a text can
// hold when each character takes at least one byte.
std::vector<CharSpan> split_chars(std::string_view text) {
  std::vector<CharSpan> chars;
  chars.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = utf8_char_size(text, i);
    const long w = gbk_char_length(text.substr(i, n));
    chars.push_back({i, n, w});
    i += n;
  }
  return chars;
}

// Byte offset in `text` of the first character whose GBK position (1-based)
// is at least `start`; text.size() when there is none.
size_t offset_of_position(std::string_view text, long start) {
  // Positions start at 1 and grow by each character's GBK width, so a start that falls inside a
  // two-byte character moves on to the next character. For "a中b", where 中 has two GBK bytes, a is
  // at 1, 中 at 2 and b at 4; a start of 3 gives the offset of b.
  long pos = 1;
  size_t i = 0;
  while (i < text.size() && pos < start) {
    const size_t n = utf8_char_size(text, i);
    pos += gbk_char_length(text.substr(i, n));
    i += n;
  }
  return i;
}

// A comma goes before digit i when the digits left (n - i) are a multiple of three. For "1234567",
// commas come at i=1 (6 left) and i=4 (3 left), giving "1,234,567". An empty string stays empty.
std::string group_thousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One section of a number format: literal prefix, the number pattern, suffix.
struct NumberFormat {
  std::string prefix, suffix;
  int min_int_digits = 0;
  bool grouping = false;
  int min_places = 0;
  int max_places = 0;
  bool valid = false;
};

// The prefix is everything before the first '#' or '0', and the suffix is everything after the
// last one. The integer part counts its '0's and notes any ','. For "$#,##0.00 USD" this gives
// prefix "$", suffix " USD", one required integer digit, grouping on, and exactly two places.
NumberFormat parse_number_format(std::string_view f) {
  NumberFormat nf;
  const size_t first = f.find_first_of("#0");
  // A section with no digit placeholder comes back with valid false, and the caller then falls
  // back.
  if (first == std::string_view::npos) return nf;
  size_t last = f.find_last_of("#0");
  // The pattern may start with "." (".00") or hold "," and "." between digits.
  size_t begin = first;
  // A '.' just before the first placeholder belongs to the pattern, so ".00" has an empty integer
  // part.
  if (begin > 0 && f[begin - 1] == '.') --begin;
  nf.prefix = std::string(f.substr(0, begin));
  nf.suffix = std::string(f.substr(last + 1));
  const std::string_view body = f.substr(begin, last + 1 - begin);
  const size_t dot = body.find('.');
  const std::string_view int_part = body.substr(0, dot);
  const std::string_view frac_part = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  for (char c : int_part) {
    if (c == '0') ++nf.min_int_digits;
    if (c == ',') nf.grouping = true;
  }
  for (char c : frac_part) {
    // A '0' makes every place up to it required, even those after a '#': "#0" gives two places at
    // most and two at least, while "0#" gives two at most and one at least.
    if (c == '0') {
      ++nf.max_places;
      nf.min_places = nf.max_places;
    } else if (c == '#') {
      ++nf.max_places;
    }
  }
  // Places are capped at the most a Decimal can hold, and the minimum never exceeds the maximum.
  nf.max_places = std::min(nf.max_places, Decimal::kMaxScale);
  nf.min_places = std::min(nf.min_places, nf.max_places);
  nf.valid = true;
  return nf;
}

// The value is rounded to max_places and its magnitude is printed. The fraction is padded with
// zeros to max_places, then trailing zeros are dropped down to min_places. For 0.5 with ".00", the
// integer "0" is dropped and the fraction "5" becomes "50", giving ".50".
std::string format_number(const Decimal& value, const NumberFormat& nf, bool with_sign) {
  const Decimal rounded = value.round(nf.max_places);
  const Decimal magnitude = rounded.sign() < 0 ? -rounded : rounded;
  std::string text = magnitude.to_string();
  std::string int_digits = text.substr(0, text.find('.'));
  std::string frac_digits = text.find('.') == std::string::npos ? "" : text.substr(text.find('.') + 1);
  frac_digits.resize(static_cast<size_t>(nf.max_places), '0');
  while (static_cast<int>(frac_digits.size()) > nf.min_places && frac_digits.back() == '0') frac_digits.pop_back();
  // A lone "0" integer part is dropped, so "#.##" shows 0.5 as ".5". A '0' in the pattern restores
  // it through min_int_digits.
  if (int_digits == "0") int_digits.clear();
  if (static_cast<int>(int_digits.size()) < nf.min_int_digits) {
    int_digits.insert(0, static_cast<size_t>(nf.min_int_digits) - int_digits.size(), '0');
  }
  // When no digits are left at all, as with 0 under "#.##", a single "0" is shown.
  if (int_digits.empty() && frac_digits.empty()) int_digits.push_back('0');
  std::string out;
  // The minus goes before the prefix, e.g. "-$1.00".
  if (with_sign && rounded.sign() < 0) out += '-';
  out += nf.prefix;
  out += nf.grouping ? group_thousands(int_digits) : int_digits;
  if (!frac_digits.empty()) out += '.' + frac_digits;
  out += nf.suffix;
  return out;
}

// Reads 1..max_digits digits at `i`; -1 when there are none.
int read_number(std::string_view s, size_t& i, size_t min_digits, size_t max_digits) {
  size_t start = i;
  int v = 0;
  while (i < s.size() && i - start < max_digits && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return i - start < min_digits ? -1 : v;
}

// Accepts a trimmed "yyyy-m-d" or "yyyy/m/d", using one separator both times, with nothing after
// the day. "2024/2/30" fails because February 2024 has 29 days, and "2024-02/01" fails because the
// separators differ.
std::optional<Date> parse_date(std::string_view text) {
  const std::string t = Trim(text);
  size_t i = 0;
  const int y = read_number(t, i, 4, 4);
  // A result under 1000 also covers -1, which means fewer than four digits.
  if (y < 1000 || i >= t.size() || (t[i] != '-' && t[i] != '/')) return std::nullopt;
  const char sep = t[i++];
  const int m = read_number(t, i, 1, 2);
  if (m < 1 || m > 12 || i >= t.size() || t[i] != sep) return std::nullopt;
  ++i;
  const int d = read_number(t, i, 1, 2);
  if (i != t.size() || d < 1 || d > days_in_month(y, m)) return std::nullopt;
  return Date(y, m, d);
}

// A single digit gets a leading zero, so 7 becomes "07".
std::string two_digits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// Uses the Gregorian leap rule: 1900 is not a leap year, 2000 is. The month must be 1..12 because
// it indexes kDays.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// ---------------------------------------------------------------- numbers

std::string String(const Value& v) { return v.to_text(); }

// A negative value uses the section after ';' when that section is valid. It is formatted from the
// magnitude, with no minus added, so "#,##0.00;(#,##0.00)" shows -1234.5 as "(1,234.50)".
// Otherwise the first section (the whole format when there is no ';') is used, with a leading
// minus.
std::string String(const Value& v, std::string_view format) {
  if (!v.is_number() || format.empty()) return v.to_text();
  const Decimal d = v.to_decimal();
  const size_t semi = format.find(';');
  if (semi != std::string_view::npos && d.sign() < 0) {
    const NumberFormat neg = parse_number_format(format.substr(semi + 1));
    // The negative section shows the sign itself (brackets, a minus, ...).
    if (neg.valid) return format_number(-d, neg, false);
  }
  const NumberFormat nf = parse_number_format(format.substr(0, semi));
  if (!nf.valid) return v.to_text();
  return format_number(d, nf, true);
}

Decimal Round(const Decimal& d, int places) { return d.round(places); }
Decimal Round(long long n, int places) { return Decimal(n).round(places); }

// A null value stays null. A long value with places of 0 or more has no fraction to round and
// comes back as it is. Everything else is rounded as a Decimal.
Value Round(const Value& v, int places) {
  if (v.is_null()) return Value();
  if (v.is_long() && places >= 0) return v;
  return Value(v.to_decimal().round(places));
}

Decimal Truncate(const Decimal& d, int places) { return d.truncate(places); }

bool IsNumber(std::string_view text) { return Decimal::parse(text).has_value(); }

Decimal Dec(std::string_view text) {
  const auto d = Decimal::parse(text);
  // Text that does not parse gives a default-constructed Decimal.
  return d ? *d : Decimal();
}

int64_t Long(std::string_view text) { return Dec(text).to_long(); }

int Integer(std::string_view text) {
  const int64_t v = Long(text);
  // A value outside int gives 0, e.g. "3000000000".
  return v < INT_MIN || v > INT_MAX ? 0 : static_cast<int>(v);
}

// ---------------------------------------------------------------- texts

long Len(std::string_view text) { return gbk_length(text); }

// Whole characters are taken while their GBK total stays within n. For "a中b" with n=2, 中 would
// bring the total to 3, so only "a" is returned.
std::string Left(std::string_view text, long n) {
  size_t end = 0;
  long used = 0;
  while (end < text.size()) {
    const size_t size = utf8_char_size(text, end);
    const long w = gbk_char_length(text.substr(end, size));
    if (used + w > n) break;
    used += w;
    end += size;
  }
  return std::string(text.substr(0, end));
}

// The same rule as Left, counted from the end: "a中b" with n=3 gives "中b". The begin starts at
// text.size(), so when not even the last character fits, the result is empty.
std::string Right(std::string_view text, long n) {
  if (n <= 0) return {};
  const std::vector<CharSpan> chars = split_chars(text);
  size_t begin = text.size();
  long used = 0;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    if (used + it->width > n) break;
    used += it->width;
    begin = it->offset;
  }
  return std::string(text.substr(begin));
}

// `start` is a 1-based GBK position, and a negative length reads to the end. The first character
// at or after start opens the slice. It closes before the first character whose last byte passes
// start+length-1. For "a中b": start 2 and length 2 give "中"; start 3 and length 2 give "b".
std::string Mid(std::string_view text, long start, long length) {
  if (start < 1 || length == 0) return {};
  long pos = 1;  // GBK position of the character being looked at
  size_t begin = std::string_view::npos, end = text.size();
  for (const CharSpan& c : split_chars(text)) {
    if (begin == std::string_view::npos) {
      if (pos >= start) begin = c.offset;
    }
    if (begin != std::string_view::npos && length > 0 && pos + c.width - 1 > start + length - 1) {
      end = c.offset;
      break;
    }
    pos += c.width;
  }
  // The begin stays npos when start lies past the end. begin equals end when the first character
  // already crosses the window, e.g. start 1 and length 1 on "中b".
  if (begin == std::string_view::npos || begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

// Searches from the character at GBK position start and answers with a GBK position. In "a中b", "b"
// is found at gbk_length("a中") + 1 = 4. A missing match, or an empty find, gives 0.
long Pos(std::string_view text, std::string_view find, long start) {
  if (find.empty()) return 0;
  if (start < 1) start = 1;
  const size_t from = offset_of_position(text, start);
  // Matches of a valid UTF-8 text can only start on a character boundary.
  const size_t at = text.find(find, from);
  if (at == std::string_view::npos) return 0;
  return gbk_length(text.substr(0, at)) + 1;
}

// Only ' ' is removed; tabs stay.
std::string LeftTrim(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

std::string RightTrim(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return LeftTrim(RightTrim(text)); }

// Only ASCII letters change. The bytes of multi-byte UTF-8 characters are at least 0x80 and are
// never in 'a'..'z'.
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string Lower(std::string_view text) { return dw::to_lower(text); }

// ---------------------------------------------------------------- dates

Date::Date(std::string_view text) {
  // Text that is not a date gives 1900-01-01.
  const std::optional<Date> d = parse_date(text);
  *this = d ? *d : Date(1900, 1, 1);
}

Date::Date(const Value& v) {
  // A null value leaves the Date with its members' defaults. Any other value is parsed from its
  // text, with the same fallback.
  if (v.is_null()) return;
  *this = Date(std::string_view(v.to_text()));
}

bool IsDate(std::string_view text) { return parse_date(text).has_value(); }

std::optional<Date> date_of(std::string_view text) { return parse_date(text); }

// A null date gives a null Value.
Value Year(const Date& d) { return d.is_null() ? Value() : Value(d.year); }
Value Month(const Date& d) { return d.is_null() ? Value() : Value(d.month); }
Value Day(const Date& d) { return d.is_null() ? Value() : Value(d.day); }

// Tokens match in either case, and longer ones are tried first. On 2024-03-05, "yyyy/mm/d" gives
// "2024/03/5" and "yy" gives "24". Any 'm' or 'd' in the format is taken as a token, even inside a
// word. Every other character is copied as it is.
std::string String(const Date& d, std::string_view format) {
  if (d.is_null()) return {};
  std::string out;
  size_t i = 0;
  auto starts = [&](std::string_view token) { return dw::iequals(format.substr(i, token.size()), token); };
  while (i < format.size()) {
    if (starts("yyyy")) {
      out += std::to_string(d.year);
      i += 4;
    } else if (starts("yy")) {
      out += two_digits(d.year % 100);
      i += 2;
    } else if (starts("mm")) {
      out += two_digits(d.month);
      i += 2;
    } else if (starts("m")) {
      out += std::to_string(d.month);
      i += 1;
    } else if (starts("dd")) {
      out += two_digits(d.day);
      i += 2;
    } else if (starts("d")) {
      out += std::to_string(d.day);
      i += 1;
    } else {
      out += format[i++];
    }
  }
  return out;
}

}  // namespace rt
