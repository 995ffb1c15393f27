// Runtime values: the null rules, the kinds results take, conversions; and the
// GBK views of texts that every length and limit is counted in.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/values/gbk.h"
#include "runtime/values/value.h"

namespace {

using rt::Decimal;
using rt::Value;
using rt::ValueType;

Value Dv(const char* text) { return Value(*Decimal::parse(text)); }

TEST(Value, NullOperandGivesNull) {
  const Value null;
  const Value operands[] = {Value(3), Dv("2.5"), null};
  for (const Value& other : operands) {
    EXPECT_TRUE((null + other).is_null());
    EXPECT_TRUE((other + null).is_null());
    EXPECT_TRUE((null - other).is_null());
    EXPECT_TRUE((other * null).is_null());
    EXPECT_TRUE((other / null).is_null());
    EXPECT_TRUE((null / other).is_null());
  }
  EXPECT_TRUE((Value("a") + null).is_null());
  EXPECT_TRUE((Value(0) / null).is_null());  // no division by zero is even tried
}

TEST(Value, ComparisonWithNullIsFalse) {
  const Value null;
  const Value others[] = {Value(1), Dv("1.0"), Value(""), null};
  for (const Value& v : others) {
    for (const auto& [a, b] : {std::pair{null, v}, std::pair{v, null}}) {
      EXPECT_FALSE(a == b);
      EXPECT_FALSE(a != b);
      EXPECT_FALSE(a < b);
      EXPECT_FALSE(a > b);
      EXPECT_FALSE(a <= b);
      EXPECT_FALSE(a >= b);
    }
  }
  EXPECT_TRUE(null.same_as(Value()));  // change detection still sees null as null
}

TEST(Value, ComparesNumbersAcrossKinds) {
  EXPECT_TRUE(Value(1) == Dv("1.00"));
  EXPECT_FALSE(Value(1) != Dv("1.00"));
  EXPECT_TRUE(Value(2) > Dv("1.99"));
  EXPECT_TRUE(Dv("-0.5") < Value(0));
  EXPECT_TRUE(Value(5) <= Value(5));
  EXPECT_TRUE(Value("abc") < Value("abd"));
  EXPECT_TRUE(Value("资产") == Value(std::string("资产")));
  // Values of kinds that do not compare are unequal and unordered.
  EXPECT_FALSE(Value("1") == Value(1));
  EXPECT_TRUE(Value("1") != Value(1));
  EXPECT_FALSE(Value("1") < Value(2));
  EXPECT_FALSE(Value("1") >= Value(2));
}

TEST(Value, ResultKinds) {
  struct Case {
    Value result;
    ValueType type;
    const char* text;
  };
  const Case cases[] = {
      {Value(2) + Value(3), ValueType::Long, "5"},
      {Value(2) - Value(3), ValueType::Long, "-1"},
      {Value(4) * Value(3), ValueType::Long, "12"},
      {Value(7) / Value(2), ValueType::Decimal, "3.5"},
      {Value(1) / Value(3), ValueType::Decimal, "0.3333333333333333333333333333"},
      {Value(2) + Dv("0.50"), ValueType::Decimal, "2.50"},
      {Dv("1.5") * Value(2), ValueType::Decimal, "3.0"},
      {Value("ab") + Value("资"), ValueType::Text, "ab资"},
      // Whole numbers that overflow carry on as decimals instead of wrapping.
      {Value(INT64_MAX) + Value(1), ValueType::Decimal, "9223372036854775808"},
      {Value(INT64_MIN) - Value(1), ValueType::Decimal, "-9223372036854775809"},
      {Value(INT64_MAX) * Value(2), ValueType::Decimal, "18446744073709551614"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.result.type(), c.type);
    EXPECT_EQ(c.result.to_text(), c.text);
  }
  EXPECT_THROW(Value(1) / Value(0), rt::DivideByZero);
  EXPECT_THROW(Value("a") - Value("b"), std::logic_error);
  EXPECT_THROW(Value("1") + Value(1), std::logic_error);
}

TEST(Value, Conversions) {
  struct Case {
    Value v;
    const char* text;
    int64_t as_long;
    const char* as_decimal;
  };
  const Case cases[] = {
      {Value(), "", 0, "0"},
      {Value(-42), "-42", -42, "-42"},
      {Dv("1.50"), "1.50", 1, "1.50"},
      {Dv("-7.9"), "-7.9", -7, "-7.9"},
      {Value(" 12.7 "), " 12.7 ", 12, "12.7"},
      {Value("abc"), "abc", 0, "0"},
      {Value(""), "", 0, "0"},
      {Value(rt::Blob{'h', 'i'}), "hi", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.v.to_text(), c.text);
    EXPECT_EQ(c.v.to_long(), c.as_long);
    EXPECT_EQ(c.v.to_decimal().to_string(), c.as_decimal);
  }
}

TEST(Gbk, LengthCountsGbkBytes) {
  struct Case {
    const char* text;
    long length;
  };
  const Case cases[] = {
      {"", 0},
      {"A1", 2},
      {"资产编号:A1", 11},
      {"（全角）", 8},
      {"\xE2\x82\xAC", 1},          // the euro sign is one byte in code page 936
      {"\xF0\x9F\x98\x80", 2},      // no GBK form: counts two
      {"a\xFF" "b", 3},             // a stray byte counts one and does not stop the count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::gbk_length(c.text), c.length) << c.text;
  }
}

TEST(Gbk, ConvertsBothWays) {
  const auto gbk = rt::to_gbk("资产A");
  ASSERT_TRUE(gbk.has_value());
  EXPECT_EQ(*gbk, "\xD7\xCA\xB2\xFA" "A");
  EXPECT_EQ(rt::from_gbk(*gbk), "资产A");
  EXPECT_EQ(rt::to_gbk(""), "");
  EXPECT_FALSE(rt::to_gbk("\xF0\x9F\x98\x80").has_value());
  EXPECT_FALSE(rt::from_gbk("\xD7").has_value());  // a lead byte without its trail byte
  // A long text that outgrows the first output buffer.
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "资";
  EXPECT_EQ(rt::to_gbk(long_text)->size(), 10000u);
  EXPECT_EQ(rt::from_gbk(*rt::to_gbk(long_text)), long_text);
}

TEST(Gbk, ThreadsKeepTheirOwnConverters) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        if (rt::gbk_length("资产编号:A1") != 11 || rt::from_gbk(*rt::to_gbk("折旧统计")) != "折旧统计") {
          ++failures[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
