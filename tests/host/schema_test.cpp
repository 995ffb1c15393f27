// The schema on both engines: every table is there and created once, lengths
// count GBK bytes and are refused by the database, keys and generated ids
// behave, and the stored decimals keep every place.
#include "host/frame/schema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "support/databases.h"
#include "support/temp_folder.h"

namespace {

using fa_test::DatabaseTest;
using rt::Value;

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class SchemaTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(host::create_schema(sqlca()), 0) << sqlca().SQLErrText;
  }

  // The asset table as the first build made it, whose list position takes
  // nulls: A1 without one, A3 and A2 at 1 and 2.
  void make_first_build_database() {
    rt::TableDef assets = *host::find_table("Product_fixed");
    for (rt::ColumnDef& c : assets.columns)
      if (c.name == "sort") c.nullable = true;
    ASSERT_EQ(sqlca().Execute("drop table Product_fixed"), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().CreateTable(assets), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Execute("update config set dbversion = 1"), 0);
    for (const auto& [id, sort] : {std::pair{"A1", Value()}, {"A2", Value(2L)}, {"A3", Value(1L)}})
      ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id, sort) values (?, ?)", {Value(id), sort}), 0);
    ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  }
  // What the program finds when it starts on the database.
  void start_program() {
    ASSERT_EQ(sqlca().Disconnect(), 0);
    bool created = true;
    ASSERT_EQ(host::open_database(sqlca(), created), 0) << sqlca().SQLErrText;
    EXPECT_FALSE(created);
  }
  std::string listed() {
    std::string ids;
    auto cursor = sqlca().Query("select p_id, sort from Product_fixed order by sort asc");
    while (cursor && cursor->next())
      ids += cursor->get_text(0) + "=" + (cursor->is_null(1) ? "-" : cursor->get_text(1)) + " ";
    return ids;
  }
  long null_position_refused() {
    const long rc = sqlca().Execute("insert into Product_fixed (p_id, sort) values ('N', ?)", {Value()});
    sqlca().Rollback();
    return rc;
  }
};

FA_INSTANTIATE_ON_ENGINES(SchemaTest);

TEST(SchemaDescription, AssetTableHasItsThirtySixColumns) {
  const rt::TableDef* t = host::find_table("product_fixed");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columns.size(), 36u);
  EXPECT_EQ(t->primary_key, std::vector<std::string>{"p_id"});
  for (const char* rate : {"p_yearrate", "p_monthrate"}) {
    ASSERT_NE(t->find(rate), nullptr);
    EXPECT_EQ(t->find(rate)->scale, 16) << rate;
  }
  EXPECT_EQ(t->find("p_total")->scale, 6);
}

TEST_P(SchemaTest, CreatesEveryTableOnceAndTheProbeWorks) {
  ASSERT_EQ(host::create_schema(sqlca()), 0) << sqlca().SQLErrText;  // again: nothing changes
  for (const rt::TableDef& t : host::schema()) {
    auto cursor = sqlca().Query("select * from " + t.name);
    ASSERT_TRUE(cursor) << t.name << ": " << sqlca().SQLErrText;
    EXPECT_EQ(cursor->column_count(), static_cast<int>(t.columns.size())) << t.name;
  }
  EXPECT_EQ(count("select count(1) from config"), 1);
  Value n;
  EXPECT_EQ(sqlca().SelectInto(rt::Transaction::kProbeSql, {}, {&n}), 0);
  EXPECT_TRUE(host::schema_exists(sqlca()));
}

TEST_P(SchemaTest, TextLimitsCountGbkBytes) {
  struct Case {
    const char* what;
    const char* column;
    std::string value;
    bool fits;
  };
  const Case cases[] = {
      {"25 Chinese characters in char(50)", "p_id", repeat("资", 25), true},
      {"26 Chinese characters in char(50)", "p_id", repeat("资", 26), false},
      {"24 Chinese and 2 ASCII in char(50)", "p_id", repeat("资", 24) + "ab", true},
      {"24 Chinese and 3 ASCII in char(50)", "p_id", repeat("资", 24) + "abc", false},
      {"50 ASCII in char(50)", "p_id", repeat("x", 50), true},
      {"one character in char(2)", "p_stop", "是", true},
      {"two characters in char(2)", "p_stop", "是否", false},
      {"a date in char(10)", "p_usedate", "2024-01-31", true},
      {"255 bytes in char(255)", "p_name", repeat("名", 127) + "x", true},
      {"256 bytes in char(255)", "p_name", repeat("名", 128), false},
      // A character without a GBK form counts two bytes, and the euro sign one.
      {"an emoji and 48 ASCII in char(50)", "p_brand", "\U0001F600" + repeat("x", 48), true},
      {"an emoji and 49 ASCII in char(50)", "p_brand", "\U0001F600" + repeat("x", 49), false},
      {"50 euro signs in char(50)", "p_supplier", repeat("€", 50), true},
      {"51 euro signs in char(50)", "p_supplier", repeat("€", 51), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = std::string(c.column) == "p_id" ? c.value : "A" + std::to_string(++n);
    const std::string sql = std::string(c.column) == "p_id"
                                ? "insert into Product_fixed (p_id) values (?)"
                                : std::string("insert into Product_fixed (p_id, ") + c.column +
                                      ") values (?, ?)";
    std::vector<Value> params{Value(key)};
    if (std::string(c.column) != "p_id") params.emplace_back(c.value);
    EXPECT_EQ(sqlca().Execute(sql, params), c.fits ? 0 : -1) << sqlca().SQLErrText;
  }
  // The refusals left the transaction usable, and what fitted is stored whole.
  ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  Value stored;
  ASSERT_EQ(sqlca().SelectInto("select p_id from product_fixed where p_id = ?",
                               {Value(repeat("资", 25))}, {&stored}),
            0);
  EXPECT_TRUE(stored.same_as(Value(repeat("资", 25))));
}

TEST_P(SchemaTest, NewAssetDefaultsAndExactRates) {
  const auto rate = *rt::Decimal::parse("0.0114880952380952");
  const auto total = *rt::Decimal::parse("123456789012.123456");
  ASSERT_EQ(sqlca().Execute(
                "insert into product_fixed (p_id, p_monthrate, p_total) values (?, ?, ?)",
                {Value("A-1"), Value(rate), Value(total)}),
            0)
      << sqlca().SQLErrText;
  Value stop(""), sort(-1L), monthrate{rt::Decimal{}}, total_back{rt::Decimal{}};
  ASSERT_EQ(sqlca().SelectInto(
                "select p_stop, sort, p_monthrate, p_total from Product_fixed where p_id = ?",
                {Value("A-1")}, {&stop, &sort, &monthrate, &total_back}),
            0);
  EXPECT_TRUE(stop.same_as(Value("否")));
  EXPECT_TRUE(sort.same_as(Value(0)));
  EXPECT_EQ(monthrate.decimal(), rate);
  EXPECT_EQ(total_back.decimal(), total);
}

// A database of the first build is brought up to date when the program
// starts on it: its positions without a value take the default, and on
// PostgreSQL the column refuses nulls from then on (SQLite cannot change a
// column in place; nothing this program writes puts a null there).
TEST_P(SchemaTest, DatabaseOfTheFirstBuildGetsPositionsThatRefuseNulls) {
  make_first_build_database();
  EXPECT_EQ(listed(), "A1=- A3=1 A2=2 ");
  start_program();
  EXPECT_EQ(listed(), "A1=0 A3=1 A2=2 ");
  EXPECT_EQ(count("select max(dbversion) from config"), 2);
  if (on_postgres()) {
    EXPECT_EQ(null_position_refused(), -1);
  }
  start_program();  // once is enough
  EXPECT_EQ(count("select max(dbversion) from config"), 2);
}

// While another session uses the asset table (reads it, or holds the very
// row whose position is to be filled), the change gives up soon and the
// program starts all the same, its list in the same order; the next start
// makes the change.
TEST_P(SchemaTest, UpgradeThatMustWaitForAnotherSessionWaitsForTheNextStart) {
  if (!on_postgres()) GTEST_SKIP() << "SQLite changes no column in place";
  const char* uses[] = {"select count(1) from Product_fixed",
                        "update Product_fixed set p_name = 'x' where p_id = 'A1'"};
  for (const char* use : uses) {
    SCOPED_TRACE(use);
    make_first_build_database();
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(use), 0);  // its transaction stays open
    start_program();
    EXPECT_EQ(listed(), "A1=- A3=1 A2=2 ");
    EXPECT_EQ(count("select max(dbversion) from config"), 1);
    ASSERT_EQ(other->Rollback(), 0);
    start_program();
    EXPECT_EQ(listed(), "A1=0 A3=1 A2=2 ");
    EXPECT_EQ(null_position_refused(), -1);
  }
}

TEST_P(SchemaTest, KeysRefuseDuplicatesAndIdsAreGenerated) {
  EXPECT_EQ(sqlca().Execute("insert into product_fixed (p_id) values (?)", {Value("A")}), 0);
  EXPECT_EQ(sqlca().Execute("insert into Product_fixed (p_id) values (?)", {Value("A")}), -1);
  EXPECT_EQ(sqlca().Execute("insert into product_photo_fixed (p_id) values (?)", {Value("A")}), 0);
  EXPECT_EQ(sqlca().Execute("insert into Product_photo_fixed (p_id) values (?)", {Value("A")}), -1);

  int64_t id = 0;
  EXPECT_EQ(sqlca().ExecuteInsert("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                                  {Value("所有类别"), Value("TOP"), Value(1)}, "id", id),
            0);
  EXPECT_GT(id, 0);
  EXPECT_EQ(sqlca().Execute("insert into product_sort_fixed (lvname, lvprt) values (?, ?)",
                            {Value("所有类别"), Value("TOP")}),
            -1);

  for (const char* table : {"Product_fixed_append", "Product_fixed_files", "Product_fixed_change",
                            "Product_fixed_repair", "Product_fixed_borrow"}) {
    SCOPED_TRACE(table);
    int64_t first = 0, second = 0;
    const std::string sql = std::string("insert into ") + table + " (num) values (?)";
    ASSERT_EQ(sqlca().ExecuteInsert(sql, {Value("A")}, "id", first), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().ExecuteInsert(sql, {Value("A")}, "id", second), 0) << sqlca().SQLErrText;
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
  }
  EXPECT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
}

TEST(DatabaseSettings, ConfigIniChoosesTheEngineAndTheEnvironmentOverridesIt) {
  const fa_test::TempFolder temp("fa_settings_");
  const std::filesystem::path& folder = temp.path();
  struct Case {
    const char* ini;  // nullptr: no config.ini
    const char* env;  // FA_DATABASE, nullptr: unset
    const char* dbms;
    std::string database;
  };
  const Case cases[] = {
      {nullptr, nullptr, "SQLite", (folder / "fixed_assets.db").string()},
      {"[database]\ndbms=sqlite\nconnect=other.db\n", nullptr, "SQLite",
       (folder / "other.db").string()},
      {"[Database]\nDBMS = PostgreSQL\nconnect = host=db port=5433 dbname=fa\n", nullptr,
       "PostgreSQL", "host=db port=5433 dbname=fa"},
      {"[database]\ndbms=SQLite\n", "dbname=from_env", "PostgreSQL", "dbname=from_env"},
      {nullptr, "", "SQLite", (folder / "fixed_assets.db").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no config.ini");
    std::filesystem::remove(folder / "config.ini");
    if (c.ini) std::ofstream(folder / "config.ini") << c.ini;
    if (c.env) {
      ::setenv("FA_DATABASE", c.env, 1);
    } else {
      ::unsetenv("FA_DATABASE");
    }
    rt::Transaction t;
    EXPECT_EQ(host::configure_database(t, folder.string()), "");
    EXPECT_EQ(t.DBMS, c.dbms);
    EXPECT_EQ(t.Database, c.database);
  }
  ::unsetenv("FA_DATABASE");
}

// A setting the program cannot understand stops the start with a message
// naming it, instead of quietly making a new local database.
TEST(DatabaseSettings, AnUnknownEngineOrABrokenSectionIsRefused) {
  const std::filesystem::path folder = fa_test::make_temp_folder("fa_settings_");
  struct Case {
    const char* ini;
    const char* named;  // a text the refusal must hold
  };
  const Case cases[] = {
      {"[database]\ndbms=pgsql\nconnect=host=db dbname=fa\n", "dbms=pgsql"},
      {"[database\ndbms=PostgreSQL\nconnect=host=db dbname=fa\n", "[database"},
      {"[login]\nuser=张三\n[database\n", "[database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    std::ofstream(folder / "config.ini", std::ios::trunc) << c.ini;
    rt::Transaction t;
    const std::string problem = host::configure_database(t, folder.string());
    EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "fixed_assets.db"));
  std::filesystem::remove_all(folder);
}

}  // namespace
