// The data-view expression language: computed fields, attribute expressions
// ("if ( Mod(getrow(),2)=0,rgb(245,251,254),rgb(255,255,255))"), filters,
// sort keys and Find conditions.
//
// An expression is parsed once and evaluated for a row of a view through an
// ExpressionContext, which answers column values and the row count. Texts are
// quoted with ' or " and use the runtime's escapes (~' ~" ~~ ~t ~n ~r), so a
// quote inside a compared value has no special meaning once escaped.
//
// Values follow the runtime's null rules: arithmetic with null gives null, a
// comparison with null is false. Booleans are longs 1 and 0.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/values/value.h"

namespace rt::dw {

class ExpressionContext {
 public:
  virtual ~ExpressionContext() = default;
  // The value of column or computed field `name` in `row` (1-based). False
  // when the view has no such name.
  virtual bool lookup(std::string_view name, long row, Value& out) const = 0;
  virtual long row_count() const = 0;
  virtual long current_row() const { return 0; }
};

class Expression {
 public:
  struct Node;

  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // nullptr and `error` filled when the text is not a valid expression.
  static std::unique_ptr<Expression> parse(std::string_view text, std::string* error = nullptr);

  // The value for `row`. `ok` is set false when evaluation fails (an unknown
  // column or function, a division by zero); the value is then null.
  Value evaluate(const ExpressionContext& ctx, long row, bool* ok = nullptr) const;

  const std::string& text() const { return text_; }

 private:
  Expression();
  std::unique_ptr<Node> root_;
  std::string text_;
};

// True for a long or decimal that is not zero, and for the texts "true"/"yes".
bool is_true(const Value& v);

// One-off parse and evaluation; null (and ok false) on any error.
Value evaluate_expression(std::string_view text, const ExpressionContext& ctx, long row,
                          bool* ok = nullptr);

// today() answers this date ("YYYY-MM-DD") while set, the system date otherwise.
void set_expression_today(std::optional<std::string> date);

// The text placed inside a quoted literal of an expression, with every quote
// and tilde escaped the runtime's way: "O'Brien" -> "O~'Brien".
std::string quote_expression_text(std::string_view text);

}  // namespace rt::dw
