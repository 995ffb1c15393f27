// The schema on both engines: every table is there and created once, lengths
// count GBK bytes and are refused by the database, keys and generated ids
// behave, the stored decimals keep every place, and a database of an earlier
// build starts as it is and is brought up to date.
#include "host/frame/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "shared/asset_rules.h"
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

  // The asset table as an earlier build made it, with a column another
  // program added (holding data of its own). Builds 1 and 2 keyed it by the
  // number, build 1's position also took nulls; build 3 keyed it by a
  // generated id and kept the number unique by an index. Assets entered in
  // this order: N2 and N1 at 0, A3 at 1, A2 at 2, and (first build) A1
  // without a position.
  void make_earlier_database(long version) {
    rt::TableDef assets = *host::find_table("Product_fixed");
    if (version < 3) {
      assets.indexes = {{"product_fixed_sort_ix", {"sort"}, false}, {"product_fixed_p_sort_ix", {"p_sort"}, false}};
    } else {
      assets.columns.insert(assets.columns.begin(), rt::ColumnDef::id("id"));
      assets.primary_key.clear();
      assets.indexes = {{"product_fixed_p_id_ix", {"p_id"}, true},
                        {"product_fixed_sort_ix", {"sort", "id"}, false},
                        {"product_fixed_p_sort_ix", {"p_sort"}, false}};
    }
    for (rt::ColumnDef& c : assets.columns)
      if (c.name == "sort") c.nullable = version < 2;
    ASSERT_EQ(sqlca().Execute("drop table Product_fixed"), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().CreateTable(assets), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Execute("alter table Product_fixed add column other_note varchar(20)"), 0)
        << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Execute("update config set dbversion = ?", {Value(version)}), 0);
    std::vector<std::pair<const char*, Value>> entered = {{"N2", Value(0L)}, {"N1", Value(0L)}, {"A3", Value(1L)},
                                                          {"A2", Value(2L)}};
    if (version < 2) entered.emplace_back("A1", Value());
    for (const auto& [id, sort] : entered)
      ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id, sort, other_note) values (?, ?, ?)",
                                {Value(id), sort, Value(std::string("note ") + id)}),
                0);
    ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  }
  // What the program finds when it starts on the database; `told` is what
  // it tells the user about an upgrade it could not make.
  int start_program(std::string& told) {
    EXPECT_EQ(sqlca().Disconnect(), 0);
    bool created = true;
    const int opened = host::open_database(sqlca(), created, told);
    EXPECT_FALSE(created);
    return opened;
  }
  int start_program() {
    std::string told;
    const int opened = start_program(told);
    EXPECT_EQ(told, "");
    return opened;
  }
  // The assets as the lists order them, with their positions.
  std::string listed() {
    std::string ids;
    auto cursor = sqlca().Query(std::string("select p_id, sort from Product_fixed") + fa::kAssetListOrder);
    while (cursor && cursor->next())
      ids += cursor->get_text(0) + "=" + (cursor->is_null(1) ? "-" : cursor->get_text(1)) + " ";
    sqlca().Rollback();
    return ids;
  }
  // The other program's column, asset by asset.
  std::string other_notes() {
    std::string notes;
    auto cursor = sqlca().Query("select p_id, other_note from Product_fixed order by p_id");
    while (cursor && cursor->next()) notes += cursor->get_text(0) + ":" + cursor->get_text(1) + " ";
    sqlca().Rollback();
    return notes;
  }
  long version() { return count("select max(dbversion) from config"); }
  bool has_id_column() {
    const bool found = sqlca().Execute("select id from Product_fixed") == 0;
    sqlca().Rollback();
    return found;
  }
  long null_position_refused() {
    const long rc = sqlca().Execute("insert into Product_fixed (p_id, sort) values ('N', ?)", {Value()});
    sqlca().Rollback();
    return rc;
  }
};

FA_INSTANTIATE_ON_ENGINES(SchemaTest);

// The thirty-six columns of the asset, keyed by its number.
TEST(SchemaDescription, AssetTableHasItsThirtySixColumnsAndTheNumberAsItsKey) {
  const rt::TableDef* t = host::find_table("product_fixed");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columns.size(), 36u);
  EXPECT_EQ(t->find("id"), nullptr);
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
  EXPECT_FALSE(has_id_column());
  EXPECT_EQ(version(), 4);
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

// A database of an earlier build starts as it is and is brought up to date:
// positions without a value take the default (and refuse nulls from then on
// where the engine can change a column in place), and the lists' indexes are
// added. The table keeps its key (the number, or
// the earlier build's id) and every column, also one another program added,
// with its data. Equal positions stand by number, and an asset that is
// edited, renumbered or added takes its place by number.
TEST_P(SchemaTest, DatabasesOfEarlierBuildsStartAsTheyAreAndKeepEveryColumn) {
  struct Case {
    long version;
    const char* listed;
  };
  const Case cases[] = {
      {1, "A1=0 N1=0 N2=0 A3=1 A2=2 "},
      {2, "N1=0 N2=0 A3=1 A2=2 "},
      {3, "N1=0 N2=0 A3=1 A2=2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    make_earlier_database(c.version);
    const std::string notes = other_notes();
    ASSERT_EQ(start_program(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(version(), 4);
    EXPECT_EQ(has_id_column(), c.version == 3);
    EXPECT_EQ(other_notes(), notes);
    EXPECT_EQ(listed(), c.listed);
    // SQLite changes no column in place; nothing this program writes puts a
    // null there.
    if (c.version > 1 || on_postgres()) {
      EXPECT_EQ(null_position_refused(), -1);
    }
    EXPECT_EQ(sqlca().Execute("insert into Product_fixed (p_id) values ('A2')"), -1);
    sqlca().Rollback();

    ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id) values ('N0')"), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Execute("update Product_fixed set p_name = 'edited' where p_id = 'N2'"), 0);
    ASSERT_EQ(sqlca().Execute("update Product_fixed set p_id = 'A0' where p_id = 'N1'"), 0);
    ASSERT_EQ(sqlca().Execute("delete from Product_fixed where p_id = 'A3'"), 0);
    ASSERT_EQ(sqlca().SQLNRows, 1);
    ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
    const std::string first = c.version == 1 ? "A0=0 A1=0 " : "A0=0 ";
    EXPECT_EQ(listed(), first + "N0=0 N2=0 A2=2 ");
    ASSERT_EQ(start_program(), 0);  // once is enough
    EXPECT_EQ(version(), 4);
  }
}

// Another program's view over the asset table is no obstacle to the start,
// and reads the table as before.
TEST_P(SchemaTest, AViewOverTheAssetTableDoesNotStopTheStart) {
  for (long earlier : {1L, 3L}) {
    SCOPED_TRACE(earlier);
    make_earlier_database(earlier);
    ASSERT_EQ(sqlca().Execute("create view other_program_assets as select p_id, other_note from Product_fixed"), 0)
        << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
    ASSERT_EQ(start_program(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(version(), 4);
    EXPECT_EQ(count("select count(1) from other_program_assets where other_note like 'note %'"),
              earlier == 1 ? 5 : 4);
    sqlca().Rollback();
    ASSERT_EQ(sqlca().Execute("drop view other_program_assets"), 0);
    ASSERT_EQ(sqlca().Commit(), 0);
  }
}

// An upgrade that must wait for another session gives up soon, leaves the
// database as it was and says so; the program starts all the same, and the
// next start without the other session makes it. On SQLite only a writer
// stands in the way; on PostgreSQL a reader too where a column changes.
TEST_P(SchemaTest, AnUpgradeHeldUpByAnotherSessionIsToldAndTheProgramStarts) {
  struct Case {
    long version;
    const char* use;
    bool blocks;
  };
  const Case cases[] = {
      {2, "update Product_fixed set p_name = 'x' where p_id = 'A2'", true},
      {1, "select count(1) from Product_fixed", on_postgres()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    make_earlier_database(c.version);
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(c.use), 0);  // its transaction stays open
    if (c.blocks) {
      std::string told;
      EXPECT_EQ(start_program(told), 0);
      EXPECT_EQ(told, host::kUpgradeWaitsForOthers);
      EXPECT_EQ(version(), c.version);
      EXPECT_FALSE(listed().empty());
      ASSERT_EQ(other->Rollback(), 0);
    }
    EXPECT_EQ(start_program(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(version(), 4);
    other->Rollback();
  }
}

// A step the database refuses (here a rule another program put on the
// table) is told as a refusal, not as another program using the database;
// it changes nothing, and no start is stopped by it.
TEST_P(SchemaTest, AnUpgradeTheDatabaseRefusesIsToldAsSuchAndEveryStartGoesOn) {
  make_earlier_database(1);
  ASSERT_EQ(sqlca().Execute("create unique index other_program_ix on Product_fixed (p_name, sort)"), 0)
      << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id, p_name, sort) values ('B1', 'same', 0)"), 0);
  ASSERT_EQ(sqlca().Execute("insert into Product_fixed (p_id, p_name, sort) values ('B2', 'same', null)"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    std::string told;
    EXPECT_EQ(start_program(told), 0) << sqlca().SQLErrText;
    EXPECT_EQ(told, host::kUpgradeRefused);
    EXPECT_EQ(version(), 1);
    EXPECT_EQ(listed(), "A1=- B2=- B1=0 N1=0 N2=0 A3=1 A2=2 ");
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

// Leaves config.ini in `folder` holding `ini` (none for nullptr) and
// FA_DATABASE set to `env` (unset for nullptr).
void write_settings(const std::filesystem::path& folder, const char* ini, const char* env) {
  std::filesystem::remove(folder / "config.ini");
  if (ini) std::ofstream(folder / "config.ini") << ini;
  if (env) {
    ::setenv("FA_DATABASE", env, 1);
  } else {
    ::unsetenv("FA_DATABASE");
  }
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
    write_settings(folder, c.ini, c.env);
    rt::Transaction t;
    EXPECT_EQ(host::configure_database(t, folder.string()), "");
    EXPECT_EQ(t.DBMS, c.dbms);
    EXPECT_EQ(t.Database, c.database);
  }
  ::unsetenv("FA_DATABASE");
}

// How long a call may wait for the server, in seconds of the database
// section, also where FA_DATABASE names the server; anything but a whole
// number from 1 to 3600 keeps the default.
TEST(DatabaseSettings, TheWaitBoundsComeFromTheDatabaseSection) {
  const std::filesystem::path folder = fa_test::make_temp_folder("fa_settings_");
  struct Case {
    const char* ini;
    const char* env;
    long connect_seconds;
    long answer_seconds;
  };
  const Case cases[] = {
      {nullptr, nullptr, 10, 30},
      {"[database]\ndbms=PostgreSQL\nconnecttimeout=3\ntimeout=7\n", nullptr, 3, 7},
      {"[database]\nconnecttimeout=0\ntimeout=soon\n", nullptr, 10, 30},
      {"[database]\ntimeout=3601\n[other]\nconnecttimeout=4\n", nullptr, 10, 30},
      {"[database]\ntimeout=60\n", "dbname=from_env", 10, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no config.ini");
    write_settings(folder, c.ini, c.env);
    rt::Transaction t;
    EXPECT_EQ(host::configure_database(t, folder.string()), "");
    EXPECT_EQ(t.Bounds.connect, std::chrono::seconds(c.connect_seconds));
    EXPECT_EQ(t.Bounds.answer, std::chrono::seconds(c.answer_seconds));
  }
  ::unsetenv("FA_DATABASE");
  std::filesystem::remove_all(folder);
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
