// The SQL scanner: what it takes for a placeholder or a retrieval argument,
// and what it keeps whole (quoted text, quoted names, comments), as a table
// of statements and the tokens read from them; and which statements only read.
#include "runtime/db/sql_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/db/transaction.h"

namespace {

using rt::SqlTokenKind;

// The tokens without the blanks, one space between them: words and
// punctuation as written, the rest tagged by kind.
std::string rendered(std::string_view sql) {
  std::string out;
  for (const rt::SqlToken& t : rt::scan_sql(sql)) {
    if (t.kind == SqlTokenKind::Space) continue;
    if (!out.empty()) out += ' ';
    const std::string text(t.text);
    switch (t.kind) {
      case SqlTokenKind::Comment: out += "comment<" + text + ">"; break;
      case SqlTokenKind::String: out += "str<" + text + ">"; break;
      case SqlTokenKind::QuotedName: out += "name<" + text + ">"; break;
      case SqlTokenKind::Argument: out += "arg<" + std::string(t.argument_name()) + ">"; break;
      default: out += text; break;
    }
  }
  return out;
}

TEST(SqlScanner, FindsPlaceholdersAndArgumentsOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* tokens;
  };
  const Case cases[] = {
      {"select a from t where b = :x and c = ?", "select a from t where b = arg<x> and c = ?"},
      {"(:a,:b);", "( arg<a> , arg<b> ) ;"},
      {"where a=:x", "where a = arg<x>"},
      {"where 名称 = :名称_1", "where 名称 = arg<名称_1>"},
      // Quoted text and names, with their doubled quotes.
      {"where a = 'it''s :x ?' or b = :y", "where a = str<'it''s :x ?'> or b = arg<y>"},
      {"select \"a:b ?\"\"c\" from t", "select name<\"a:b ?\"\"c\"> from t"},
      {"select E'a\\' :x', :y", "select str<E'a\\' :x'> , arg<y>"},
      {"select $$ :x ? $$, $tag$ a $$ :z $tag$, $1", "select str<$$ :x ? $$> , str<$tag$ a $$ :z $tag$> , $1"},
      // Comments hide what they hold, an apostrophe too.
      {"where a = :x -- not :y or ?\n and b = ?", "where a = arg<x> comment<-- not :y or ?> and b = ?"},
      {"where /* don't bind :x or ? */ a = :y", "where comment</* don't bind :x or ? */> a = arg<y>"},
      {"/* a /* :x */ b */ :y", "comment</* a /* :x */ b */> arg<y>"},
      {"select 1 -- :x", "select 1 comment<-- :x>"},
      // Casts, slices and lone colons are no arguments.
      {"select x::text, a[1:n], b[lo:hi], :1 from t",
       "select x :: text , a [ 1 : n ] , b [ lo : hi ] , : 1 from t"},
      // Unclosed quotes and comments run to the end.
      {"select 'abc :x", "select str<'abc :x>"},
      {"select \"abc :x", "select name<\"abc :x>"},
      {"select /* :x", "select comment</* :x>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rendered(c.sql), c.tokens) << c.sql;
    // Nothing is lost or added: the tokens give the statement back.
    std::string joined;
    for (const rt::SqlToken& t : rt::scan_sql(c.sql)) joined += t.text;
    EXPECT_EQ(joined, c.sql);
  }
}

// Whether a statement only reads, as the transaction object counts work: by
// its words outside quotes and comments.
TEST(SqlScanner, TellsAStatementThatOnlyReadsFromOneThatWritesOrLocks) {
  struct Case {
    const char* sql;
    bool only_reads;
  };
  const Case cases[] = {
      {rt::Transaction::kProbeSql.data(), true},
      {"SELECT a FROM t WHERE b = ?", true},
      {"  -- a comment first\n select 1", true},
      {"with x as (select 1) select * from x", true},
      {"values (1), (2)", true},
      {"select a from t order by a for update", false},
      {"select a from t FOR NO KEY UPDATE", false},
      {"select a from t for share", false},
      {"select a from t for key share", false},
      {"select a from t for /* why */ share", false},
      {"update t set a = 1 where b = ? returning a", false},
      {"insert into t (a) values (1) returning id", false},
      {"delete from t returning a", false},
      {"with gone as (delete from t returning a) select count(1) from gone", false},
      {"merge into t using s on t.a = s.a when matched then do nothing", false},
      {"explain select 1", false},
      {"", false},
      // Words inside quotes, quoted names and comments are no keywords.
      {"select 'update', 'for share' from t", true},
      {"select \"update\", \"delete\" from t", true},
      {"select a from t -- for update", true},
      {"select a /* delete */ from t", true},
      {"select $$insert$$ from t", true},
      // A name that holds a keyword is a name.
      {"select update_time, for_share from t", true},
      {"select substring(a from 1 for 2) from t", true},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::statement_only_reads(c.sql), c.only_reads) << c.sql;
}

}  // namespace
