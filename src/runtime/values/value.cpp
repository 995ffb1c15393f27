// The runtime's values and their null rules.
//
// Arithmetic follows the runtime: a null operand gives null, whole numbers stay
// whole until they would overflow (then they carry on as decimals), and any
// decimal operand makes the result decimal. Comparisons answer false whenever
// either side is null, which is why == and != are not each other's negation.
// Combining values that the runtime would reject at compile time (a text minus
// a number, a blob plus anything) is a programmer error and throws.
#include "runtime/values/value.h"

#include <stdexcept>

namespace rt {

namespace {

// -1, 0, 1 for comparable values; nullopt when the pair is not comparable
// (a null, or values of kinds that do not compare with each other).
std::optional<int> compare_values(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return std::nullopt;
  if (a.is_number() && b.is_number()) {
    if (a.is_long() && b.is_long()) {
      return a.long_value() < b.long_value() ? -1 : (a.long_value() > b.long_value() ? 1 : 0);
    }
    const auto c = a.to_decimal() <=> b.to_decimal();
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.is_text() && b.is_text()) {
    const int c = a.text().compare(b.text());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.is_blob() && b.is_blob()) {
    return a.blob() < b.blob() ? -1 : (a.blob() == b.blob() ? 0 : 1);
  }
  return std::nullopt;
}

[[noreturn]] void bad_operands(const char* op) {
  throw std::logic_error(std::string("operands do not support ") + op);
}

}  // namespace

std::string Value::to_text() const {
  switch (type()) {
    case ValueType::Null: return {};
    case ValueType::Text: return text();
    case ValueType::Long: return std::to_string(long_value());
    case ValueType::Decimal: return decimal().to_string();
    case ValueType::Blob: return std::string(blob().begin(), blob().end());
  }
  return {};
}

int64_t Value::to_long() const {
  switch (type()) {
    case ValueType::Long: return long_value();
    case ValueType::Decimal: return decimal().to_long();
    case ValueType::Text: {
      const auto d = Decimal::parse(text());
      return d ? d->to_long() : 0;
    }
    default: return 0;
  }
}

Decimal Value::to_decimal() const {
  switch (type()) {
    case ValueType::Long: return Decimal(static_cast<long long>(long_value()));
    case ValueType::Decimal: return decimal();
    case ValueType::Text: {
      const auto d = Decimal::parse(text());
      return d ? *d : Decimal();
    }
    default: return Decimal();
  }
}

bool operator==(const Value& a, const Value& b) {
  const auto c = compare_values(a, b);
  return c && *c == 0;
}
bool operator!=(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return false;
  const auto c = compare_values(a, b);
  return !c || *c != 0;  // values of different kinds are simply not equal
}
bool operator<(const Value& a, const Value& b) {
  const auto c = compare_values(a, b);
  return c && *c < 0;
}
bool operator>(const Value& a, const Value& b) {
  const auto c = compare_values(a, b);
  return c && *c > 0;
}
bool operator<=(const Value& a, const Value& b) {
  const auto c = compare_values(a, b);
  return c && *c <= 0;
}
bool operator>=(const Value& a, const Value& b) {
  const auto c = compare_values(a, b);
  return c && *c >= 0;
}

Value operator+(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return Value();
  if (a.is_text() && b.is_text()) return Value(a.text() + b.text());
  if (!a.is_number() || !b.is_number()) bad_operands("+");
  if (a.is_long() && b.is_long()) {
    long long r;
    if (!__builtin_add_overflow(a.long_value(), b.long_value(), &r)) return Value(r);
  }
  return Value(a.to_decimal() + b.to_decimal());
}

Value operator-(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return Value();
  if (!a.is_number() || !b.is_number()) bad_operands("-");
  if (a.is_long() && b.is_long()) {
    long long r;
    if (!__builtin_sub_overflow(a.long_value(), b.long_value(), &r)) return Value(r);
  }
  return Value(a.to_decimal() - b.to_decimal());
}

Value operator*(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return Value();
  if (!a.is_number() || !b.is_number()) bad_operands("*");
  if (a.is_long() && b.is_long()) {
    long long r;
    if (!__builtin_mul_overflow(a.long_value(), b.long_value(), &r)) return Value(r);
  }
  return Value(a.to_decimal() * b.to_decimal());
}

Value operator/(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return Value();
  if (!a.is_number() || !b.is_number()) bad_operands("/");
  return Value(a.to_decimal() / b.to_decimal());
}

}  // namespace rt
