// The syntax of Modify and Describe strings.
//
// A Modify string holds one or more modifications separated by blanks:
// `name.attribute=value`, `name.attribute='quoted value'` or
// `name.attribute="quoted value"`. Inside quotes the runtime's escapes hold:
// ~' and ~" stand for the quote, ~~ for the tilde, ~t ~n ~r for tab, line
// feed and carriage return. A Describe string lists `name.attribute` items
// separated by blanks, or `Evaluate('expression', row)`.
//
// quote_modify_value() escapes a text for placing inside a quoted value, so
// that whatever it holds can neither end the value nor start another
// modification.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::dw {

struct Modification {
  std::string object;     // as written
  std::string attribute;  // lower case, dotted ("background.color")
  std::string value;      // unescaped
  bool quoted = false;
  int column = 1;         // 1-based position of the item, for error texts
};

// False, with `error` set to the runtime-style message, on a syntax error.
bool parse_modify(std::string_view text, std::vector<Modification>& out, std::string& error);

struct DescribeItem {
  std::string object;     // empty for Evaluate
  std::string attribute;  // lower case
  std::string expression; // Evaluate('expression', row)
  long row = 0;
  bool evaluate = false;
  bool valid = true;      // false for an item that could not be read
};

std::vector<DescribeItem> parse_describe(std::string_view text);

// "Line 1 Column N: incorrect syntax."
std::string modify_syntax_error(int column);

std::string quote_modify_value(std::string_view text);

// Undoes the runtime's tilde escapes.
std::string unescape_tilde(std::string_view text);

}  // namespace rt::dw
