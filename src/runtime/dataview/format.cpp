// Display formats (see format.h).
#include "runtime/dataview/format.h"

#include <vector>

#include "runtime/values/text_util.h"
#include "runtime/values/gbk.h"

namespace rt::dw {

namespace {

// Splits the mask into its ';' sections; quoted literals may hold ';'.
std::vector<std::string> split_sections(std::string_view mask) {
  // Starts with one empty section, so an empty mask still gives one. A backslash pair is copied
  // whole and neither toggles quoting nor splits, so `\;` stays in its section; literal() drops
  // the backslash later. Example: `#,##0;(#,##0)` gives `#,##0` and `(#,##0)`.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < mask.size(); ++i) {
    char c = mask[i];
    if (c == '"') quoted = !quoted;
    if (c == '\\' && i + 1 < mask.size()) {
      out.back() += c;
      out.back() += mask[++i];
      continue;
    }
    if (c == ';' && !quoted) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

bool is_general(std::string_view mask) {
  std::string_view t = trim(mask);
  return t.empty() || iequals(t, "[general]");
}

std::string general_text(const Value& v) {
  switch (v.type()) {
    case ValueType::Null: return {};
    case ValueType::Text: return v.text();
    case ValueType::Long: return std::to_string(v.long_value());
    case ValueType::Decimal: return v.decimal().normalized().to_string();
    case ValueType::Blob: return {};
  }
  return {};
}

// Only an unquoted, unescaped '#' or '0' counts: `"0 items"` and `\0` have none, so such a section
// is shown as its literal text.
bool has_digit_placeholder(std::string_view s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == '\\') ++i;
    else if (!quoted && (s[i] == '#' || s[i] == '0')) return true;
  }
  return false;
}

// Literal text of a section part: quotes and backslashes removed, colour tags
// such as "[red]" dropped.
std::string literal(std::string_view s) {
  // Inside quotes everything, backslashes included, is kept as written, and a '[' with no later
  // ']' stays an ordinary character. Example: `[red]"USD "\-` gives `USD -`.
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == '\\' && i + 1 < s.size()) {
      out += s[++i];
      continue;
    }
    if (!quoted && c == '[') {
      auto close = s.find(']', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// A comma follows each digit whose count of digits still to come is a positive multiple of three:
// "1234567" gives "1,234,567".
std::string group_thousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

// A number section split into the text before its digit pattern, the
// pattern (from the first placeholder to the last) and the text after it.
struct NumberPattern {
  std::string_view prefix, pattern, suffix;
  // The pattern's fraction: the places it shows at most and at least.
  int max_frac = 0, min_frac = 0;
};

NumberPattern number_pattern(std::string_view section) {
  size_t start = std::string_view::npos, end = 0;
  bool quoted = false;
  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    if (c == '"') { quoted = !quoted; continue; }
    if (c == '\\') { ++i; continue; }
    if (quoted) continue;
    if (c == '#' || c == '0' || ((c == '.' || c == ',') && start != std::string_view::npos) ||
        (c == '.' && i + 1 < section.size() && (section[i + 1] == '0' || section[i + 1] == '#'))) {
      if (start == std::string_view::npos) start = i;
      end = i + 1;
    } else if (start != std::string_view::npos) {
      break;
    }
  }
  NumberPattern p;
  p.prefix = section.substr(0, start);
  p.pattern = start == std::string_view::npos ? std::string_view{} : section.substr(start, end - start);
  p.suffix = start == std::string_view::npos ? std::string_view{} : section.substr(end);
  const auto point = p.pattern.find('.');
  const std::string_view frac_pat = point == std::string_view::npos ? std::string_view{} : p.pattern.substr(point + 1);
  // max_frac counts the fraction's placeholders, and min_frac is the position of its last '0'. So
  // "0.0#" gives 2 and 1, and ".#0" gives 2 and 2, because a '0' forces every place before it.
  for (char c : frac_pat) {
    if (c == '0' || c == '#') ++p.max_frac;
    if (c == '0') p.min_frac = p.max_frac;
  }
  return p;
}

std::string format_number_section(Decimal value, std::string_view section) {
  const NumberPattern np = number_pattern(section);
  const std::string_view prefix = np.prefix, pattern = np.pattern, suffix = np.suffix;
  // Any '%' around the pattern, quoted or not, scales the value first: 0.125 with "0.0%" becomes
  // 12.5 and shows "12.5%".
  if (prefix.find('%') != std::string_view::npos || suffix.find('%') != std::string_view::npos)
    value = value * Decimal(100);

  auto point = pattern.find('.');
  std::string_view int_pat = pattern.substr(0, point);
  int min_int = 0;
  bool grouping = false;
  for (char c : int_pat) {
    if (c == '0') ++min_int;
    if (c == ',') grouping = true;
  }
  const int max_frac = np.max_frac, min_frac = np.min_frac;

  // The value is rounded to the most places the mask shows. Its sign is dropped because
  // format_value adds it.
  Decimal rounded = value.round(max_frac);
  if (rounded.sign() < 0) rounded = -rounded;
  std::string plain = rounded.to_string();  // digits with rounded's own scale
  std::string int_digits = plain, frac_digits;
  auto dot = plain.find('.');
  if (dot != std::string::npos) {
    int_digits = plain.substr(0, dot);
    frac_digits = plain.substr(dot + 1);
  }
  while (static_cast<int>(frac_digits.size()) < max_frac) frac_digits += '0';
  // After padding to max_frac, the fraction is cut to max_frac and then stripped of trailing zeros
  // down to min_frac. For example, 2 with "0.0#" pads to "00" and ends as "0", so it shows as 2.0.
  if (static_cast<int>(frac_digits.size()) > max_frac) frac_digits.resize(max_frac);
  while (static_cast<int>(frac_digits.size()) > min_frac && !frac_digits.empty() && frac_digits.back() == '0')
    frac_digits.pop_back();
  // Leading zeros come only from '0' placeholders.
  size_t nz = int_digits.find_first_not_of('0');
  // Without a '0' placeholder a zero integer part disappears: 0.5 with "#.##" shows ".5", and with
  // "0.##" it shows "0.5".
  int_digits = nz == std::string::npos ? std::string() : int_digits.substr(nz);
  while (static_cast<int>(int_digits.size()) < min_int) int_digits.insert(int_digits.begin(), '0');
  if (grouping) int_digits = group_thousands(int_digits);

  std::string out = literal(prefix) + int_digits;
  if (!frac_digits.empty()) out += "." + frac_digits;
  // When no digit is left, as for 0 with "#.##", a single "0" is still shown.
  if (int_digits.empty() && frac_digits.empty()) out += "0";
  out += literal(suffix);
  return out;
}

std::string format_text(const std::string& text, std::string_view mask) {
  // Text beyond the last '@' is dropped and missing characters become blanks. Other mask
  // characters are copied as they stand: "202401" with "@@@@-@@" gives "2024-01".
  if (mask.find('@') == std::string_view::npos) return text;
  // Each '@' takes one whole character, never a piece of one.
  std::string out;
  size_t pos = 0;
  for (char c : mask) {
    if (c == '@') {
      if (pos < text.size()) {
        size_t n = utf8_char_size(text, pos);
        out.append(text, pos, n);
        pos += n;
      } else {
        out += ' ';
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string format_value(const Value& v, std::string_view mask) {
  if (is_general(mask)) return general_text(v);
  std::vector<std::string> sections = split_sections(mask);
  if (v.is_null()) return sections.size() >= 4 ? literal(sections[3]) : std::string();
  if (v.is_text()) return format_text(v.text(), sections[0]);
  if (!v.is_number()) return general_text(v);

  Decimal d = v.to_decimal();
  const std::string* section = &sections[0];
  bool negative = d.sign() < 0;
  bool own_negative = false;
  // The zero section needs at least three sections and the negative one at least two. A negative
  // value shown by its own section gets no '-' here, so its literals mark the sign: -1234 with
  // "#,##0;(#,##0)" gives "(1,234)".
  if (d.is_zero() && sections.size() >= 3) {
    section = &sections[2];
  } else if (negative && sections.size() >= 2) {
    section = &sections[1];
    own_negative = true;
  }
  // A section without placeholders shows only its literal, so a zero section "nil" shows "nil". An
  // empty first section falls back to general text, while an empty negative or zero section shows
  // nothing.
  if (!has_digit_placeholder(*section)) {
    std::string lit = literal(*section);
    if (lit.empty() && section == &sections[0]) return general_text(v);
    return lit;
  }
  std::string body = format_number_section(negative ? -d : d, *section);
  // A value that rounds to zero shows no sign.
  bool shows_digit = body.find_first_of("123456789") != std::string::npos;
  // -0.004 with "0.00" rounds to "0.00" and so shows without '-'.
  if (negative && !own_negative && shows_digit) return "-" + body;
  return body;
}

std::optional<int> mask_decimal_places(std::string_view mask) {
  if (is_general(mask) || is_date_mask(mask)) return std::nullopt;
  const std::vector<std::string> sections = split_sections(mask);
  if (sections.empty() || !has_digit_placeholder(sections[0])) return std::nullopt;
  return number_pattern(sections[0]).max_frac;
}

bool is_date_mask(std::string_view mask) {
  const std::string m = to_lower(mask);
  // Any '#', '0' or '@' rules a date mask out. Otherwise it needs "yyyy" plus some 'm' and 'd', in
  // any case and order, so "yyyy/mm/dd" counts and "dd.mm.yy" does not.
  if (m.find_first_of("#0@") != std::string::npos) return false;
  return m.find("yyyy") != std::string::npos && m.find('m') != std::string::npos && m.find('d') != std::string::npos;
}

// Digits and '.' are collected in order, and only one '-' or '(' is taken. "(1,234)" gives -1234
// and "12-" gives -12, while "2024-01" and "--5" give nullopt. Bytes of 0x80 and above are skipped
// one by one.
std::optional<Decimal> parse_masked_number(std::string_view text, std::string_view mask) {
  std::string digits;
  bool negative = false;
  bool percent = false;
  bool sign_after_digits = false;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.') {
      // A sign stands before the number or after it, never inside ("2024-01").
      if (sign_after_digits) return std::nullopt;
      digits += c;
    } else if (c == '-' || c == '(') {
      if (negative) return std::nullopt;
      negative = true;
      sign_after_digits = !digits.empty();
    } else if (c == '%') {
      percent = true;
    } else if (c == ',' || c == ' ' || c == '+' || c == ')' || c == '$') {
      continue;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      continue;  // currency signs such as "￥"
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  auto d = Decimal::parse(digits);
  if (!d) return std::nullopt;
  // A '%' in the text divides only when the mask holds one too, so "50%" read through "0" gives
  // 50.
  if (percent && mask.find('%') != std::string_view::npos) *d = *d / Decimal(100);
  if (negative) *d = -*d;
  return d;
}

}  // namespace rt::dw
