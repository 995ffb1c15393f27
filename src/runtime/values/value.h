// The runtime's values: text, long, exact decimal and blob, each with a null state.
//
// The runtime's rules for null hold here: an arithmetic operation with a null
// operand gives null, and a comparison with null is false (so both a == b and
// a != b are false when either side is null). Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/values/decimal.h"

namespace rt {

using Blob = std::vector<std::uint8_t>;

enum class ValueType { Null, Text, Long, Decimal, Blob };

class Value {
 public:
  Value() = default;  // null
  Value(std::string s) : v_(std::move(s)) {}  // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT
  Value(int v) : v_(int64_t{v}) {}  // NOLINT
  Value(long v) : v_(int64_t{v}) {}  // NOLINT
  Value(long long v) : v_(int64_t{v}) {}  // NOLINT
  Value(Decimal d) : v_(d) {}  // NOLINT
  Value(Blob b) : v_(std::move(b)) {}  // NOLINT

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool is_null() const { return v_.index() == 0; }
  bool is_text() const { return type() == ValueType::Text; }
  bool is_long() const { return type() == ValueType::Long; }
  bool is_decimal() const { return type() == ValueType::Decimal; }
  bool is_blob() const { return type() == ValueType::Blob; }
  bool is_number() const { return is_long() || is_decimal(); }

  // Direct access; the caller has checked the type.
  const std::string& text() const { return std::get<std::string>(v_); }
  int64_t long_value() const { return std::get<int64_t>(v_); }
  const Decimal& decimal() const { return std::get<Decimal>(v_); }
  const Blob& blob() const { return std::get<Blob>(v_); }

  // Conversions as the runtime's String()/Long()/Dec() do them: a number
  // becomes its plain text, a text is parsed (0 when it is not a number).
  // A null stays null in the Value forms; the plain forms give "" / 0.
  std::string to_text() const;
  int64_t to_long() const;
  Decimal to_decimal() const;

  // Value comparison by the runtime's rules: false when either side is null.
  // Numbers compare by value across long and decimal; texts byte-wise.
  // Values of kinds that do not compare (a text and a number) are unequal:
  // != is true, ==, <, >, <= and >= are false.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b);
  friend bool operator<(const Value& a, const Value& b);
  friend bool operator>(const Value& a, const Value& b);
  friend bool operator<=(const Value& a, const Value& b);
  friend bool operator>=(const Value& a, const Value& b);

  // Same content, null equal to null: for tests and change detection.
  bool same_as(const Value& other) const { return v_ == other.v_; }

  // Arithmetic: null operand gives null; long op long stays long (except
  // division, which gives a decimal, and a result beyond 64 bits, which carries
  // on as a decimal); any decimal operand gives a decimal; text + text
  // concatenates. Other combinations throw std::logic_error, division by zero
  // throws DivideByZero.
  friend Value operator+(const Value& a, const Value& b);
  friend Value operator-(const Value& a, const Value& b);
  friend Value operator*(const Value& a, const Value& b);
  friend Value operator/(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, std::string, int64_t, Decimal, Blob> v_;
};

}  // namespace rt
