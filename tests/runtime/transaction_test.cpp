// The transaction object on both engines: result codes, the open transaction
// and its failures, typed reads, blobs, exact decimals, lost connections,
// fault injection, and the rules that make the engines answer alike.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/db/driver.h"
#include "runtime/db/postgres_driver.h"
#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"
#include "support/databases.h"

namespace {

using fa_test::DatabaseTest;
using rt::ColumnDef;
using rt::Decimal;
using rt::Value;

// Dereferences the result of Decimal::parse, so it is only given well-formed literals; every
// caller in this file passes one.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Repeats one character; chinese(26) is the text the tests use to overflow the 50-wide name
// column.
std::string chinese(int characters) {
  std::string s;
  for (int i = 0; i < characters; ++i) s += "资";
  return s;
}

// Each test starts with t_item created and committed. count() reads through this session and sees
// its own uncommitted work, while committed_count() sees only what has been committed; the tests
// compare the two.
class TransactionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // If the base fixture skipped (no such engine at hand) or failed, no table is made and the
    // test body ends the same way.
    if (IsSkipped() || HasFatalFailure()) return;
    const rt::TableDef items{"t_item",
                             {ColumnDef::id("id"), ColumnDef::text("name", 50),
                              ColumnDef::whole("qty"), ColumnDef::decimal("amount", 18, 6),
                              ColumnDef::decimal("rate", 28, 16), ColumnDef::blob("data")},
                             {},
                             {}};
    ASSERT_EQ(sqlca().CreateTable(items), 0) << sqlca().SQLErrText;
    // Committing the CREATE keeps the table through every Rollback the tests call later.
    ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  }

  // Answers Execute's code: 0 on success, -1 on failure, with SQLErrText set.
  int insert(const Value& name, long qty = 1) {
    return sqlca().Execute("insert into t_item (name, qty) values (?, ?)", {name, Value(qty)});
  }
  long items() { return count("select count(1) from t_item"); }
  long committed_items() { return committed_count("select count(1) from t_item"); }
};

// Every TEST_P below runs once on each engine.
FA_INSTANTIATE_ON_ENGINES(TransactionTest);

TEST_P(TransactionTest, FailedSecondOfThreeWritesThenRollbackLeavesNothing) {
  struct Case {
    const char* what;
    bool injected;
  };
  // Each pass writes first, a failing second and third, then rolls back. The rollback empties the
  // table again, so the second pass starts from zero as the first did.
  for (const Case c : {Case{"fault plan", true}, Case{"database refuses", false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(insert("first"), 0) << sqlca().SQLErrText;
    if (c.injected) {
      // The fault plan counts statements from now: 1 fails the very next one, the "second" insert.
      sqlca().faults().fail_statement = 1;
      EXPECT_EQ(insert("second"), -1);
    } else {
      EXPECT_EQ(insert(chinese(26)), -1);  // 52 GBK bytes into char(50)
    }
    EXPECT_FALSE(sqlca().SQLErrText.empty());
    EXPECT_EQ(insert("third"), 0) << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().Rollback(), 0);
    // Both counts are 0: the rollback takes back the write made before the failure and the one
    // made after it.
    EXPECT_EQ(items(), 0);
    EXPECT_EQ(committed_items(), 0);
  }
}

// Two users on one database: what one has read never stands in the way of
// the other's commit, and a writer waits for the other writer's commit.
TEST_P(TransactionTest, AReadHoldsNothingBetweenCommandsAndAWriterWaitsForTheOther) {
  auto other = database().connect();
  ASSERT_TRUE(other);
  EXPECT_EQ(items(), 0);  // this user reads: a transaction is open from here on
  ASSERT_EQ(other->Execute("insert into t_item (name, qty) values ('theirs', 1)", {}), 0);
  ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  // The read this session made before the other's commit does not block this insert.
  EXPECT_EQ(insert("mine"), 0) << sqlca().SQLErrText;
  EXPECT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  EXPECT_EQ(committed_items(), 2);

  ASSERT_EQ(other->Execute("update t_item set qty = 2 where name = 'theirs'", {}), 0);
  // The other session holds its uncommitted update for about 300 ms. The update below must wait
  // for that commit and then succeed, so the engine's wait has to outlast the sleep.
  std::thread committer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->Commit();
  });
  const int waited = sqlca().Execute("update t_item set qty = 3 where name = 'mine'", {});
  // Joining before the checks makes sure the other's Commit has finished before committed_count
  // reads.
  committer.join();
  EXPECT_EQ(waited, 0) << sqlca().SQLErrText;
  EXPECT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  // Both rows are now above 1: 'theirs' at 2 and 'mine' at 3.
  EXPECT_EQ(committed_count("select count(1) from t_item where qty > 1"), 2);
}

// A statement that gave up waiting for what another session holds says so,
// apart from one the database refuses; the next call starts clean.
TEST_P(TransactionTest, AWaitGivenUpOnAnotherSessionIsToldApartFromARefusal) {
  ASSERT_EQ(insert("shared"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  auto other = database().connect();
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Execute("update t_item set qty = 2 where name = 'shared'", {}), 0);  // held until its end

  // Shortens this session's wait, so the update below gives up quickly instead of blocking until
  // the other session ends.
  ASSERT_EQ(sqlca().WaitBrieflyForOthers(), 0) << sqlca().SQLErrText;
  EXPECT_EQ(sqlca().Execute("update t_item set qty = 3 where name = 'shared'"), -1);
  EXPECT_TRUE(sqlca().HeldByOther()) << sqlca().SQLErrText;
  // This session's failed transaction is ended first, then the other releases the row.
  sqlca().Rollback();
  ASSERT_EQ(other->Rollback(), 0);

  EXPECT_EQ(insert(chinese(26)), -1);  // 52 GBK bytes into char(50)
  EXPECT_FALSE(sqlca().HeldByOther());
  EXPECT_EQ(insert("after"), 0);
  // The flag is cleared by the next call whether that call is refused or succeeds, so it never
  // outlives the statement it describes.
  EXPECT_FALSE(sqlca().HeldByOther());
  sqlca().Rollback();
}

// A check and the write it allows: what a command read for its write stays as
// read until it commits, so another user's write in between waits (and here
// gives up at once) instead of being lost under this one.
TEST_P(TransactionTest, ALockingReadKeepsWhatItReadUntilTheCommit) {
  ASSERT_EQ(insert("shared", 1), 0);
  ASSERT_EQ(insert("apart", 1), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  auto other = database().connect();
  ASSERT_TRUE(other);
  // In autocommit each of the other's statements is its own transaction, so a wait it gives up
  // leaves nothing open on its side.
  other->SetAutoCommit(true);
  // The other user waits a moment rather than the usual seconds.
  ASSERT_EQ(other->Execute(on_postgres() ? "set lock_timeout = 50" : "pragma busy_timeout = 50"), 0)
      << other->SQLErrText;
  const std::string add_ten = "update t_item set qty = qty + 10 where name = ?";

  Value qty;
  ASSERT_EQ(sqlca().SelectIntoForUpdate("select qty from t_item where name = ?", {Value("shared")}, {&qty}), 0)
      << sqlca().SQLErrText;
  EXPECT_EQ(qty, Value(1L));
  // The locking read still holds 'shared', so the other user's add gives up after its 50 ms.
  EXPECT_EQ(other->Execute(add_ten, {Value("shared")}), -1);
  // Writes the value read plus one, 1 + 1 = 2, while the row is still held.
  ASSERT_EQ(sqlca().Execute("update t_item set qty = ? where name = ?", {Value(qty.to_long() + 1), Value("shared")}),
            0);
  ASSERT_EQ(sqlca().Commit(), 0);
  // Once committed, the other's add runs on the 2 written here: 2 + 10 = 12, which the next line
  // checks.
  EXPECT_EQ(other->Execute(add_ten, {Value("shared")}), 0) << other->SQLErrText;
  EXPECT_EQ(committed_count("select count(1) from t_item where name = 'shared' and qty = 12"), 1);

  // No row: 100, and the command may go on (or roll back) as after any read.
  EXPECT_EQ(sqlca().SelectIntoForUpdate("select qty from t_item where name = ?", {Value("none")}, {&qty}), 100);
  EXPECT_EQ(insert("after"), 0);
  EXPECT_EQ(sqlca().Rollback(), 0);
  // 'apart' was never locked, and the rollback ended this session's transaction, so the other's
  // update passes at once.
  EXPECT_EQ(other->Execute(add_ten, {Value("apart")}), 0) << other->SQLErrText;
}

// The user's turn ends a transaction that only read. A statement read
// through SelectInto or Query that writes or locks is the command's work all
// the same: it stays open, uncommitted, for the command's own commit or
// rollback.
TEST_P(TransactionTest, AWriteOrLockReadBackStaysTheCommandsWorkAtTheUsersTurn) {
  ASSERT_EQ(insert("shared", 1), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  // With "returning qty" this update yields a row, so SelectInto and Query can read it back while
  // it also writes.
  const std::string set_two = "update t_item set qty = 2 where name = ? returning qty";
  struct Case {
    const char* what;
    std::function<void()> statement;
    bool holds_work;
    long changed;  // rows with qty 2, as this session sees them
  } cases[] = {
      {"a count, as the probe reads", [&] { EXPECT_EQ(count("select count ( 1 ) from t_item"), 1); }, false, 0},
      {"a read through Query",
       [&] {
         auto cursor = sqlca().Query("select name from t_item where qty = ?", {Value(1L)});
         ASSERT_TRUE(cursor);
         while (cursor->next()) {
         }
       },
       false, 0},
      {"an update read back through SelectInto",
       [&] {
         Value qty;
         EXPECT_EQ(sqlca().SelectInto(set_two, {Value("shared")}, {&qty}), 0) << sqlca().SQLErrText;
         EXPECT_EQ(qty, Value(2L));
       },
       true, 1},
      {"an update read back through Query",
       [&] {
         auto cursor = sqlca().Query(set_two, {Value("shared")});
         ASSERT_TRUE(cursor);
         while (cursor->next()) {
         }
         EXPECT_EQ(sqlca().SQLNRows, 1);
       },
       true, 1},
      {"a locking read through SelectInto",
       [&] {
         Value qty;
         EXPECT_EQ(sqlca().SelectInto("select qty from t_item where name = ? for update", {Value("shared")}, {&qty}),
                   0)
             << sqlca().SQLErrText;
       },
       true, 0},
  };
  // holds_work says whether a transaction is still open after EndReadOnlyTransaction; changed
  // counts the rows with qty 2 that this session sees before its rollback.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SQLite has no row locks: there the locking read is refused as written.
    if (!on_postgres() && std::string_view(c.what).find("locking") != std::string_view::npos) continue;
    c.statement();
    // Ends the open transaction only where it read and nothing more; a write or a locking read
    // keeps it open.
    sqlca().EndReadOnlyTransaction();
    EXPECT_EQ(sqlca().driver()->in_transaction(), c.holds_work);
    // No case commits anything: the update stays uncommitted even where the transaction was left
    // open.
    EXPECT_EQ(committed_count("select count(1) from t_item where qty = 2"), 0);
    EXPECT_EQ(count("select count(1) from t_item where qty = 2"), c.changed);
    // Takes back the update where there was one, so the next count sees no qty 2.
    EXPECT_EQ(sqlca().Rollback(), 0);
    EXPECT_EQ(count("select count(1) from t_item where qty = 2"), 0);
    // The count just above opened a read transaction again; this rollback ends it, so the next
    // case starts with none open.
    EXPECT_EQ(sqlca().Rollback(), 0);
  }
}

TEST_P(TransactionTest, FailedStatementLeavesTransactionUsableAndEarlierWritesIntact) {
  struct Failure {
    const char* what;
    std::string sql;
    std::vector<Value> params;
  };
  const std::vector<Failure> failures = {
      {"syntax error", "insert into t_item (name) valuez (?)", {Value("x")}},
      {"unknown table", "insert into t_nowhere (name) values (?)", {Value("x")}},
      {"value too long", "insert into t_item (name) values (?)", {Value(chinese(26))}},
      {"two statements in one text", "insert into t_item (name) values (?); delete from t_item",
       {Value("x")}},
  };
  // In each case a row goes in before and after the failing statement, and both must survive the
  // failure to the commit.
  for (const auto& [what, sql, params] : failures) {
    SCOPED_TRACE(what);
    ASSERT_EQ(insert("before"), 0) << sqlca().SQLErrText;
    // Also for the text holding two statements: the delete in it never runs, as the count of 2
    // below shows.
    EXPECT_EQ(sqlca().Execute(sql, params), -1);
    EXPECT_EQ(sqlca().SQLCode, -1);
    EXPECT_FALSE(sqlca().SQLErrText.empty());
    EXPECT_EQ(insert("after"), 0) << sqlca().SQLErrText;
    EXPECT_EQ(count("select count(1) from t_item where name in ('before', 'after')"), 2);
    ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
    EXPECT_EQ(committed_items(), 2);
    // Emptying and committing between cases lets every case count exactly 2.
    ASSERT_EQ(sqlca().Execute("delete from t_item"), 0);
    ASSERT_EQ(sqlca().Commit(), 0);
  }
}

TEST_P(TransactionTest, SqlNRowsCountsTheRowsTouched) {
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(insert(n, 5), 0);
  // After the loop SQLNRows reflects only the last insert.
  EXPECT_EQ(sqlca().SQLNRows, 1);
  EXPECT_EQ(sqlca().Execute("update t_item set qty = qty + 1 where qty = ?", {Value(5)}), 0);
  // All three rows had qty 5, so all three are touched.
  EXPECT_EQ(sqlca().SQLNRows, 3);
  // Touching nothing is still a success.
  EXPECT_EQ(sqlca().Execute("delete from t_item where name = ?", {Value("none")}), 0);
  EXPECT_EQ(sqlca().SQLNRows, 0);
  EXPECT_EQ(sqlca().Execute("delete from t_item where name <> ?", {Value("a")}), 0);
  // Every row but 'a', that is 'b' and 'c'.
  EXPECT_EQ(sqlca().SQLNRows, 2);
}

TEST_P(TransactionTest, SelectIntoFoundNoRowSeveralRows) {
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, qty, amount) values (?, ?, ?)",
                            {Value("one"), Value(7), Value(dec("12.5"))}),
            0);
  ASSERT_EQ(insert("two", 7), 0);

  // The targets start as markers, so the test can tell whether SelectInto wrote them: on 100 and
  // on -1 it must not.
  Value name("unchanged"), qty(-1), amount(dec("-1"));
  EXPECT_EQ(sqlca().SelectInto("select name, qty, amount from t_item where name = ?",
                               {Value("one")}, {&name, &qty, &amount}),
            0);
  EXPECT_EQ(sqlca().SQLNRows, 1);
  EXPECT_TRUE(name.same_as(Value("one")));
  EXPECT_TRUE(qty.same_as(Value(7)));
  ASSERT_TRUE(amount.is_decimal());
  EXPECT_EQ(amount.decimal(), dec("12.5"));

  name = Value("unchanged");
  qty = Value(-1);
  EXPECT_EQ(sqlca().SelectInto("select name, qty from t_item where name = ?", {Value("three")},
                               {&name, &qty}),
            100);
  EXPECT_EQ(sqlca().SQLCode, 100);
  EXPECT_TRUE(name.same_as(Value("unchanged")));
  EXPECT_TRUE(qty.same_as(Value(-1)));

  // Two rows have qty 7, so more than one row answers -1 and the target keeps its marker.
  EXPECT_EQ(sqlca().SelectInto("select name from t_item where qty = ?", {Value(7)}, {&name}), -1);
  EXPECT_TRUE(name.same_as(Value("unchanged")));
  // And the transaction goes on.
  EXPECT_EQ(insert("four"), 0) << sqlca().SQLErrText;
}

TEST_P(TransactionTest, SelectIntoTargetsKeepTheirTypeNullTargetsTakeTheColumns) {
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, qty, amount) values (?, ?, ?)",
                            {Value("12"), Value(5), Value(dec("3.75"))}),
            0);
  // A target that already holds a value keeps its type and the column is converted to it; a null
  // target takes the column's own type.
  Value qty_as_text(""), amount_as_long(0), name_as_long(0);
  Value qty_own, amount_own, name_own, rate_own("was set");
  ASSERT_EQ(sqlca().SelectInto(
                "select qty, amount, name, qty, amount, name, rate from t_item", {},
                {&qty_as_text, &amount_as_long, &name_as_long, &qty_own, &amount_own, &name_own,
                 &rate_own}),
            0)
      << sqlca().SQLErrText;
  EXPECT_TRUE(qty_as_text.same_as(Value("5")));
  // The fraction is dropped, not rounded: 3.75 gives 3.
  EXPECT_TRUE(amount_as_long.same_as(Value(3)));
  // The text "12" is converted to the long 12 because the target holds a long.
  EXPECT_TRUE(name_as_long.same_as(Value(12)));
  EXPECT_TRUE(qty_own.is_long());
  EXPECT_TRUE(amount_own.is_decimal());
  EXPECT_TRUE(name_own.is_text());
  EXPECT_TRUE(rate_own.is_null());  // a null column makes the target null
}

TEST_P(TransactionTest, ExecuteInsertReadsBackGeneratedIds) {
  std::vector<int64_t> ids;
  for (const char* n : {"a", "b", "c"}) {
    int64_t id = 0;
    // ExecuteInsert writes the generated value of the named column into the out-parameter.
    ASSERT_EQ(sqlca().ExecuteInsert("insert into t_item (name) values (?)", {Value(n)}, "id", id),
              0)
        << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().SQLNRows, 1);
    ids.push_back(id);
    Value name;
    ASSERT_EQ(sqlca().SelectInto("select name from t_item where id = ?", {Value(id)}, {&name}), 0);
    EXPECT_TRUE(name.same_as(Value(n)));
  }
  EXPECT_GT(ids[0], 0);
  // Generated ids grow in insert order.
  EXPECT_LT(ids[0], ids[1]);
  EXPECT_LT(ids[1], ids[2]);

  int64_t untouched = 42;
  EXPECT_EQ(sqlca().ExecuteInsert("insert into t_item (name) values (?)", {Value(chinese(26))},
                                  "id", untouched),
            -1);
  // On failure the out-parameter keeps the value it had.
  EXPECT_EQ(untouched, 42);
}

TEST_P(TransactionTest, BlobsTravelWhole) {
  rt::Blob big(1024 * 1024);
  // i = 1 gives 131 and i = 256 gives 1, since 131 × 256 is a multiple of 256; the added i / 256
  // makes each 256-byte block differ, so a shifted or truncated copy would not compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 131 + i / 256) & 0xff);
  int64_t id = 0;
  ASSERT_EQ(sqlca().ExecuteInsert("insert into t_item (name) values (?)", {Value("doc")}, "id", id),
            0);

  // A null blob column answers 0 and makes the Value target null.
  Value nothing("set");
  EXPECT_EQ(sqlca().SelectBlob("select data from t_item where id = ?", {Value(id)}, nothing), 0);
  EXPECT_TRUE(nothing.is_null());

  ASSERT_EQ(sqlca().UpdateBlob("update t_item set data = ? where id = ?", big, {Value(id)}), 0)
      << sqlca().SQLErrText;
  EXPECT_EQ(sqlca().SQLNRows, 1);
  // Committed before the read back, so the blob is read from stored data.
  ASSERT_EQ(sqlca().Commit(), 0);

  rt::Blob back;
  ASSERT_EQ(sqlca().SelectBlob("select data from t_item where id = ?", {Value(id)}, back), 0);
  EXPECT_TRUE(back == big);

  rt::Blob kept{1, 2, 3};
  // No row answers 100 and leaves the target blob untouched.
  EXPECT_EQ(sqlca().SelectBlob("select data from t_item where id = ?", {Value(id + 1000)}, kept),
            100);
  EXPECT_EQ(kept, (rt::Blob{1, 2, 3}));

  // An empty blob is stored as empty, not as null; a blob also binds in a plain statement.
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, data) values (?, ?)",
                            {Value("empty"), Value(rt::Blob{})}),
            0);
  auto cursor = sqlca().Query("select data from t_item where name = ?", {Value("empty")});
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->next());
  // The empty blob reads back as a value, not as null.
  EXPECT_FALSE(cursor->is_null(0));
  EXPECT_TRUE(cursor->get_blob(0).empty());
}

TEST_P(TransactionTest, DecimalsRoundTripExactly) {
  struct Case {
    const char* column;
    const char* value;
  };
  // Some values carry trailing zeros the column may also pad: "2.500000" must read back as 2.5,
  // "-100.000" as -100.
  const std::vector<Case> cases = {
      {"rate", "0.0114880952380952"}, {"rate", "0.0000000000000001"},
      {"rate", "-1.2345678901234567"}, {"amount", "2469.125"},
      {"amount", "123456789012.123456"}, {"amount", "-0.000001"},
      {"amount", "0"}, {"amount", "2.500000"}, {"amount", "-100.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    const std::string insert_sql = std::string("insert into t_item (name, ") + c.column +
                                   ") values (?, ?)";
    // The name column holds the value's own text, so the select below finds its row by that
    // spelling.
    ASSERT_EQ(sqlca().Execute(insert_sql, {Value(c.value), Value(dec(c.value))}), 0)
        << sqlca().SQLErrText;
    // Starts as a decimal so the check below can tell that the read kept that type.
    Value back(Decimal{});
    ASSERT_EQ(sqlca().SelectInto(std::string("select ") + c.column + " from t_item where name = ?",
                                 {Value(c.value)}, {&back}),
              0);
    ASSERT_TRUE(back.is_decimal());
    // Read back in its shortest spelling on both engines, whatever the
    // column's scale pads it to.
    EXPECT_EQ(back.decimal().to_string(), dec(c.value).normalized().to_string());
    // The stored value is found by the same value, however it was spelled.
    EXPECT_EQ(count(std::string("select count(1) from t_item where ") + c.column + " = ?",
                    {Value(dec(c.value))}),
              1);
  }
}

TEST_P(TransactionTest, DecimalColumnsSortAsNumbers) {
  // As text these would sort "-1", "0.25", "10", "100", "9.5"; as numbers, those above 0.3 come
  // 9.5, 10, 100.
  for (const char* v : {"10", "9.5", "100", "-1", "0.25"}) {
    ASSERT_EQ(sqlca().Execute("insert into t_item (name, amount) values (?, ?)",
                              {Value(v), Value(dec(v))}),
              0);
  }
  auto cursor = sqlca().Query("select name from t_item where amount > ? order by amount",
                              {Value(dec("0.3"))});
  ASSERT_TRUE(cursor);
  std::vector<std::string> names;
  while (cursor->next()) names.push_back(cursor->get_text(0));
  EXPECT_EQ(names, (std::vector<std::string>{"9.5", "10", "100"}));
}

TEST_P(TransactionTest, CursorReadsTypedColumnsAndReportsItsEnd) {
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, qty, amount) values (?, ?, ?)",
                            {Value("a"), Value(3), Value(dec("1.5"))}),
            0);
  ASSERT_EQ(insert("b", 4), 0);
  auto cursor = sqlca().Query("select name, qty, amount from t_item order by name");
  ASSERT_TRUE(cursor) << sqlca().SQLErrText;
  // Opening the query alone sets SQLCode to 0.
  EXPECT_EQ(sqlca().SQLCode, 0);
  ASSERT_EQ(cursor->column_count(), 3);
  EXPECT_EQ(cursor->column_name(1), "qty");
  ASSERT_TRUE(cursor->next());
  EXPECT_EQ(cursor->get_text(0), "a");
  EXPECT_EQ(cursor->get_long(1), 3);
  EXPECT_EQ(cursor->get_decimal(2), dec("1.5"));
  // Column types come from the table's definition: qty is a long, amount a decimal.
  EXPECT_EQ(cursor->column_type(1), rt::ValueType::Long);
  EXPECT_EQ(cursor->column_type(2), rt::ValueType::Decimal);
  ASSERT_TRUE(cursor->next());
  // Row 'b' has no amount; asking for it as a Decimal gives a null Value rather than zero.
  EXPECT_TRUE(cursor->is_null(2));
  EXPECT_TRUE(cursor->get(2, rt::ValueType::Decimal).is_null());
  EXPECT_FALSE(cursor->next());
  // Running past the last row sets SQLCode 100, and SQLNRows counts the rows read, 2.
  EXPECT_EQ(sqlca().SQLCode, 100);
  EXPECT_EQ(sqlca().SQLNRows, 2);

  // A query that fails answers nullptr and sets SQLCode to -1.
  EXPECT_EQ(sqlca().Query("select nothing from t_nowhere"), nullptr);
  EXPECT_EQ(sqlca().SQLCode, -1);
}

TEST_P(TransactionTest, LentTextIsTheSameAsTheCopiedText) {
  // Every kind of column, read as text both ways, on each engine: the lent
  // view must not show what the engine stores where the copy normalises it
  // (a padded numeric, a bytea's hex form).
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, qty, amount, rate, data) values (?, ?, ?, ?, ?)",
                            {Value(chinese(3) + "x"), Value(42), Value(dec("2.50")),
                             Value(dec("-0.0000000000000001")), Value(rt::Blob{'a', 'b', 'c'})}),
            0)
      << sqlca().SQLErrText;
  // This row leaves every column but name null, so the loop checks null columns too.
  ASSERT_EQ(sqlca().Execute("insert into t_item (name) values (?)", {Value("")}), 0);
  auto cursor = sqlca().Query("select name, qty, amount, rate, data from t_item order by id");
  ASSERT_TRUE(cursor) << sqlca().SQLErrText;
  int rows = 0;
  while (cursor->next()) {
    ++rows;
    for (int c = 0; c < cursor->column_count(); ++c) {
      SCOPED_TRACE("row " + std::to_string(rows) + " column " + cursor->column_name(c));
      const std::string copied = cursor->get_text(c);
      // The lent view must hold the same text as the copy in every column, padded numbers and blob
      // columns included.
      EXPECT_EQ(std::string(cursor->text_view(c)), copied);
      if (cursor->is_null(c)) {
        // A null column lends an empty view.
        EXPECT_TRUE(cursor->text_view(c).empty());
      }
    }
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(sqlca().SQLCode, 100);
}

TEST_P(TransactionTest, TheSameStatementCanBeReadTwiceAtOnce) {
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(insert(n), 0);
  const std::string sql = "select name from t_item order by name";
  // A second cursor on the same text, opened while the first is part-way through, must read all
  // three rows and leave the first where it was.
  auto outer = sqlca().Query(sql);
  ASSERT_TRUE(outer);
  std::string seen;
  while (outer->next()) {
    auto inner = sqlca().Query(sql);
    ASSERT_TRUE(inner);
    int rows = 0;
    while (inner->next()) ++rows;
    EXPECT_EQ(rows, 3);
    seen += outer->get_text(0);
  }
  EXPECT_EQ(seen, "abc");
}

TEST_P(TransactionTest, CursorOutlivingItsConnectionReadsNothing) {
  ASSERT_EQ(insert("a"), 0);
  ASSERT_EQ(insert("b"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  auto cursor = sqlca().Query("select name from t_item");
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(cursor->next());
  // The connection closes while the cursor is still mid-read; afterwards the cursor reports no
  // more rows.
  EXPECT_EQ(sqlca().Disconnect(), 0);
  EXPECT_FALSE(cursor->next());
}

TEST_P(TransactionTest, LostConnectionFailsUntilReconnected) {
  ASSERT_EQ(insert("kept"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  ASSERT_EQ(insert("open when lost"), 0);

  // From now on the connection is lost: the next statement fails, and so does everything until a
  // reconnect.
  sqlca().faults().drop_connection = true;
  EXPECT_EQ(insert("x"), -1);
  Value n;
  // The probe fails too, and the session reports itself unconnected.
  EXPECT_EQ(sqlca().SelectInto(rt::Transaction::kProbeSql, {}, {&n}), -1);
  EXPECT_FALSE(sqlca().IsConnected());

  // Disconnect from a lost connection still answers 0, so a reconnect can follow.
  EXPECT_EQ(sqlca().Disconnect(), 0);
  ASSERT_EQ(sqlca().Connect(), 0) << sqlca().SQLErrText;
  EXPECT_EQ(items(), 1);  // the open work went with the connection
  EXPECT_EQ(insert("again"), 0);
  EXPECT_EQ(sqlca().Commit(), 0);
  // 'kept' and 'again'.
  EXPECT_EQ(committed_items(), 2);
}

// A server that takes the connection but never answers ends the attempt
// within the connect bound, and a statement never runs without a limit.
TEST(PostgresBounds, ASilentServerEndsTheConnectAndStatementsHaveALimit) {
  // The address is zeroed, so its port is 0 and bind takes any free port; getsockname then reads
  // the port the kernel chose.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // accepted by the kernel, never answered

  rt::Transaction silent;
  silent.DBMS = "PostgreSQL";
  silent.Database = "host=127.0.0.1 port=" + std::to_string(ntohs(addr.sin_port)) + " dbname=none";
  // Connect must end with -1 within its bound. The listener stays open until Connect has returned,
  // so the attempt meets an accepting socket, not a refusal.
  EXPECT_EQ(silent.Connect(), -1);
  ::close(listener);

  const std::string base = fa_test::postgres_conninfo();
  // The rest needs a real server to connect to.
  if (base.empty()) GTEST_SKIP() << "FA_TEST_PG is not set";
  rt::Transaction t;
  t.DBMS = "PostgreSQL";
  t.Database = base;
  ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
  Value limit;
  ASSERT_EQ(t.SelectInto("select current_setting('statement_timeout')", {}, {&limit}), 0);
  // Any answer but "0" means the session was given a statement timeout.
  EXPECT_NE(limit.to_text(), "0");
}

TEST_P(TransactionTest, ServerEndingTheSessionIsALostConnection) {
  if (!on_postgres()) GTEST_SKIP() << "only a server can end a session";
  ASSERT_EQ(insert("open"), 0);
  // The driver exposes the server process id of this session, which the admin session uses to end
  // it.
  auto* pg = dynamic_cast<rt::PostgresDriver*>(sqlca().driver());
  ASSERT_NE(pg, nullptr);
  auto admin = database().connect();
  ASSERT_TRUE(admin);
  Value ended;
  // The admin session ends this session's server process and waits up to 5000 ms for it.
  ASSERT_EQ(admin->SelectInto("select pg_terminate_backend(?, 5000)", {Value(pg->backend_pid())},
                              {&ended}),
            0)
      << admin->SQLErrText;
  // Ends the transaction the admin's select opened.
  admin->Rollback();

  EXPECT_EQ(insert("x"), -1);
  // The second insert fails as well: one failure does not clear the lost state.
  EXPECT_EQ(insert("y"), -1);
  EXPECT_EQ(sqlca().Disconnect(), 0);
  ASSERT_EQ(sqlca().Connect(), 0);
  // The uncommitted 'open' went with the session.
  EXPECT_EQ(items(), 0);
  EXPECT_EQ(insert("z"), 0);
}

TEST_P(TransactionTest, FaultPlanFailsExactlyWhatItNames) {
  // The Nth statement from now.
  sqlca().faults().fail_statement = 3;
  EXPECT_EQ(insert("1"), 0);
  EXPECT_EQ(insert("2"), 0);
  EXPECT_EQ(insert("3"), -1);
  EXPECT_EQ(insert("4"), 0);
  // Only the third statement failed: 1, 2 and 4 went in. The plan fires once.
  EXPECT_EQ(items(), 3);
  ASSERT_EQ(sqlca().Commit(), 0);

  // The commit: it fails and the work is rolled back.
  ASSERT_EQ(insert("lost"), 0);
  sqlca().faults().fail_commit = true;
  // The failed commit rolls the work back: 'lost' is gone and the three committed rows remain.
  EXPECT_EQ(sqlca().Commit(), -1);
  EXPECT_EQ(items(), 3);
  EXPECT_EQ(committed_items(), 3);
  // A commit with nothing open answers 0.
  EXPECT_EQ(sqlca().Commit(), 0);

  // The probe, and only the probe.
  sqlca().faults().fail_probe = true;
  // Only kProbeSql fails: an insert, a count and a create of a table named config all pass under
  // the same plan.
  EXPECT_EQ(insert("5"), 0);
  Value n;
  EXPECT_EQ(sqlca().SelectInto("select count(1) from t_item", {}, {&n}), 0);
  EXPECT_EQ(sqlca().Execute("create table config (n integer)"), 0);
  EXPECT_EQ(sqlca().SelectInto(rt::Transaction::kProbeSql, {}, {&n}), -1);
  // The next probe passes: the plan fails the probe once.
  EXPECT_EQ(sqlca().SelectInto(rt::Transaction::kProbeSql, {}, {&n}), 0);
  ASSERT_EQ(sqlca().Commit(), 0);

  // The connect.
  ASSERT_EQ(sqlca().Disconnect(), 0);
  sqlca().faults().fail_connect = true;
  EXPECT_EQ(sqlca().Connect(), -1);
  EXPECT_FALSE(sqlca().IsConnected());
  // Without a connection, statements fail.
  EXPECT_EQ(insert("6"), -1);
  // The failed connect used the plan up, so this one succeeds.
  EXPECT_EQ(sqlca().Connect(), 0);
  // 1, 2, 4 and 5 are committed; 'lost' and '6' never were.
  EXPECT_EQ(items(), 4);
}

TEST_P(TransactionTest, SwitchingAutoCommitOnCommitsWhatIsOpen) {
  EXPECT_FALSE(sqlca().AutoCommit());
  ASSERT_EQ(insert("a"), 0);
  EXPECT_EQ(committed_items(), 0);
  // Switching autocommit on commits what was open: 'a' is committed here.
  sqlca().SetAutoCommit(true);
  EXPECT_EQ(committed_items(), 1);

  ASSERT_EQ(insert("b"), 0);
  EXPECT_EQ(committed_items(), 2);
  sqlca().Rollback();
  // With autocommit on, 'b' was committed at once, so the rollback has nothing to take back.
  EXPECT_EQ(items(), 2);

  sqlca().SetAutoCommit(false);
  ASSERT_EQ(insert("c"), 0);
  EXPECT_EQ(committed_items(), 2);
  // With autocommit off again, 'c' stays open, and this rollback removes it.
  EXPECT_EQ(sqlca().Rollback(), 0);
  EXPECT_EQ(items(), 2);
}

TEST_P(TransactionTest, DisconnectCommitsWhatIsOpenAndEndingNothingSucceeds) {
  // Ending nothing answers 0 either way.
  EXPECT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(sqlca().Rollback(), 0);
  ASSERT_EQ(insert("open at disconnect"), 0);
  EXPECT_EQ(sqlca().Disconnect(), 0) << sqlca().SQLErrText;
  EXPECT_FALSE(sqlca().IsConnected());
  // Disconnect committed the open insert.
  EXPECT_EQ(committed_items(), 1);
  ASSERT_EQ(sqlca().Connect(), 0);
  EXPECT_EQ(sqlca().Rollback(), 0);
  // After the reconnect nothing is open, so the rollback leaves the one committed row.
  EXPECT_EQ(items(), 1);
}

TEST_P(TransactionTest, NullOrderAndLikeAreTheSameOnEveryEngine) {
  const std::vector<Value> names = {Value(), Value("b"), Value("A"), Value("c"), Value(),
                                    Value("a\\b"), Value("like ?")};
  long qty = 0;
  // qty counts up from 1 in list order, so qty < 6 picks the first five: null, "b", "A", "c",
  // null.
  for (const Value& n : names) ASSERT_EQ(insert(n, ++qty), 0) << sqlca().SQLErrText;

  auto column = [&](const std::string& sql, const std::vector<Value>& params = {}) {
    std::vector<std::string> out;
    auto c = sqlca().Query(sql, params);
    if (!c) return std::vector<std::string>{"failed: " + sqlca().SQLErrText};
    while (c->next()) out.push_back(c->is_null(0) ? "<null>" : c->get_text(0));
    return out;
  };
  // Nulls sort first; byte order puts "A" before "b" and "c"; qty breaks the tie between the two
  // nulls.
  EXPECT_EQ(column("select name from t_item where qty < 6 order by name, qty"),
            (std::vector<std::string>{"<null>", "<null>", "A", "b", "c"}));
  // Descending puts the nulls last, and qty still orders them ascending.
  EXPECT_EQ(column("select name from t_item where qty < 6 order by name desc, qty"),
            (std::vector<std::string>{"c", "b", "A", "<null>", "<null>"}));
  // The inner order is overridden by the outer one: qty descending, first two rows, 5 and 4.
  EXPECT_EQ(column("select qty from (select qty, name from t_item where qty < 6 order by name "
                   "desc) x order by qty desc limit 2"),
            (std::vector<std::string>{"5", "4"}));

  // LIKE folds ASCII case: "a%" matches "A" and "a\b".
  EXPECT_EQ(count("select count(1) from t_item where name like ?", {Value("a%")}), 2);
  EXPECT_EQ(count("select count(1) from t_item where name like 'B%'"), 1);
  // Of the names, "b" and "a\b" contain a b, and the nulls match neither way, which leaves "A",
  // "c" and "like ?".
  EXPECT_EQ(count("select count(1) from t_item where name not like ?", {Value("%B%")}), 3);
  // The pattern is built around the parameter, and "C" finds "c" alone.
  EXPECT_EQ(count("select count(1) from t_item where name like '%' || ? || '%'", {Value("C")}), 1);
  // A backslash in a pattern is an ordinary character.
  EXPECT_EQ(count("select count(1) from t_item where name like ?", {Value("a\\b")}), 1);
  // Quoted text is left alone: no placeholder, no ILIKE inside it.
  EXPECT_EQ(count("select count(1) from t_item where name = 'like ?'"), 1);
}

// A column that refuses nulls needs no rule for where nulls sort, but a
// statement can still make it yield one (an outer join, an expression of
// the same name, a set operation), or name another column like it through
// an alias or a column it does not show: the order of nulls stays the same
// on both engines in each case.
TEST_P(TransactionTest, NullsSortFirstAlsoWhereAColumnThatRefusesThemCouldSeemMeant) {
  // t_pos refuses nulls, defaults to 0 and has an index on pos; t_gap's pos takes nulls.
  const rt::TableDef positions{"t_pos",
                               {ColumnDef::whole("pos").not_null().defaults_to(Value(0L))},
                               {},
                               {rt::IndexDef{"t_pos_ix", {"pos"}, false}}};
  const rt::TableDef gaps{"t_gap", {ColumnDef::whole("pos")}, {}, {}};
  ASSERT_EQ(sqlca().CreateTable(positions), 0) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().CreateTable(gaps), 0) << sqlca().SQLErrText;
  for (long p : {2, 0, 3, 1}) ASSERT_EQ(sqlca().Execute("insert into t_pos (pos) values (?)", {Value(p)}), 0);
  for (const Value& p : {Value(), Value(2L), Value(9L)})
    ASSERT_EQ(sqlca().Execute("insert into t_gap (pos) values (?)", {p}), 0);
  struct Case {
    const char* sql;
    const char* order;
  };
  // Worked cases: the left join gives null for gap's null and for 9, and 2 for 2, hence "- - 2";
  // the union gives 3, then null, 2 and 9, hence "- 2 3 9"; the alias join pairs 0 with gap's null
  // and 2 with 2, ordered by gap's column with its null first, hence "0 2"; and descending on
  // gap's column puts its null last, hence "9 2 -".
  const Case cases[] = {
      {"select pos from t_pos order by pos desc", "3 2 1 0"},
      {"select pos from t_pos order by t_pos.pos", "0 1 2 3"},
      {"select p.pos as pos from t_gap g left join t_pos p on p.pos = g.pos order by pos", "- - 2"},
      {"select case when pos > 1 then pos end as pos from t_pos order by pos", "- - 2 3"},
      {"select pos from t_pos where pos > 2 union all select pos from t_gap order by pos", "- 2 3 9"},
      // "t_pos" here is t_gap: the order is by t_gap.pos, nulls first.
      {"select p.pos from t_pos p join t_gap t_pos on (t_pos.pos is null and p.pos = 0) or "
       "t_pos.pos = p.pos order by t_pos.pos",
       "0 2"},
      // A column the result does not show under its name: the one table's
      // own, which here takes nulls, or another table's.
      {"select pos as shown from t_gap order by pos", "- 2 9"},
      {"select g.pos as shown from t_gap g, t_pos p where p.pos = 0 order by p.pos, g.pos desc", "9 2 -"},
      {"select pos as shown from t_pos order by pos desc", "3 2 1 0"},
  };
  for (const Case& c : cases) {
    auto cursor = sqlca().Query(c.sql);
    ASSERT_TRUE(cursor) << c.sql << ": " << sqlca().SQLErrText;
    std::string order;
    while (cursor->next()) order += (order.empty() ? "" : " ") + (cursor->is_null(0) ? "-" : cursor->get_text(0));
    EXPECT_EQ(order, c.order) << c.sql;
  }
}

// A statement can fail after it has sent rows (here abs() of the smallest
// 64-bit number, in the last row, fails on both engines). Its reader gets
// the rows before it and then the failure, also when another statement ran
// while it was reading; and the transaction goes on with everything else it
// holds.
TEST_P(TransactionTest, AReadThatFailsPartWayFailsAloneAndTheTransactionGoesOn) {
  for (long qty : {1, 2, 3}) ASSERT_EQ(insert("row", qty), 0);
  ASSERT_EQ(sqlca().Execute("insert into t_item (name, qty) values ('row', ?)",
                            {Value(std::numeric_limits<int64_t>::min())}),
            0);
  // Each pass reads the three good rows, then ends with SQLCode -1. The row inserted during the
  // second pass is named 'between', so it never joins the read.
  for (const bool statement_between : {false, true}) {
    SCOPED_TRACE(statement_between ? "another statement while reading" : "read through");
    auto cursor = sqlca().Query("select abs(qty) from t_item where name = 'row'");
    ASSERT_TRUE(cursor) << sqlca().SQLErrText;
    ASSERT_TRUE(cursor->next()) << sqlca().SQLErrText;
    std::string read = cursor->get_text(0);
    if (statement_between) {
      ASSERT_EQ(insert("between"), 0) << sqlca().SQLErrText;
    }
    while (cursor->next()) read += " " + cursor->get_text(0);
    EXPECT_EQ(read, "1 2 3");
    EXPECT_EQ(sqlca().SQLCode, -1);
  }
  ASSERT_EQ(insert("after"), 0) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0) << sqlca().SQLErrText;
  // Six rows: three good ones, the smallest number's row, 'between' and 'after'.
  EXPECT_EQ(committed_items(), 6);
}

TEST_P(TransactionTest, LikePatternsOfAnyShapeTakeBackslashAsItself) {
  for (const char* n : {"a\\b", "A\\B", "ab", "x\\"}) ASSERT_EQ(insert(n), 0) << sqlca().SQLErrText;
  struct Case {
    const char* sql;
    Value pattern;
    long rows;
  };
  // Traced: "a\b" matches "a\b" and "A\B"; a lone backslash inside % matches "a\b", "A\B" and
  // "x\"; lower("A\B") is "a\b", which again matches two; every row has qty 1 and only "x\" ends
  // in a backslash; with '!' as escape the pattern means the text "a%", which no name holds; "%b"
  // folds to match "a\b", "A\B" and "ab".
  const Case cases[] = {
      {"select count(1) from t_item where name like ?", Value("a\\b"), 2},
      {"select count(1) from t_item where name like '%' || ? || '%'", Value("\\"), 3},
      {"select count(1) from t_item where name like ? || '%'", Value("x\\"), 1},
      {"select count(1) from t_item where name like lower(?)", Value("A\\B"), 2},
      {"select count(1) from t_item where (name like ?) and qty = 1", Value("%\\"), 1},
      {"select count(1) from t_item where name like ? escape '!'", Value("a!%"), 0},
      {"select count(1) from t_item where case when name like ? then 1 else 0 end = 1",
       Value("%b"), 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count(c.sql, {c.pattern}), c.rows) << c.sql << ": " << sqlca().SQLErrText;
  }
}

TEST_P(TransactionTest, TextComparesByteForByteAndLikeFoldsOnlyAsciiLetters) {
  for (const char* n : {"a", "B", "\xC3\xA4", "\xC3\x84"}) ASSERT_EQ(insert(n), 0);  // a B ä Ä
  auto c = sqlca().Query("select name from t_item order by name");
  ASSERT_TRUE(c) << sqlca().SQLErrText;
  std::string order;
  while (c->next()) order += c->get_text(0) + " ";
  // The order follows bytes: "B" (0x42) before "a" (0x61), both before the two-byte names, and
  // 0xC3 0x84 before 0xC3 0xA4.
  EXPECT_EQ(order, "B a \xC3\x84 \xC3\xA4 ");
  // "b" matches "B" alone: ASCII letters fold.
  EXPECT_EQ(count("select count(1) from t_item where name like ?", {Value("b")}), 1);
  // The two-byte letter matches only itself: letters outside ASCII do not fold.
  EXPECT_EQ(count("select count(1) from t_item where name like ?", {Value("\xC3\xA4")}), 1);
  // "B" is below "Z" by bytes; "a" and both two-byte names are above it.
  EXPECT_EQ(count("select count(1) from t_item where name > ?", {Value("Z")}), 3);
  // Two parameters, with no column to lend its collation, fold alike too.
  EXPECT_EQ(count("select count(1) from t_item where ? like ?", {Value("\xC3\x84"), Value("\xC3\xA4")}), 0);
  // "A" like "a" holds for every row, so all 4 are counted.
  EXPECT_EQ(count("select count(1) from t_item where ? like ?", {Value("A"), Value("a")}), 4);
}

TEST_P(TransactionTest, WindowOrderingSortsNullsLikeTheQueryOrdering) {
  // Ascending puts the null first, so it gets row number 1. Descending puts it last, so the
  // running count at the null reaches all 3 rows.
  for (const Value& n : {Value("b"), Value(), Value("a")}) ASSERT_EQ(insert(n), 0);
  auto c = sqlca().Query(
      "select name, row_number() over (order by name rows between unbounded preceding and "
      "current row) as pos, count(1) over (order by name desc range between unbounded preceding "
      "and current row) as seen from t_item order by pos");
  ASSERT_TRUE(c) << sqlca().SQLErrText;
  std::vector<std::string> rows;
  while (c->next()) {
    rows.push_back((c->is_null(0) ? "<null>" : c->get_text(0)) + " " + c->get_text(1) + " " +
                   c->get_text(2));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"<null> 1 3", "a 2 2", "b 3 1"}));
}

TEST_P(TransactionTest, TextWithANulCharacterIsRefusedNotCut) {
  ASSERT_EQ(insert("before"), 0);
  const std::string with_nul("ab\0cd", 5);
  EXPECT_EQ(insert(Value(with_nul)), -1);
  // A NUL in a parameter fails the statement instead of matching by the text before it.
  EXPECT_EQ(count("select count(1) from t_item where name = ?", {Value(with_nul)}), -1);
  for (const char* broken : {"ab\xff", "\xe8\xb5", "\xc0\xaf", "资\xed\xa0\x80"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(broken)));
    // Each of these byte strings is refused as well.
    EXPECT_EQ(insert(Value(broken)), -1);
  }
  // Nothing starting with "ab" was stored, so no text was cut short and kept.
  EXPECT_EQ(count("select count(1) from t_item where name like 'ab%'"), 0);
  EXPECT_EQ(insert("after"), 0) << sqlca().SQLErrText;
  EXPECT_EQ(items(), 2);
}

TEST_P(TransactionTest, DecimalsAreStoredToTheColumnsScale) {
  struct Case {
    const char* column;
    const char* value;
    const char* stored;  // nullptr: refused, as too large for the column
  };
  // amount is decimal(18, 6), leaving 12 digits before the point. 1.0000005 rounds away from zero
  // to 1.000001, and 0.0000004 to 0. 999999999999.9999995 would round up to 13 digits, so it is
  // refused. rate rounds to 16 places the same way.
  const Case cases[] = {
      {"amount", "1.0000005", "1.000001"},
      {"amount", "-1.0000005", "-1.000001"},
      {"amount", "0.0000004", "0"},
      {"amount", "2.50", "2.5"},
      {"amount", "999999999999.9999994", "999999999999.999999"},
      {"amount", "999999999999.9999995", nullptr},
      {"amount", "1000000000000", nullptr},
      {"rate", "0.1357142857142857142857142857", "0.1357142857142857"},
      {"rate", "-0.00000000000000005", "-0.0000000000000001"},
      {"rate", "-999999999999.9999999999999999", "-999999999999.9999999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value);
    const std::string insert_sql =
        std::string("insert into t_item (name, ") + c.column + ") values (?, ?)";
    const int rc = sqlca().Execute(insert_sql, {Value(c.value), Value(dec(c.value))});
    if (c.stored == nullptr) {
      EXPECT_EQ(rc, -1);
      continue;
    }
    ASSERT_EQ(rc, 0) << sqlca().SQLErrText;
    auto cursor = sqlca().Query(std::string("select ") + c.column + " from t_item where name = ?",
                                {Value(c.value)});
    ASSERT_TRUE(cursor && cursor->next()) << sqlca().SQLErrText;
    EXPECT_EQ(cursor->get_text(0), c.stored);
    // Both the text and the decimal read give the stored value in its shortest spelling.
    EXPECT_EQ(cursor->get_decimal(0).to_string(), c.stored);
    // An update goes through the same rule.
    ASSERT_EQ(sqlca().Execute(std::string("update t_item set ") + c.column +
                                  " = ? where name = ?",
                              {Value(dec(c.value)), Value(c.value)}),
              0);
    EXPECT_EQ(sqlca().SQLNRows, 1);
    // The row is found by its stored value, not by the value as sent.
    EXPECT_EQ(count(std::string("select count(1) from t_item where ") + c.column + " = ?",
                    {Value(dec(c.stored))}),
              1);
  }
}

TEST_P(TransactionTest, SqlNRowsAfterEveryKindOfStatement) {
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(insert(n), 0);
  struct Case {
    const char* sql;
    long rows;
  };
  // A select run through Execute counts the rows it returned, and DDL counts 0. The delete touches
  // nothing because the first case set every qty to 2.
  const Case cases[] = {
      {"update t_item set qty = 2", 3},
      {"select name from t_item", 3},
      {"create table t_other (n integer)", 0},
      {"insert into t_other (n) select qty from t_item", 3},
      {"delete from t_other where n = 1", 0},
      {"drop table t_other", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sqlca().Execute(c.sql), 0) << c.sql << ": " << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().SQLNRows, c.rows) << c.sql;
  }
  EXPECT_EQ(sqlca().Commit(), 0);
  // A commit sets SQLNRows back to 0.
  EXPECT_EQ(sqlca().SQLNRows, 0);
}

TEST_P(TransactionTest, CursorStillOpenAcrossOtherStatementsAndTheirEnd) {
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(insert(n), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  struct Case {
    const char* what;
    std::function<int()> run;
  };
  // Each case runs while the cursor sits on its first row, and the cursor must still read "b" and
  // "c" afterwards. The update changes qty only, so the names are unchanged.
  const Case cases[] = {
      {"an update", [&] { return sqlca().Execute("update t_item set qty = qty + 1"); }},
      {"a commit", [&] { return sqlca().Commit(); }},
      {"a rollback", [&] { return sqlca().Rollback(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto cursor = sqlca().Query("select name from t_item order by name");
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(c.run(), 0) << sqlca().SQLErrText;
    std::string seen = cursor->get_text(0);
    while (cursor->next()) seen += cursor->get_text(0);
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(sqlca().SQLCode, 100);
    // SQLNRows ends as the cursor's own count of rows read, not the count of the statement run in
    // between.
    EXPECT_EQ(sqlca().SQLNRows, 3);
  }
}

TEST(TransactionWithoutConnection, EveryStatementFails) {
  rt::Transaction t;
  EXPECT_FALSE(t.IsConnected());
  // Never connected, so every statement fails with an error text, while Disconnect still answers
  // 0.
  EXPECT_EQ(t.Execute("delete from t"), -1);
  EXPECT_FALSE(t.SQLErrText.empty());
  EXPECT_EQ(t.Query("select 1"), nullptr);
  EXPECT_EQ(t.Commit(), -1);
  EXPECT_EQ(t.Disconnect(), 0);
  t.DBMS = "Oracle";
  // Connect fails with this DBMS value.
  EXPECT_EQ(t.Connect(), -1);
}

TEST(PostgresTranslation, RewritesOnlyWhatTheServerReadsAsCode) {
  struct Case {
    const char* in;
    const char* out;
  };
  // ? becomes $1, $2 in order, but never inside quoted text, quoted names, dollar-quoted text or
  // comments, and a$b stays a name. LIKE becomes ILIKE with COLLATE "C" ESCAPE '' after the whole
  // pattern, unless an ESCAPE or ANY follows. Every ORDER BY item without a NULLS clause gains
  // NULLS FIRST, or NULLS LAST after DESC, placed before the LIMIT, FOR, FETCH, ROWS, closing
  // parenthesis, comment or semicolon that ends it.
  const Case cases[] = {
      // Placeholders, and never inside text, names or comments.
      {"update t set a = ? where b = ?", "update t set a = $1 where b = $2"},
      {"select '?', \"?\" from t where a = ?", "select '?', \"?\" from t where a = $1"},
      {"select 'it''s ?' from t where a = ?", "select 'it''s ?' from t where a = $1"},
      {"select \"a\"\"?\" from t where a = ?", "select \"a\"\"?\" from t where a = $1"},
      {"select E'it\\'s ?', e'\\\\', ? from t", "select E'it\\'s ?', e'\\\\', $1 from t"},
      {"select $$it's ?$$, $q$ ? $$ ? $q$, ? from t",
       "select $$it's ?$$, $q$ ? $$ ? $q$, $1 from t"},
      {"select a$b, ? from t", "select a$b, $1 from t"},
      {"-- like ?\nselect 1", "-- like ?\nselect 1"},
      {"/* a /* nested ? */ still ? */ select ?", "/* a /* nested ? */ still ? */ select $1"},
      {"select a::text from t where a = ?::int", "select a::text from t where a = $1::int"},
      // LIKE ignores case and has no escape character, whatever its pattern.
      {"select a from t where n like ?", "select a from t where n ILIKE $1 COLLATE \"C\" ESCAPE ''"},
      {"select a from t where n like 'x%' and b = 1",
       "select a from t where n ILIKE 'x%' COLLATE \"C\" ESCAPE '' and b = 1"},
      {"select a from t where n like '%' || ? || '%'",
       "select a from t where n ILIKE '%' || $1 || '%' COLLATE \"C\" ESCAPE ''"},
      {"select a from t where n like lower(?) or (m like ?)",
       "select a from t where n ILIKE lower($1) COLLATE \"C\" ESCAPE '' or (m ILIKE $2 COLLATE \"C\" ESCAPE '')"},
      {"select a from t where n like x.pat", "select a from t where n ILIKE x.pat COLLATE \"C\" ESCAPE ''"},
      {"select a from t where case when n like ? then 1 end = 1",
       "select a from t where case when n ILIKE $1 COLLATE \"C\" ESCAPE '' then 1 end = 1"},
      {"select a from t where n like case when ? then 'a' else 'b' end and b = 1",
       "select a from t where n ILIKE case when $1 then 'a' else 'b' end COLLATE \"C\" ESCAPE '' and b = 1"},
      {"select a from t where n not like ? escape '!'",
       "select a from t where n not ILIKE $1 escape '!'"},
      {"select a from t where n like any (?)", "select a from t where n ILIKE any ($1)"},
      {"select likes, unlike from t where likes like ?",
       "select likes, unlike from t where likes ILIKE $1 COLLATE \"C\" ESCAPE ''"},
      {"create table t2 (like t)", "create table t2 (like t)"},
      // ORDER BY items sort NULLs as SQLite does, unless they say otherwise.
      {"select a from t order by a", "select a from t order by a NULLS FIRST"},
      {"select a from t ORDER BY a DESC, b asc, c",
       "select a from t ORDER BY a DESC NULLS LAST, b asc NULLS FIRST, c NULLS FIRST"},
      {"select a from t order by a nulls last", "select a from t order by a nulls last"},
      {"select a from t order by a desc nulls first, b",
       "select a from t order by a desc nulls first, b NULLS FIRST"},
      {"select a from t order by f(a, b) desc limit 5",
       "select a from t order by f(a, b) desc NULLS LAST limit 5"},
      {"select a from t order by 2 desc, 1 limit ? offset ?",
       "select a from t order by 2 desc NULLS LAST, 1 NULLS FIRST limit $1 offset $2"},
      {"select a from t order by coalesce(a, ?) || 'x', case when b is null then 1 else 0 end",
       "select a from t order by coalesce(a, $1) || 'x' NULLS FIRST, case when b is null then 1 "
       "else 0 end NULLS FIRST"},
      {"select a from (select a from t order by a) x order by a desc",
       "select a from (select a from t order by a NULLS FIRST) x order by a desc NULLS LAST"},
      {"select a from t where b in (select b from u order by b limit 1) order by a",
       "select a from t where b in (select b from u order by b NULLS FIRST limit 1) order by a "
       "NULLS FIRST"},
      {"select a from t order by a;", "select a from t order by a NULLS FIRST;"},
      {"select a from t order by a -- last ?", "select a from t order by a NULLS FIRST -- last ?"},
      {"select a from t order by product_fixed.sort ASC",
       "select a from t order by product_fixed.sort ASC NULLS FIRST"},
      {"select a from t order by \"order\", order_no for update",
       "select a from t order by \"order\" NULLS FIRST, order_no NULLS FIRST for update"},
      {"select a from t union select b from u order by 1 fetch first 3 rows only",
       "select a from t union select b from u order by 1 NULLS FIRST fetch first 3 rows only"},
      {"select string_agg(a, ',' order by a desc) from t",
       "select string_agg(a, ',' order by a desc NULLS LAST) from t"},
      {"select row_number() over (partition by b order by a, c desc) from t",
       "select row_number() over (partition by b order by a NULLS FIRST, c desc NULLS LAST) "
       "from t"},
      {"select sum(a) over (order by a rows between unbounded preceding and current row) from t",
       "select sum(a) over (order by a NULLS FIRST rows between unbounded preceding and current "
       "row) from t"},
      {"select a from t order by rows, range",
       "select a from t order by rows NULLS FIRST, range NULLS FIRST"},
  };
  for (const Case& c : cases) {
    // translate_sql is static, so these cases need no server.
    EXPECT_EQ(rt::PostgresDriver::translate_sql(c.in), c.out) << c.in;
  }
}

}  // namespace
