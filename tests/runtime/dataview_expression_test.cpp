// The data-view expression language and display formats, as the definitions,
// filters and Find conditions of the module use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/dataview/expression.h"
#include "runtime/dataview/format.h"

namespace {

using rt::Decimal;
using rt::Value;
using rt::dw::Expression;

// Three rows of a small list.
class Rows : public rt::dw::ExpressionContext {
 public:
  // Finds the column by name and returns false when it does not exist, which makes evaluation
  // fail, as with "no_such_column = 1". A known column returns true even for a row outside 1..3,
  // and the value is then null.
  bool lookup(std::string_view name, long row, Value& out) const override {
    auto it = cols_.find(std::string(name));
    if (it == cols_.end()) return false;
    // Rows are 1-based, so row 2 reads index 1. A column with no stored value in a row gives null,
    // which row 3 uses to test how null spreads.
    out = (row >= 1 && row <= 3) ? it->second[static_cast<size_t>(row - 1)] : Value();
    return true;
  }
  long row_count() const override { return 3; }

 private:
  // Each vector holds rows 1, 2 and 3 in order. Row 3 is null for p_total and department, so
  // sum(p_total) over all rows is 100.50 + 20.25 = 120.75.
  std::map<std::string, std::vector<Value>> cols_{
      {"p_total", {Value(*Decimal::parse("100.50")), Value(*Decimal::parse("20.25")), Value()}},
      {"p_qty", {Value(2), Value(3), Value(4)}},
      {"department", {Value("财务部"), Value("O'Brien \"Ltd\""), Value()}},
      {"p_id", {Value("A1"), Value("B2"), Value("C3")}},
      {"least", {Value(static_cast<long long>(INT64_MIN)), Value(), Value()}},
      // Longer than any short-string buffer, so a copy of it lives on the heap.
      {"lvname", {Value("办公设备-电脑-笔记本-ThinkPad-X1-Carbon-第十一代-二〇二三款"), Value(), Value()}},
  };
};

// Decimals are normalized, so 120.750 and 120.75 show the same. Null is shown as "null" so it
// stays apart from an empty text.
std::string show(const Value& v) {
  if (v.is_null()) return "null";
  if (v.is_decimal()) return v.decimal().normalized().to_string();
  return v.to_text();
}

TEST(DataViewExpression, EvaluatesTheDefinitionsExpressions) {
  struct Case {
    const char* expression;
    long row;
    const char* expected;
  };
  // Row 1 has Mod(1,2)=1, so rgb(255,255,255) gives 255 + 255*256 + 255*65536 = 16777215. Row 2
  // gives 245 + 251*256 + 254*65536 = 16710645. Inside a literal, a tilde escapes the quote after
  // it. Positions count characters and start at 1: "办公设备-电脑-笔记本-" is 12 characters, so ThinkPad
  // starts at 13. Round moves halves away from zero in both signs.
  const Case cases[] = {
      {"if ( Mod(getrow(),2)=0,rgb(245,251,254),rgb(255,255,255))", 1, "16777215"},
      {"if ( Mod(getrow(),2)=0,rgb(245,251,254),rgb(255,255,255))", 2, "16710645"},
      {"getrow()", 3, "3"},
      {"sum(p_total for all)", 1, "120.75"},
      {"sum(p_total)", 2, "120.75"},
      {"count(p_total for all)", 1, "2"},
      {"avg(p_qty for all)", 1, "3"},
      {"max(p_qty for all)", 1, "4"},
      {"p_qty * 2 + 1", 2, "7"},
      {"p_total / 2", 1, "50.25"},
      {"p_total + 1", 3, "null"},             // null operand gives null
      {"p_total > 0", 3, "0"},                // comparison with null is false
      {"not (p_total > 0)", 3, "1"},
      {"p_id + '-' + String(p_qty)", 1, "A1-2"},
      {"String(p_total, '###,##0.00')", 1, "100.50"},
      {"String(1234567.891, '#,##0.00')", 1, "1,234,567.89"},
      {"(department ='财务部')", 1, "1"},
      {"department = 'O~'Brien ~\"Ltd~\"'", 2, "1"},
      {"department = \"O~'Brien ~\"Ltd~\"\"", 2, "1"},
      {"p_id in ('B2', 'C3')", 2, "1"},
      {"p_id like 'A%'", 1, "1"},
      {"len('资产A')", 1, "5"},
      {"upper(p_id) = 'A1' and p_qty >= 2 or p_qty = 4", 3, "1"},
      {"'[' + trim('  a b  ') + ']'", 1, "[a b]"},
      {"'[' + lefttrim('  a ') + righttrim(' b  ') + ']'", 1, "[a  b]"},
      {"lower('AbC资')", 1, "abc资"},
      {"Round(2.345, 2)", 1, "2.35"},
      {"Round(-2.345, 2)", 1, "-2.35"},
      {"mid('abcdef', 2, 3)", 1, "bcd"},
      {"left(lvname, 5)", 1, "办公设备-"},
      {"right(lvname, 4)", 1, "〇二三款"},
      {"mid(lvname, 6, 2)", 1, "电脑"},
      {"pos(lvname, 'ThinkPad')", 1, "13"},
      {"replace(lvname, 1, 5, '')", 1, "电脑-笔记本-ThinkPad-X1-Carbon-第十一代-二〇二三款"},
      {"isnull(p_total)", 3, "1"},
      {"year('2024-03-05') * 100 + month('2024-03-05')", 1, "202403"},
      {"2 ^ 10", 1, "1024"},
      {"-p_qty", 1, "-2"},
  };
  Rows ctx;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    auto e = Expression::parse(c.expression);
    ASSERT_NE(e, nullptr);
    // ok starts false, so a case passes only if evaluate sets it true.
    bool ok = false;
    Value v = e->evaluate(ctx, c.row, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(show(v), c.expected);
  }
}

TEST(DataViewExpression, RefusesWhatItCannotRead) {
  // Unclosed literals and calls, a dangling operator, two operands in a row, an unknown symbol and
  // the empty text are all refused at parse time, and each refusal fills the error text.
  for (const char* text : {"p_id = 'open", "if(1,2", "p_qty +", "a b", "p_qty $ 2", ""}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_EQ(Expression::parse(text, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  Rows ctx;
  // These parse but fail when evaluated: an unknown column, an unknown function, division by zero,
  // and text minus a number. Each gives null and clears ok.
  for (const char* text : {"no_such_column = 1", "nosuchfunction(1)", "p_qty / 0", "p_id - 1"}) {
    SCOPED_TRACE(text);
    auto e = Expression::parse(text);
    ASSERT_NE(e, nullptr);
    // ok starts true, so the test shows that evaluate clears it.
    bool ok = true;
    EXPECT_TRUE(e->evaluate(ctx, 1, &ok).is_null());
    EXPECT_FALSE(ok);
  }
}

// Whole numbers carry on as decimals where a long cannot hold the result, the
// smallest long's magnitude too; what a decimal cannot hold either fails the
// evaluation, as any overflow does.
TEST(DataViewExpression, TheSmallestLongStaysDefined) {
  struct Case {
    const char* expression;
    const char* expected;  // null: the evaluation fails
  };
  // The magnitude of least is 9223372036854775808, one more than the largest long, so abs and
  // negation carry on as decimals. rgb(0, least, 0) is least * 256 = -2361183241434822606848.
  // least ^ 2 does not fit a decimal, so that evaluation fails.
  const Case cases[] = {
      {"abs(least)", "9223372036854775808"},
      {"-least", "9223372036854775808"},
      {"abs(least + 1)", "9223372036854775807"},
      {"least ^ 1", "-9223372036854775808"},
      {"2 ^ 63", "9223372036854775808"},
      {"(-2) ^ 63", "-9223372036854775808"},
      {"1 ^ least", "1"},
      {"(-1) ^ least", "1"},
      {"mod(least, -1)", "0"},
      {"rgb(0, least, 0)", "-2361183241434822606848"},
      {"least ^ 2", nullptr},
      {"2 ^ least", nullptr},
      {"0 ^ least", nullptr},
  };
  Rows ctx;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    auto e = Expression::parse(c.expression);
    ASSERT_NE(e, nullptr);
    bool ok = false;
    const Value v = e->evaluate(ctx, 1, &ok);
    // ok must be true exactly when a value is expected, and a failed evaluation must give null.
    EXPECT_EQ(ok, c.expected != nullptr);
    EXPECT_EQ(show(v), c.expected != nullptr ? c.expected : "null");
  }
}

TEST(DataViewExpression, QuotedTextCannotLeaveItsLiteral) {
  Rows ctx;
  // A value holding quotes and a would-be condition stays one compared text.
  const std::string hostile = "x' or '1'='1";
  // The quoting escapes the quotes in the value, so the whole value stays one text literal and is
  // not read as an or-condition.
  auto e = Expression::parse("p_id = '" + rt::dw::quote_expression_text(hostile) + "'");
  ASSERT_NE(e, nullptr);
  // No row's p_id equals that text, so every row compares false.
  for (long row = 1; row <= 3; ++row) EXPECT_EQ(show(e->evaluate(ctx, row)), "0");
}

TEST(DataViewFormat, ShowsValuesThroughMasks) {
  struct Case {
    Value value;
    const char* mask;
    const char* expected;
  };
  // Rounding moves halves away from zero, and -0.004 rounds to 0.00 with no minus sign. The
  // sections after ';' are positive, negative, zero and null. An empty mask or [general] shows the
  // normalized number. Each '@' takes one character of a text. A text under a numeric mask is
  // shown as it is.
  const Case cases[] = {
      {Value(*Decimal::parse("1234.5")), "###,##0.00", "1,234.50"},
      {Value(*Decimal::parse("-1234.5")), "###,##0.00", "-1,234.50"},
      {Value(*Decimal::parse("0.005")), "0.00", "0.01"},
      {Value(*Decimal::parse("-0.005")), "0.00", "-0.01"},
      {Value(*Decimal::parse("-0.004")), "0.00", "0.00"},
      {Value(*Decimal::parse("2.500000")), "[general]", "2.5"},
      {Value(*Decimal::parse("2.500000")), "", "2.5"},
      {Value(*Decimal::parse("0.25")), "0%", "25%"},
      {Value(*Decimal::parse("5")), "#,##0.##", "5"},
      {Value(*Decimal::parse("5.1")), "#,##0.##", "5.1"},
      {Value(*Decimal::parse("-3")), "#,##0;(#,##0)", "(3)"},
      {Value(0), "#,##0;(#,##0);零", "零"},
      {Value(), "#,##0;-#,##0;0;无", "无"},
      {Value(), "###,##0.00", ""},
      {Value(12), "000", "012"},
      {Value("12345"), "@@@-@@", "123-45"},
      {Value("资产"), "###,##0.00", "资产"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(rt::dw::format_value(c.value, c.mask), c.expected);
  }
}

TEST(DataViewFormat, ReadsNumbersTypedThroughMasks) {
  // Reading reverses the mask: the grouping commas are dropped, the parenthesized section gives a
  // negative, and a percent divides by 100. Trailing letters or an empty text give no value.
  EXPECT_EQ(rt::dw::parse_masked_number("1,234.50", "###,##0.00"), Decimal::parse("1234.50"));
  EXPECT_EQ(rt::dw::parse_masked_number("(12)", "#,##0;(#,##0)"), Decimal::parse("-12"));
  EXPECT_EQ(rt::dw::parse_masked_number("25%", "0%"), Decimal::parse("0.25"));
  EXPECT_FALSE(rt::dw::parse_masked_number("12a", "0.00").has_value());
  EXPECT_FALSE(rt::dw::parse_masked_number("", "0.00").has_value());
}

}  // namespace
