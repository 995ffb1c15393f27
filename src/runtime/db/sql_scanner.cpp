// The SQL scanner (see sql_scanner.h): one pass, one token per step.
#include "runtime/db/sql_scanner.h"

#include <cctype>

namespace rt {

namespace {

bool word_start(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool word_char(unsigned char c) { return word_start(c) || std::isdigit(c) || c == '$'; }
bool argument_char(unsigned char c) { return word_start(c) || std::isdigit(c); }

// End of a quoted run opened at `i` by `quote`; a doubled quote stays inside,
// and so does a backslash-escaped one when `backslashes` (E'...' strings).
size_t quoted_end(std::string_view sql, size_t i, char quote, bool backslashes) {
  const size_t n = sql.size();
  ++i;
  while (i < n) {
    if (backslashes && sql[i] == '\\') {
      i += 2;
      continue;
    }
    if (sql[i] == quote) {
      if (i + 1 < n && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return n;
}

// End of the block comment opened at `i`; block comments nest.
size_t block_comment_end(std::string_view sql, size_t i) {
  const size_t n = sql.size();
  int depth = 0;
  while (i < n) {
    if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
      ++depth;
      i += 2;
    } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return n;
}

// The opening delimiter of a dollar-quoted body at `i` ("$$" or "$tag$"),
// or an empty view when there is none.
std::string_view dollar_tag(std::string_view sql, size_t i) {
  size_t j = i + 1;
  if (j < sql.size() && word_start(static_cast<unsigned char>(sql[j]))) {
    while (j < sql.size() && word_char(static_cast<unsigned char>(sql[j])) && sql[j] != '$') ++j;
  }
  if (j < sql.size() && sql[j] == '$') return sql.substr(i, j + 1 - i);
  return {};
}

SqlTokenKind punctuation(unsigned char c) {
  switch (c) {
    case '?': return SqlTokenKind::Placeholder;
    case '(': return SqlTokenKind::Open;
    case ')': return SqlTokenKind::Close;
    case ',': return SqlTokenKind::Comma;
    case ';': return SqlTokenKind::Semicolon;
    default: return SqlTokenKind::Other;
  }
}

}  // namespace

std::vector<SqlToken> scan_sql(std::string_view sql) {
  std::vector<SqlToken> out;
  size_t i = 0;
  const size_t n = sql.size();
  auto next_is = [&](char c) { return i + 1 < n && sql[i + 1] == c; };
  while (i < n) {
    const size_t start = i;
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    SqlTokenKind kind = SqlTokenKind::Other;
    if (std::isspace(c)) {
      while (i < n && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
      kind = SqlTokenKind::Space;
    } else if (c == '-' && next_is('-')) {
      while (i < n && sql[i] != '\n') ++i;
      kind = SqlTokenKind::Comment;
    } else if (c == '/' && next_is('*')) {
      i = block_comment_end(sql, i);
      kind = SqlTokenKind::Comment;
    } else if (c == '\'') {
      i = quoted_end(sql, i, '\'', false);
      kind = SqlTokenKind::String;
    } else if ((c == 'e' || c == 'E') && next_is('\'')) {
      i = quoted_end(sql, i + 1, '\'', true);
      kind = SqlTokenKind::String;
    } else if (c == '"') {
      i = quoted_end(sql, i, '"', false);
      kind = SqlTokenKind::QuotedName;
    } else if (c == '$' && !dollar_tag(sql, i).empty()) {
      const std::string_view tag = dollar_tag(sql, i);
      const size_t end = sql.find(tag, i + tag.size());
      i = end == std::string_view::npos ? n : end + tag.size();
      kind = SqlTokenKind::String;
    } else if (word_start(c) || std::isdigit(c) || c == '$') {
      ++i;
      while (i < n && word_char(static_cast<unsigned char>(sql[i]))) ++i;
      kind = SqlTokenKind::Word;
    } else if (c == ':' && next_is(':')) {
      i += 2;
    } else if (c == ':' && i + 1 < n && word_start(static_cast<unsigned char>(sql[i + 1])) &&
               (out.empty() || out.back().kind != SqlTokenKind::Word)) {
      // A colon right after a name or number is a slice bound ("a[1:n]").
      i += 2;
      while (i < n && argument_char(static_cast<unsigned char>(sql[i]))) ++i;
      kind = SqlTokenKind::Argument;
    } else {
      ++i;
      kind = punctuation(c);
    }
    out.push_back({kind, sql.substr(start, i - start)});
  }
  return out;
}

namespace {

// A keyword, in any case; `keyword` is in lower case.
bool word_is(const SqlToken& token, std::string_view keyword) {
  if (token.kind != SqlTokenKind::Word || token.text.size() != keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(token.text[i])) != keyword[i]) return false;
  return true;
}

}  // namespace

bool statement_only_reads(std::string_view sql) {
  const std::vector<SqlToken> tokens = scan_sql(sql);
  const SqlToken* first = nullptr;
  const SqlToken* previous = nullptr;  // the last token that is no blank nor comment
  for (const SqlToken& token : tokens) {
    if (token.is_space()) continue;
    if (first == nullptr) {
      first = &token;
      if (!word_is(token, "select") && !word_is(token, "with") && !word_is(token, "values")) return false;
    }
    for (std::string_view writes : {"insert", "update", "delete", "merge"})
      if (word_is(token, writes)) return false;
    // FOR UPDATE and FOR NO KEY UPDATE hold UPDATE: left are the shares.
    if (previous != nullptr && word_is(*previous, "for") && (word_is(token, "share") || word_is(token, "key")))
      return false;
    previous = &token;
  }
  return first != nullptr;
}

}  // namespace rt
