// Parser and evaluator of data-view expressions (see expression.h).
//
// A recursive-descent parser builds a small tree; evaluation walks it. The
// precedence, lowest first: or, and, not, comparisons (= <> != < > <= >= in
// like), + -, * /, ^, unary minus.
#include "runtime/dataview/expression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "runtime/builtins/builtins.h"
#include "runtime/dataview/format.h"
#include "runtime/values/text_util.h"
#include "runtime/values/gbk.h"

namespace rt::dw {

namespace {

// Thrown for any evaluation failure: an unknown name, a wrong operand type, a wrong argument
// count, a division by zero or an unknown function. Expression::evaluate catches it, sets ok to
// false and returns null.
struct EvalError {};

// And and Or are short-circuited in Evaluator::binary. Every other operator evaluates both sides
// first.
enum class Op {
  Add, Sub, Mul, Div, Pow, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Like,
};

}  // namespace

// The kind decides which fields matter. Literal uses value and Name uses name. Negate and Not have
// one kid, and Binary has two kids plus op. Call keeps its arguments in kids. In keeps the tested
// value first and each candidate after it.
struct Expression::Node {
  enum Kind { Literal, Name, Negate, Not, Binary, Call, In } kind = Literal;
  Value value;          // Literal
  std::string name;     // Name, Call (lower case for calls)
  Op op = Op::Add;      // Binary
  // The evaluator below never reads this flag. Aggregates run over rows 1 to row_count either way.
  bool for_all = false; // aggregate calls
  std::vector<std::unique_ptr<Node>> kids;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

// ------------------------------------------------------------------ lexer

enum class Tok { End, Number, String, Ident, Op, LParen, RParen, Comma };

// pos is the zero-based byte offset where the token starts. Error messages add one to it to report
// a one-based position.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, operator or the unescaped string
  Value number;
  size_t pos = 0;
};

// Expression::parse catches this and copies the message into the caller's error string.
struct ParseError {
  std::string message;
};

// Hands out tokens on demand. pos_ only moves forward, and the Parser keeps exactly one token of
// lookahead.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // After skipping spaces, the first character picks the token: a quote gives a string, and a
  // digit (or a dot followed by a digit) gives a number. An identifier start gives Ident, and
  // anything else is an operator or punctuation. At the end of the text it keeps returning a
  // Tok::End token positioned at the end.
  Token next() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
    Token t;
    t.pos = pos_;
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    // Either quote opens a string, and only the same quote closes it, so 'a"b' is the text a"b.
    if (c == '\'' || c == '"') return string_token(c);
    // A leading dot is a number only when a digit follows, so ".5" lexes while a lone "." reaches
    // the error below.
    if ((c >= '0' && c <= '9') || (c == '.' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9'))
      return number_token();
    if (is_ident_start(c)) {
      size_t b = pos_;
      while (pos_ < s_.size() && is_ident_char(s_[pos_])) ++pos_;
      t.kind = Tok::Ident;
      t.text = std::string(s_.substr(b, pos_ - b));
      return t;
    }
    // The character is consumed before the switch, so the two-character cases below look at the
    // following character.
    ++pos_;
    switch (c) {
      case '(': t.kind = Tok::LParen; return t;
      case ')': t.kind = Tok::RParen; return t;
      case ',': t.kind = Tok::Comma; return t;
      case '+': case '-': case '*': case '/': case '^': case '=':
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        return t;
      case '<':
        t.kind = Tok::Op;
        // "<>" and "<=" are each read as one token.
        if (pos_ < s_.size() && (s_[pos_] == '>' || s_[pos_] == '=')) t.text = std::string("<") + s_[pos_++];
        else t.text = "<";
        return t;
      case '>':
        t.kind = Tok::Op;
        if (pos_ < s_.size() && s_[pos_] == '=') t.text = ">=", ++pos_;
        else t.text = ">";
        return t;
      // "!=" is given the same "<>" text, so the parser has one spelling for not-equal. A lone "!"
      // falls through to the error.
      case '!':
        if (pos_ < s_.size() && s_[pos_] == '=') {
          ++pos_;
          t.kind = Tok::Op;
          t.text = "<>";
          return t;
        }
        break;
      default:
        break;
    }
    // t.pos was taken before the character was consumed, so the reported position is that of the
    // offending character.
    throw ParseError{"unexpected character at " + std::to_string(t.pos + 1)};
  }

 private:
  // Bytes at or above 0x80 count as identifier characters, so a multi-byte UTF-8 name lexes as one
  // identifier.
  static bool is_ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  // Digits and '$' may follow but not start an identifier. "a1$" is one identifier, while "1a"
  // lexes as the number 1 followed by the identifier a.
  static bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9') || c == '$'; }

  // '~' escapes the next character. ~n, ~t and ~r become control characters, and any other
  // character is taken as itself, so 'it~'s' yields it's. Reaching the end of the text without the
  // closing quote throws.
  Token string_token(char quote) {
    Token t;
    t.pos = pos_;
    t.kind = Tok::String;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) throw ParseError{"unterminated text at " + std::to_string(t.pos + 1)};
      char c = s_[pos_++];
      // A '~' that is the text's last character fails this check. It is kept, and the loop then
      // reports the text as unterminated.
      if (c == '~' && pos_ < s_.size()) {
        char e = s_[pos_++];
        switch (e) {
          case 'n': t.text += '\n'; break;
          case 't': t.text += '\t'; break;
          case 'r': t.text += '\r'; break;
          default: t.text += e; break;  // ~' ~" ~~ and any other character as itself
        }
        continue;
      }
      if (c == quote) break;
      t.text += c;
    }
    return t;
  }

  // Scans digits with at most one dot. "1.2.3" stops before the second dot; ".3" then lexes as a
  // separate number, and parse_all rejects it as unexpected text.
  Token number_token() {
    Token t;
    t.pos = pos_;
    t.kind = Tok::Number;
    size_t b = pos_;
    bool dot = false;
    while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || (s_[pos_] == '.' && !dot))) {
      if (s_[pos_] == '.') dot = true;
      ++pos_;
    }
    std::string_view txt = s_.substr(b, pos_ - b);
    auto d = Decimal::parse(txt);
    if (!d) throw ParseError{"bad number at " + std::to_string(b + 1)};
    // A dotless whole number that fits a long becomes a Long: "12" gives Long 12. "12.0", or
    // digits beyond INT64_MAX, give a Decimal.
    if (!dot && d->scale() == 0 && d->mantissa() <= INT64_MAX)
      t.number = Value(static_cast<long long>(d->mantissa()));
    else
      t.number = Value(*d);
    return t;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// ------------------------------------------------------------------ parser

class Parser {
 public:
  // Loading the first token here keeps tok_ as the current unconsumed token throughout.
  explicit Parser(std::string_view s) : lex_(s) { advance(); }

  // After one full expression, only End may remain, so "1 2" fails at the position of the 2.
  NodePtr parse_all() {
    NodePtr n = parse_or();
    if (tok_.kind != Tok::End) throw ParseError{"unexpected text at " + std::to_string(tok_.pos + 1)};
    return n;
  }

 private:
  void advance() { tok_ = lex_.next(); }
  // Keywords are identifiers compared without regard to case, so AND, And and and are the same.
  bool is_keyword(std::string_view k) const { return tok_.kind == Tok::Ident && iequals(tok_.text, k); }
  bool is_op(std::string_view o) const { return tok_.kind == Tok::Op && tok_.text == o; }
  // Consumes the current token if it has the wanted kind, otherwise throws with its position.
  void expect(Tok k, const char* what) {
    if (tok_.kind != k) throw ParseError{std::string("expected ") + what + " at " + std::to_string(tok_.pos + 1)};
    advance();
  }

  // The left-associative loops below pass the tree built so far as the left side, so 1-2-3 becomes
  // (1-2)-3.
  static NodePtr binary(Op op, NodePtr a, NodePtr b) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Binary;
    n->op = op;
    n->kids.push_back(std::move(a));
    n->kids.push_back(std::move(b));
    return n;
  }

  NodePtr parse_or() {
    NodePtr l = parse_and();
    while (is_keyword("or")) {
      advance();
      l = binary(Op::Or, std::move(l), parse_and());
    }
    return l;
  }

  NodePtr parse_and() {
    NodePtr l = parse_not();
    while (is_keyword("and")) {
      advance();
      l = binary(Op::And, std::move(l), parse_not());
    }
    return l;
  }

  // "not" recurses into itself, so "not not x" nests. It binds looser than comparisons, so "not a
  // = b" means not (a = b).
  NodePtr parse_not() {
    if (is_keyword("not")) {
      advance();
      auto n = std::make_unique<Node>();
      n->kind = Node::Not;
      n->kids.push_back(parse_not());
      return n;
    }
    return parse_comparison();
  }

  // Comparisons chain left to right: "a < b = 1" compares the 0 or 1 result of a < b with 1.
  NodePtr parse_comparison() {
    NodePtr l = parse_additive();
    while (true) {
      Op op;
      if (is_op("=")) op = Op::Eq;
      else if (is_op("<>")) op = Op::Ne;
      else if (is_op("<")) op = Op::Lt;
      else if (is_op(">")) op = Op::Gt;
      else if (is_op("<=")) op = Op::Le;
      else if (is_op(">=")) op = Op::Ge;
      else if (is_keyword("like")) op = Op::Like;
      else if (is_keyword("in")) {
        // Each item in "x in (a, b)" is a full expression. The In node becomes the new left side
        // and the loop continues, so a comparison may follow it.
        advance();
        expect(Tok::LParen, "(");
        auto n = std::make_unique<Node>();
        n->kind = Node::In;
        n->kids.push_back(std::move(l));
        n->kids.push_back(parse_or());
        while (tok_.kind == Tok::Comma) {
          advance();
          n->kids.push_back(parse_or());
        }
        expect(Tok::RParen, ")");
        l = std::move(n);
        continue;
      } else {
        return l;
      }
      // The operator token is consumed only once its kind has been chosen. The right side is an
      // additive expression.
      advance();
      l = binary(op, std::move(l), parse_additive());
    }
  }

  NodePtr parse_additive() {
    NodePtr l = parse_multiplicative();
    while (is_op("+") || is_op("-")) {
      Op op = is_op("+") ? Op::Add : Op::Sub;
      advance();
      l = binary(op, std::move(l), parse_multiplicative());
    }
    return l;
  }

  NodePtr parse_multiplicative() {
    NodePtr l = parse_power();
    while (is_op("*") || is_op("/")) {
      Op op = is_op("*") ? Op::Mul : Op::Div;
      advance();
      l = binary(op, std::move(l), parse_power());
    }
    return l;
  }

  // '^' is left-associative: 2^3^2 is (2^3)^2 = 64. Its operands are unary, so -2^2 parses as
  // (-2)^2 = 4.
  NodePtr parse_power() {
    NodePtr l = parse_unary();
    while (is_op("^")) {
      advance();
      l = binary(Op::Pow, std::move(l), parse_unary());
    }
    return l;
  }

  // Unary plus is dropped, and minus nests, so "--3" is Negate(Negate(3)).
  NodePtr parse_unary() {
    if (is_op("-")) {
      advance();
      auto n = std::make_unique<Node>();
      n->kind = Node::Negate;
      n->kids.push_back(parse_unary());
      return n;
    }
    if (is_op("+")) {
      advance();
      return parse_unary();
    }
    return parse_primary();
  }

  NodePtr parse_primary() {
    auto n = std::make_unique<Node>();
    switch (tok_.kind) {
      case Tok::Number:
        n->kind = Node::Literal;
        n->value = tok_.number;
        advance();
        return n;
      case Tok::String:
        n->kind = Node::Literal;
        n->value = Value(tok_.text);
        advance();
        return n;
      // A parenthesised expression is returned as is, without a wrapper node.
      case Tok::LParen: {
        advance();
        NodePtr inner = parse_or();
        expect(Tok::RParen, ")");
        return inner;
      }
      case Tok::Ident: {
        std::string name = tok_.text;
        advance();
        // An identifier not followed by '(' is a Name, except true and false (in any case), which
        // become the Long literals 1 and 0.
        if (tok_.kind != Tok::LParen) {
          if (iequals(name, "true") || iequals(name, "false")) {
            n->kind = Node::Literal;
            n->value = Value(iequals(name, "true") ? 1 : 0);
            return n;
          }
          n->kind = Node::Name;
          n->name = name;
          return n;
        }
        // Consumes '('. The name is lower-cased so that the evaluator's exact string comparisons
        // match any spelling.
        advance();
        n->kind = Node::Call;
        n->name = to_lower(name);
        // Empty parentheses give a call with no kids. After the first argument, commas, "for ..."
        // clauses and "distinct" may come in any order.
        if (tok_.kind != Tok::RParen) {
          n->kids.push_back(parse_or());
          while (true) {
            if (tok_.kind == Tok::Comma) {
              advance();
              n->kids.push_back(parse_or());
            } else if (is_keyword("for")) {
              // Range of an aggregate: "for all", "for group 1", "for page".
              advance();
              n->for_all = true;
              while (tok_.kind == Tok::Ident || tok_.kind == Tok::Number) advance();
            } else if (is_keyword("distinct")) {
              // "distinct" is consumed and leaves no mark on the node.
              advance();
            } else {
              break;
            }
          }
        }
        expect(Tok::RParen, ")");
        return n;
      }
      default:
        throw ParseError{"expected a value at " + std::to_string(tok_.pos + 1)};
    }
  }

  Lexer lex_;
  Token tok_;
};

// ------------------------------------------------------------------ evaluation

std::mutex g_today_mutex;
// When set through set_expression_today, today() returns this text instead of reading the clock.
// It is guarded by g_today_mutex.
std::optional<std::string> g_today;

// Only the override is read under the lock. Without an override, the local date comes back as
// YYYY-MM-DD.
std::string today_text() {
  {
    std::lock_guard lock(g_today_mutex);
    if (g_today) return *g_today;
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Booleans are the Long values 1 and 0, the same as the true and false literals.
Value boolean(bool b) { return Value(b ? 1 : 0); }

// Characters of a UTF-8 text, each kept whole.
std::vector<std::string_view> characters(std::string_view s) {
  // Each view points into s, so the text must outlive them. That is why the callers below first
  // copy a.to_text() into a local.
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_char_size(s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Takes at most count characters starting at index from, stopping at the end. For chars a, b, c,
// from 1 and count 5 give "bc".
std::string join(const std::vector<std::string_view>& chars, size_t from, size_t count) {
  std::string out;
  for (size_t i = from; i < chars.size() && i - from < count; ++i) out += chars[i];
  return out;
}

// Recursive. '%' tries every split of s, including the empty match, and '_' takes one whole UTF-8
// character. Any other pattern byte must equal the text byte exactly. "abc" like "a%c": a matches,
// then % tries "bc", then "c", which matches c.
bool like_match(std::string_view s, std::string_view p) {
  // % any run, _ one character.
  if (p.empty()) return s.empty();
  if (p[0] == '%') {
    for (size_t i = 0; i <= s.size(); ++i)
      if (like_match(s.substr(i), p.substr(1))) return true;
    return false;
  }
  // A non-empty pattern against empty text can match only through a leading '%', which is handled
  // above.
  if (s.empty()) return false;
  if (p[0] == '_') {
    size_t n = utf8_char_size(s, 0);
    return like_match(s.substr(n), p.substr(1));
  }
  return s[0] == p[0] && like_match(s.substr(1), p.substr(1));
}

// Year, month and day of a date text such as "2024-03-05" or "2024/3/5".
bool split_date(std::string_view s, int& y, int& m, int& d) {
  // Takes exactly three digit groups separated by '-', '/' or '.', in any mix, with a digit needed
  // before each separator. "2024/3/5" gives 2024, 3 and 5.
  s = trim(s);
  int parts[3] = {0, 0, 0};
  int idx = 0;
  bool any = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      parts[idx] = parts[idx] * 10 + (c - '0');
      any = true;
    } else if ((c == '-' || c == '/' || c == '.') && idx < 2 && any) {
      ++idx;
      any = false;
    } else {
      return false;
    }
  }
  // The third group must have a digit, so "2024-3-" fails.
  if (idx != 2 || !any) return false;
  y = parts[0];
  m = parts[1];
  d = parts[2];
  if (m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int maxd = days[m - 1];
  // Leap years follow the Gregorian rule: February 2024 and 2000 allow 29 days, and 1900 allows
  // 28.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) maxd = 29;
  return d <= maxd;
}

// Walks a tree against the context, which it holds by reference. row is used for Name lookups,
// while aggregates re-evaluate their argument for every row.
class Evaluator {
 public:
  Evaluator(const ExpressionContext& ctx) : ctx_(ctx) {}

  // Null passes through Negate and Not unchanged.
  Value eval(const Node& n, long row) {
    switch (n.kind) {
      case Node::Literal:
        return n.value;
      case Node::Name: {
        Value v;
        // A name the context cannot resolve aborts the whole evaluation.
        if (!ctx_.lookup(n.name, row, v)) throw EvalError{};
        return v;
      }
      case Node::Negate: {
        Value v = eval(*n.kids[0], row);
        if (v.is_null()) return v;
        if (!v.is_number()) throw EvalError{};
        // Negation is computed as 0 - v, so the value arithmetic decides the result type: -(5)
        // gives Long -5.
        return Value(0) - v;
      }
      case Node::Not: {
        Value v = eval(*n.kids[0], row);
        if (v.is_null()) return v;
        // For a non-null value, is_true decides, so not 'yes' is 0.
        return boolean(!is_true(v));
      }
      case Node::Binary:
        return binary(n, row);
      case Node::In: {
        Value v = eval(*n.kids[0], row);
        // Returns 1 at the first candidate equal to the value. Candidates after it are not
        // evaluated.
        for (size_t i = 1; i < n.kids.size(); ++i)
          if (v == eval(*n.kids[i], row)) return boolean(true);
        return boolean(false);
      }
      case Node::Call:
        return call(n, row);
    }
    return Value();
  }

 private:
  Value binary(const Node& n, long row) {
    if (n.op == Op::And) {
      Value a = eval(*n.kids[0], row);
      // A non-null false left side gives 0 without evaluating the right. A null left side still
      // evaluates the right, but the result is 0 either way, because is_true(null) is false.
      if (!a.is_null() && !is_true(a)) return boolean(false);
      Value b = eval(*n.kids[1], row);
      return boolean(is_true(a) && is_true(b));
    }
    if (n.op == Op::Or) {
      Value a = eval(*n.kids[0], row);
      // A true left side gives 1. Otherwise the right side decides, so null or null is 0 rather
      // than null.
      if (is_true(a)) return boolean(true);
      return boolean(is_true(eval(*n.kids[1], row)));
    }
    Value a = eval(*n.kids[0], row);
    Value b = eval(*n.kids[1], row);
    switch (n.op) {
      case Op::Add:
        // Null on either side gives null. Only text with text or number with number reaches
        // Value's +, so 'a' + 1 fails.
        if (a.is_null() || b.is_null()) return Value();
        if (!(a.is_text() && b.is_text()) && !(a.is_number() && b.is_number())) throw EvalError{};
        return a + b;
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::Pow: {
        if (a.is_null() || b.is_null()) return Value();
        if (!a.is_number() || !b.is_number()) throw EvalError{};
        // DivideByZero from the value arithmetic is turned into EvalError here.
        try {
          if (n.op == Op::Sub) return a - b;
          if (n.op == Op::Mul) return a * b;
          if (n.op == Op::Div) return a / b;
          return power(a, b);
        } catch (const DivideByZero&) {
          throw EvalError{};
        }
      }
      case Op::Eq: return boolean(compare_equal(a, b));
      // Ne is also false when either side is null, so null <> 1 is 0, just as null = 1 is.
      case Op::Ne: return boolean(!a.is_null() && !b.is_null() && !compare_equal(a, b));
      // The ordering comparisons use Value's own operators with no null check.
      case Op::Lt: return boolean(a < b);
      case Op::Gt: return boolean(a > b);
      case Op::Le: return boolean(a <= b);
      case Op::Ge: return boolean(a >= b);
      case Op::Like:
        // Null on either side gives 0. Otherwise both sides are matched as text.
        if (a.is_null() || b.is_null()) return boolean(false);
        return boolean(like_match(a.to_text(), b.to_text()));
      default:
        return Value();
    }
  }

  // Null equals nothing, not even null. A number against text is compared after converting the
  // number to text.
  static bool compare_equal(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return false;
    if (a.is_text() && b.is_number()) return a == Value(b.to_text());
    if (a.is_number() && b.is_text()) return Value(a.to_text()) == b;
    return a == b;
  }

  // A fractional exponent goes through double. A whole exponent uses exact Decimal
  // square-and-multiply, and a negative one inverts the product at the end.
  static Value power(const Value& a, const Value& b) {
    Decimal base = a.to_decimal();
    Decimal e = b.to_decimal();
    // An exponent such as 2.0 has scale > 0 but normalises to scale 0, so it takes the
    // whole-number path as 2.
    if (e.scale() > 0 && !(e.normalized().scale() == 0)) {
      // A fractional exponent is not exact; the runtime answers a double.
      double r = std::pow(base.to_double(), e.to_double());
      auto d = Decimal::from_double(r);
      // If the double result cannot become a Decimal, the result is null.
      return d ? Value(*d) : Value();
    }
    const long long exponent = e.to_long();
    const bool invert = exponent < 0;
    // The exponent's size, unsigned: the smallest long has no positive twin.
    unsigned long long n = invert ? 0ULL - static_cast<unsigned long long>(exponent)
                                  : static_cast<unsigned long long>(exponent);
    // By squaring: a large exponent of 0, 1 or -1 must not take that many steps.
    Decimal r = 1;
    Decimal square = base;
    // For n = 5 (binary 101), r picks up base and base^4, giving base^5 in three iterations.
    while (n > 0) {
      if (n & 1) r = r * square;
      n >>= 1;
      // The last squaring is skipped because its result would never be used.
      if (n > 0) square = square * square;
    }
    // 2^-2 computes 4 and then 1/4 = 0.25. A zero base with a negative exponent divides by zero,
    // which evaluate reports as a failure.
    if (invert) r = Decimal(1) / r;
    // Whole numbers stay whole while the result fits a long; beyond it they
    // carry on as a decimal, as an overflowing sum or product does.
    if (a.is_long() && b.is_long() && !invert) {
      const long long whole = r.to_long();
      if (Decimal(whole) == r) return Value(whole);
    }
    return Value(r);
  }

  // Arguments are evaluated only when asked for, which lets if() evaluate just the chosen branch.
  Value arg(const Node& n, size_t i, long row) {
    if (i >= n.kids.size()) throw EvalError{};
    return eval(*n.kids[i], row);
  }
  // Both bounds on the argument count are inclusive.
  void need(const Node& n, size_t min, size_t max) {
    if (n.kids.size() < min || n.kids.size() > max) throw EvalError{};
  }

  // Evaluates its one argument at rows 1 to row_count, skipping nulls, and count counts the
  // non-null values. With no values, sum is 0, avg is null, and max, min, first and last are null.
  // avg divides a Decimal sum, so its result is Decimal even for longs.
  Value aggregate(const Node& n, long /*row*/) {
    need(n, 1, 1);
    const std::string& f = n.name;
    long count = 0;
    Value acc;
    Value best;
    long rows = ctx_.row_count();
    for (long r = 1; r <= rows; ++r) {
      Value v = eval(*n.kids[0], r);
      if (v.is_null()) continue;
      ++count;
      if (f == "sum" || f == "avg") {
        // sum and avg need numbers; any text value fails the whole evaluation.
        if (!v.is_number()) throw EvalError{};
        acc = acc.is_null() ? v : acc + v;
      } else if (f == "max") {
        if (best.is_null() || v > best) best = v;
      } else if (f == "min") {
        if (best.is_null() || v < best) best = v;
      } else if (f == "first") {
        if (best.is_null()) best = v;
      } else if (f == "last") {
        best = v;
      }
    }
    if (f == "count") return Value(count);
    if (f == "sum") return acc.is_null() ? Value(0) : acc;
    if (f == "avg") return count == 0 ? Value() : Value(acc.to_decimal() / Decimal(count));
    return best;
  }

  Value call(const Node& n, long row) {
    const std::string& f = n.name;
    // max and min with one argument are aggregates. With two arguments they are the row-level
    // functions below.
    if (f == "sum" || f == "count" || f == "avg" || f == "first" || f == "last" ||
        ((f == "max" || f == "min") && n.kids.size() == 1))
      return aggregate(n, row);
    if (f == "if") {
      need(n, 3, 3);
      Value c = arg(n, 0, row);
      // A null condition is not true, so it picks the third argument.
      return is_true(c) ? arg(n, 1, row) : arg(n, 2, row);
    }
    // getrow is the row being evaluated; inside an aggregate, that is the aggregate's loop row.
    if (f == "getrow") return Value(row);
    if (f == "currentrow") return Value(ctx_.current_row());
    if (f == "rowcount") return Value(ctx_.row_count());
    // page and pagecount are always 1 here.
    if (f == "page" || f == "pagecount") return Value(1);
    if (f == "rgb") {
      need(n, 3, 3);
      Value r = arg(n, 0, row), g = arg(n, 1, row), b = arg(n, 2, row);
      if (r.is_null() || g.is_null() || b.is_null()) return Value();
      // Whole parts, added as the language adds: no sum of them overflows.
      const auto whole = [](const Value& v) { return Value(static_cast<long long>(v.to_long())); };
      // The result is r + 256*g + 65536*b: rgb(255,0,0) = 255 and rgb(0,0,255) = 16711680.
      return whole(r) + Value(256) * whole(g) + Value(65536) * whole(b);
    }
    if (f == "mod") {
      need(n, 2, 2);
      Value a = arg(n, 0, row), b = arg(n, 1, row);
      if (a.is_null() || b.is_null()) return Value();
      if (a.is_long() && b.is_long()) {
        if (b.long_value() == 0) throw EvalError{};
        if (b.long_value() == -1) return Value(0);  // the smallest long % -1 overflows in C++
        // C++ % takes the sign of the dividend: mod(-7, 3) = -1.
        return Value(static_cast<long long>(a.long_value() % b.long_value()));
      }
      Decimal x = a.to_decimal(), y = b.to_decimal();
      if (y.is_zero()) throw EvalError{};
      // The truncated quotient keeps that sign rule for decimals: mod(7.5, 2) = 7.5 - 3*2 = 1.5.
      Decimal q = (x / y).truncate(0);
      return Value(x - q * y);
    }
    if (f == "abs") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      // Through the language's subtraction: the smallest long's magnitude is
      // beyond a long and carries on as a decimal.
      if (a.is_long()) return a.long_value() < 0 ? Value(0) - a : a;
      Decimal d = a.to_decimal();
      return Value(d.sign() < 0 ? -d : d);
    }
    if (f == "round" || f == "truncate") {
      need(n, 2, 2);
      Value a = arg(n, 0, row), p = arg(n, 1, row);
      if (a.is_null() || p.is_null()) return Value();
      Decimal d = a.to_decimal();
      // Both functions work on the Decimal form and return a Decimal, even for a Long input.
      int places = static_cast<int>(p.to_long());
      return Value(f == "round" ? d.round(places) : d.truncate(places));
    }
    if (f == "int" || f == "ceiling") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      Decimal d = a.to_decimal();
      Decimal t = d.truncate(0);
      // int rounds toward minus infinity: -2.5 truncates to -2, then drops to -3. ceiling(2.1)
      // gives 3. The result is returned as a Long.
      if (f == "int" && d.sign() < 0 && !(t == d)) t = t - Decimal(1);
      if (f == "ceiling" && d.sign() > 0 && !(t == d)) t = t + Decimal(1);
      return Value(static_cast<long long>(t.to_long()));
    }
    if (f == "max" || f == "min") {
      need(n, 2, 2);
      Value a = arg(n, 0, row), b = arg(n, 1, row);
      if (a.is_null() || b.is_null()) return Value();
      // For equal values, max returns b and min returns a.
      return (f == "max") == (a > b) ? a : b;
    }
    if (f == "isnull") {
      need(n, 1, 1);
      return boolean(arg(n, 0, row).is_null());
    }
    if (f == "isnumber") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return boolean(false);
      if (a.is_number()) return boolean(true);
      // Text counts as a number when it parses as a Decimal.
      return boolean(Decimal::parse(a.text()).has_value());
    }
    if (f == "isdate") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      int y, m, d;
      // Uses the same calendar check as split_date, so "2023-02-29" is false and "2024/2/29" is
      // true.
      return boolean(!a.is_null() && split_date(a.to_text(), y, m, d));
    }
    if (f == "long" || f == "integer" || f == "int") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      return Value(static_cast<long long>(a.to_long()));
    }
    if (f == "dec" || f == "number" || f == "real" || f == "double") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      return Value(a.to_decimal());
    }
    if (f == "string") {
      need(n, 1, 2);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      if (n.kids.size() == 2) {
        Value fmt = arg(n, 1, row);
        // A null format gives the default, the same as the one-argument form.
        return Value(format_value(a, fmt.is_null() ? std::string() : fmt.to_text()));
      }
      return Value(format_value(a, {}));
    }
    if (f == "len") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      return Value(gbk_length(a.to_text()));
    }
    if (f == "trim" || f == "lefttrim" || f == "righttrim" || f == "upper" || f == "lower") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      const std::string s = a.to_text();
      if (f == "trim") return Value(Trim(s));
      if (f == "lefttrim") return Value(LeftTrim(s));
      if (f == "righttrim") return Value(RightTrim(s));
      return Value(f == "upper" ? Upper(s) : Lower(s));
    }
    if (f == "left" || f == "right") {
      need(n, 2, 2);
      Value a = arg(n, 0, row), k = arg(n, 1, row);
      if (a.is_null() || k.is_null()) return Value();
      const std::string text = a.to_text();  // the characters below point into it
      auto chars = characters(text);
      // Counts are in UTF-8 characters. A negative count becomes 0, and a count past the end takes
      // the whole text.
      size_t cnt = static_cast<size_t>(std::max<long long>(0, k.to_long()));
      if (cnt > chars.size()) cnt = chars.size();
      return Value(f == "left" ? join(chars, 0, cnt) : join(chars, chars.size() - cnt, cnt));
    }
    if (f == "mid") {
      need(n, 2, 3);
      Value a = arg(n, 0, row), st = arg(n, 1, row);
      if (a.is_null() || st.is_null()) return Value();
      const std::string text = a.to_text();  // the characters below point into it
      auto chars = characters(text);
      long long start = st.to_long();
      // start is one-based, and anything below 1 acts as 1. mid("abcdef", 3) gives "cdef", and
      // mid("abcdef", 2, 3) gives "bcd".
      if (start < 1) start = 1;
      size_t cnt = chars.size();
      if (n.kids.size() == 3) {
        Value k = arg(n, 2, row);
        if (k.is_null()) return Value();
        cnt = static_cast<size_t>(std::max<long long>(0, k.to_long()));
      }
      return Value(join(chars, static_cast<size_t>(start - 1), cnt));
    }
    if (f == "pos") {
      need(n, 2, 3);
      Value a = arg(n, 0, row), b = arg(n, 1, row);
      if (a.is_null() || b.is_null()) return Value();
      const std::string text = a.to_text();  // the characters below point into it
      auto chars = characters(text);
      const std::string& s = text;
      const std::string sub = b.to_text();
      long long start = n.kids.size() == 3 ? arg(n, 2, row).to_long() : 1;
      if (start < 1) start = 1;
      // The search starts at the byte offset of character start. The byte offset of the match is
      // turned back into a one-based character position: pos("aXbX", "X", 3) finds byte 3 and
      // returns 4.
      size_t byte_start = join(chars, 0, static_cast<size_t>(start - 1)).size();
      auto p = s.find(sub, byte_start);
      // No match, or an empty search text, gives 0.
      if (p == std::string::npos || sub.empty()) return Value(0);
      return Value(static_cast<long long>(characters(std::string_view(s).substr(0, p)).size() + 1));
    }
    if (f == "replace") {
      need(n, 4, 4);
      Value a = arg(n, 0, row), st = arg(n, 1, row), k = arg(n, 2, row), r = arg(n, 3, row);
      if (a.is_null() || st.is_null() || k.is_null() || r.is_null()) return Value();
      const std::string text = a.to_text();  // the characters below point into it
      auto chars = characters(text);
      size_t start = static_cast<size_t>(std::max<long long>(1, st.to_long())) - 1;
      size_t cnt = static_cast<size_t>(std::max<long long>(0, k.to_long()));
      // Keeps the characters before start, inserts r, then keeps the characters from start+cnt on:
      // replace("abcdef", 2, 3, "Z") gives "aZef".
      return Value(join(chars, 0, start) + r.to_text() + join(chars, start + cnt, chars.size()));
    }
    if (f == "space" || f == "fill") {
      // space(n) repeats one blank, while fill(text, n) takes its count second.
      Value k = arg(n, f == "space" ? 0 : 1, row);
      Value u = f == "space" ? Value(" ") : arg(n, 0, row);
      if (k.is_null() || u.is_null()) return Value();
      std::string unit = u.to_text();
      long long want = k.to_long();
      if (want > (1LL << 24)) throw EvalError{};  // no text of that size is ever shown
      std::string out;
      if (unit.empty()) return Value(out);
      // Whole characters only: a fill with "资" never ends in half of one.
      auto chars = characters(unit);
      // Whole characters are appended in turn while the byte length stays within want: fill("ab",
      // 5) gives "ababa".
      for (size_t i = 0; static_cast<long long>(out.size() + chars[i].size()) <= want; i = (i + 1) % chars.size())
        out += chars[i];
      return Value(out);
    }
    if (f == "today") return Value(today_text());
    if (f == "year" || f == "month" || f == "day") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      int y, m, d;
      if (a.is_null() || !split_date(a.to_text(), y, m, d)) return Value();
      // An invalid date gives null.
      return Value(f == "year" ? y : (f == "month" ? m : d));
    }
    if (f == "date") {
      need(n, 1, 1);
      Value a = arg(n, 0, row);
      int y, m, d;
      if (a.is_null() || !split_date(a.to_text(), y, m, d)) return Value();
      char buf[48];
      // Normalises the date: date("2024/3/5") gives "2024-03-05".
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      return Value(std::string(buf));
    }
    if (f == "asc") {
      Value a = arg(n, 0, row);
      if (a.is_null() || a.to_text().empty()) return Value();
      // Returns the first byte, 0 to 255, not a whole UTF-8 character.
      return Value(static_cast<int>(static_cast<unsigned char>(a.to_text()[0])));
    }
    if (f == "char") {
      Value a = arg(n, 0, row);
      if (a.is_null()) return a;
      return Value(std::string(1, static_cast<char>(a.to_long())));
    }
    // Any other function name fails the evaluation.
    throw EvalError{};
  }

  const ExpressionContext& ctx_;
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// On a syntax error, returns null and fills error if one is given. Names and functions are checked
// only when evaluating.
std::unique_ptr<Expression> Expression::parse(std::string_view text, std::string* error) {
  try {
    Parser p(text);
    NodePtr root = p.parse_all();
    std::unique_ptr<Expression> e(new Expression());
    e->root_ = std::move(root);
    e->text_ = std::string(text);
    return e;
  } catch (const ParseError& err) {
    if (error) *error = err.message;
    return nullptr;
  }
}

// ok starts true and turns false for each caught failure, which returns null, so null with ok true
// is a real null. Other exceptions propagate.
Value Expression::evaluate(const ExpressionContext& ctx, long row, bool* ok) const {
  if (ok) *ok = true;
  try {
    Evaluator ev(ctx);
    return ev.eval(*root_, row);
  } catch (const EvalError&) {
  } catch (const DivideByZero&) {
  } catch (const DecimalOverflow&) {
  } catch (const std::logic_error&) {
    // Operands the value arithmetic refuses (a blob in a sum, ...).
  }
  if (ok) *ok = false;
  return Value();
}

// Non-zero numbers, and the texts "true" or "yes" in any case, are true. Every other text is
// false, including "1".
bool is_true(const Value& v) {
  switch (v.type()) {
    case ValueType::Long: return v.long_value() != 0;
    case ValueType::Decimal: return !v.decimal().is_zero();
    case ValueType::Text: return iequals(v.text(), "true") || iequals(v.text(), "yes");
    default: return false;
  }
}

// Parses the text on every call, and a syntax error is reported only through ok.
Value evaluate_expression(std::string_view text, const ExpressionContext& ctx, long row, bool* ok) {
  auto e = Expression::parse(text);
  if (!e) {
    if (ok) *ok = false;
    return Value();
  }
  return e->evaluate(ctx, row, ok);
}

// nullopt brings back the clock. The text given is returned by today() as is, without any check.
void set_expression_today(std::optional<std::string> date) {
  std::lock_guard lock(g_today_mutex);
  g_today = std::move(date);
}

// Puts '~' before each '~', ''' and '"', the reverse of string_token's escapes: it's becomes
// it~'s. The caller adds the surrounding quotes.
std::string quote_expression_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '~' || c == '\'' || c == '"') out += '~';
    out += c;
  }
  return out;
}

}  // namespace rt::dw
