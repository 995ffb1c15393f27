// Reading Modify and Describe strings (see modify_syntax.h).
#include "runtime/dataview/modify_syntax.h"

#include <cstdlib>

#include "runtime/dataview/expression.h"
#include "runtime/values/text_util.h"

namespace rt::dw {

namespace {

// Any character other than t, n and r stands for itself, so ~' ~" ~~ give the quote or the tilde.
char escaped(char e) {
  switch (e) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    default: return e;
  }
}

}  // namespace

std::string modify_syntax_error(int column) {
  return "Line 1 Column " + std::to_string(column) + ": incorrect syntax.";
}

// A '~' as the last character is kept: "a~~b~t" gives "a~b" followed by a tab.
std::string unescape_tilde(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && i + 1 < text.size()) out += escaped(text[++i]);
    else out += text[i];
  }
  return out;
}

// A quoted value escapes the way a quoted text of an expression does.
std::string quote_modify_value(std::string_view text) { return quote_expression_text(text); }

// Each pass of the loop reads one item. m.column is the item's 1-based start, which an unclosed
// quote reports.
bool parse_modify(std::string_view s, std::vector<Modification>& out, std::string& error) {
  size_t i = 0;
  auto fail = [&](size_t at) {
    error = modify_syntax_error(static_cast<int>(at) + 1);
    return false;
  };
  while (true) {
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size()) break;
    Modification m;
    m.column = static_cast<int>(i) + 1;
    size_t name_start = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '=' && s[i] != '\'' && s[i] != '"') ++i;
    std::string_view name = s.substr(name_start, i - name_start);
    while (i < s.size() && is_space(s[i])) ++i;
    // Blanks may stand before '='. When the text ends there, the error points at the item's name.
    if (i >= s.size() || s[i] != '=') return fail(i < s.size() ? i : name_start);
    ++i;
    auto dot = name.find('.');
    // The name splits at its first dot, so further dots stay in the attribute:
    // "t_1.Background.Color" gives object "t_1" and attribute "background.color".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size()) return fail(name_start);
    m.object = std::string(name.substr(0, dot));
    m.attribute = to_lower(name.substr(dot + 1));
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && (s[i] == '\'' || s[i] == '"')) {
      char quote = s[i++];
      m.quoted = true;
      bool closed = false;
      while (i < s.size()) {
        char c = s[i++];
        if (c == '~' && i < s.size()) {
          m.value += escaped(s[i++]);
          continue;
        }
        if (c == quote) {
          closed = true;
          break;
        }
        m.value += c;
      }
      // After the closing quote only a blank or the end may follow: "a.b='x'c.d=1" fails at 'c'.
      if (!closed) return fail(m.column - 1);
      // A quoted value must end its item.
      if (i < s.size() && !is_space(s[i])) return fail(i);
    } else {
      size_t b = i;
      int depth = 0;
      // An unquoted value runs to the next blank outside parentheses, so "t.x=if(a = 1, 2, 3)" is
      // one value. A quote outside parentheses is an error, and a ')' with none open is kept as
      // text.
      while (i < s.size() && (depth > 0 || !is_space(s[i]))) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && depth > 0) --depth;
        if ((s[i] == '\'' || s[i] == '"') && depth == 0) return fail(i);
        ++i;
      }
      m.value = unescape_tilde(s.substr(b, i - b));
    }
    out.push_back(std::move(m));
  }
  // Text that is empty or only blanks is an error at column 1.
  if (out.empty()) {
    error = modify_syntax_error(1);
    return false;
  }
  return true;
}

std::vector<DescribeItem> parse_describe(std::string_view s) {
  std::vector<DescribeItem> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size()) break;
    DescribeItem item;
    size_t b = i;
    // "Evaluate" is matched without regard to case and needs more than nine characters left. A
    // malformed Evaluate item is added as invalid and ends the reading, so no item after it is
    // read.
    if (s.size() - i > 9 && iequals(s.substr(i, 8), "evaluate") &&
        (s[i + 8] == '(' || s[i + 8] == ' ')) {
      // Evaluate('expression', row)
      item.evaluate = true;
      i += 8;
      while (i < s.size() && s[i] == ' ') ++i;
      if (i >= s.size() || s[i] != '(') { item.valid = false; out.push_back(item); break; }
      ++i;
      while (i < s.size() && s[i] == ' ') ++i;
      if (i >= s.size() || (s[i] != '\'' && s[i] != '"')) { item.valid = false; out.push_back(item); break; }
      char quote = s[i++];
      bool closed = false;
      while (i < s.size()) {
        char c = s[i++];
        if (c == '~' && i < s.size()) {
          // One level of escapes belongs to this quoted text (~' ~" ~~); the
          // expression reads what is left, so `~'x~'` compares with 'x'.
          char e = s[i++];
          if (e != '\'' && e != '"' && e != '~') item.expression += '~';
          item.expression += e;
          continue;
        }
        if (c == quote) { closed = true; break; }
        item.expression += c;
      }
      while (i < s.size() && s[i] == ' ') ++i;
      if (!closed || i >= s.size() || s[i] != ',') { item.valid = false; out.push_back(item); break; }
      ++i;
      size_t nb = i;
      while (i < s.size() && s[i] != ')') ++i;
      if (i >= s.size()) { item.valid = false; out.push_back(item); break; }
      // The row is the text up to ')', trimmed. atol reads a non-number as 0.
      item.row = std::atol(std::string(trim(s.substr(nb, i - nb))).c_str());
      ++i;
      out.push_back(std::move(item));
      continue;
    }
    while (i < s.size() && !is_space(s[i])) ++i;
    std::string_view tok = s.substr(b, i - b);
    auto dot = tok.find('.');
    // A token without a dot that has text on both sides becomes an invalid item keeping the whole
    // token as its object.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= tok.size()) {
      item.valid = false;
      item.object = std::string(tok);
    } else {
      item.object = std::string(tok.substr(0, dot));
      item.attribute = to_lower(tok.substr(dot + 1));
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace rt::dw
