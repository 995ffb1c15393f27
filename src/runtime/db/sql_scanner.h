// The runtime's one SQL scanner: cuts a statement into tokens so that
// whoever reads SQL apart (the data view looking for its retrieval arguments,
// the PostgreSQL driver rewriting its dialect) sees quoted text, quoted names
// and comments as single tokens, and never takes what is inside them for a
// placeholder, an argument or a keyword.
//
// It reads the lexical rules of PostgreSQL, which hold every statement the
// runtime writes for either engine: '...' strings with '' inside (and E'...'
// with backslash escapes), "..." names with "" inside, $tag$...$tag$ bodies,
// -- line comments and /* */ block comments (nested ones too). Outside those,
// `?` is a placeholder, `:name` a retrieval argument (not after a name or a
// number, so "a[1:n]" and "x::text" stay as they are), `::` a cast.
//
// The tokens cover the statement without a gap, in order: joining their texts
// gives the statement back byte for byte. An unclosed quote or comment runs
// to the end of the statement. The scanner never changes, checks or executes
// anything.
//
// statement_only_reads() classifies a statement by its tokens, for the
// transaction object, which counts every other statement as work that a
// rollback must be able to take back.
#pragma once

#include <string_view>
#include <vector>

namespace rt {

enum class SqlTokenKind {
  Space,        // blanks and line ends
  Comment,      // -- to the line end (not included), or /* ... */
  Word,         // names, keywords, numbers and $n parameters
  String,       // '...', E'...' or $tag$...$tag$, quotes included
  QuotedName,   // "...", quotes included
  Placeholder,  // ?
  Argument,     // :name, the colon included
  Open,         // (
  Close,        // )
  Comma,        // ,
  Semicolon,    // ;
  Other,        // any other character, or "::"
};

struct SqlToken {
  SqlTokenKind kind;
  std::string_view text;  // a view into the scanned statement

  // Blanks and comments: what the statement means does not depend on them.
  bool is_space() const { return kind == SqlTokenKind::Space || kind == SqlTokenKind::Comment; }
  // The name of a retrieval argument, without its colon.
  std::string_view argument_name() const { return text.substr(1); }
};

// The tokens of `sql`; they view `sql`, which must outlive them.
std::vector<SqlToken> scan_sql(std::string_view sql);

// Whether the statement only reads: it begins with SELECT, WITH or VALUES,
// and no word outside quotes and comments writes (INSERT, UPDATE, DELETE,
// MERGE) or locks (FOR UPDATE, FOR NO KEY UPDATE, FOR SHARE, FOR KEY SHARE).
// Anything else, a data-changing WITH or a locking SELECT among them, may
// write or lock. A function that writes inside a SELECT is not seen.
bool statement_only_reads(std::string_view sql);

}  // namespace rt
