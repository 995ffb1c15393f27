// The data store on both engines: retrieve and update round trips, the
// all-or-nothing update, statuses given back after a rollback, row moves,
// Find, drop-down children and SQL with placeholders.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/expression.h"
#include "support/databases.h"
#include "dataview_test_definitions.h"

namespace {

using rt::DataStore;
using rt::Decimal;
using rt::DwBuffer;
using rt::DwItemStatus;
using rt::Value;

Value dec(const char* text) { return Value(*Decimal::parse(text)); }

class DataStoreTest : public dataview_test::TablesTest {
 protected:
  void add_asset(const char* id, const char* name, long qty, long sort, const char* kind = "A") {
    ASSERT_EQ(sqlca().Execute("insert into t_asset (p_id, p_name, p_qty, p_total, p_kind, sort) "
                              "values (?, ?, ?, ?, ?, ?)",
                              {Value(id), Value(name), Value(qty), dec("1.5"), Value(kind), Value(sort)}),
              0)
        << sqlca().SQLErrText;
  }
  void seed_assets() {
    add_asset("A1", "电脑", 1, 1);
    add_asset("B2", "打印机", 2, 2, "B");
    add_asset("C3", "O'Brien \"Ltd\"", 3, 3);
    ASSERT_EQ(sqlca().Commit(), 0);
  }
  std::string name_of(const char* id) {
    Value name;
    sqlca().SelectInto("select p_name from t_asset where p_id = ?", {Value(id)}, {&name});
    return name.is_null() ? "<null>" : name.to_text();
  }

  // After an update of a changed row 1, a deleted row and the new row `row`
  // failed: the rollback gives every row its pending status back, nothing is
  // stored, and once the cause is gone the same buffers save completely.
  void expect_failed_update_undone(DataStore& ds, long row) {
    EXPECT_EQ(sqlca().Rollback(), 0);
    EXPECT_EQ(ds.ModifiedCount(), 2);
    EXPECT_EQ(ds.DeletedCount(), 1);
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::NewModified);
    EXPECT_EQ(ds.GetItemString(1, "p_name", DwBuffer::Primary, true).to_text(), "电脑");
    EXPECT_EQ(name_of("A1"), "电脑");
    EXPECT_EQ(count("select count(1) from t_asset"), 3);

    ds.SetItem(row, "p_id", "Z2");
    ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
    EXPECT_EQ(name_of("A1"), "changed");
    EXPECT_EQ(committed_count("select count(1) from t_asset where p_id = 'C3'"), 0);
    EXPECT_EQ(committed_count("select count(1) from t_asset where p_id = 'Z2'"), 1);
    // Back to the seed for the next case.
    sqlca().Execute("delete from t_asset");
    sqlca().Commit();
    seed_assets();
  }

  rt::Application app;
};

FA_INSTANTIATE_ON_ENGINES(DataStoreTest);

TEST_P(DataStoreTest, RoundTripInsertUpdateDelete) {
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  for (const char* id : {"N1", "N2"}) {
    long row = ds.InsertRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::New);
    ds.SetItem(row, "p_id", id);
    ds.SetItem(row, "p_name", std::string("名称") + id);
    ds.SetItem(row, "p_total", dec("12345.678901"));
    ds.SetItem(row, "sort", row);
    EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::NewModified);
  }
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(ds.ModifiedCount(), 0);
  EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::NotModified);

  DataStore again("d_test_asset");
  again.SetTransObject(sqlca());
  ASSERT_EQ(again.Retrieve(), 2);
  EXPECT_EQ(again.GetItemString(2, "p_name").to_text(), "名称N2");
  EXPECT_TRUE(again.GetItemDecimal(1, "p_total").same_as(dec("12345.678901")) ||
              again.GetItemDecimal(1, "p_total") == dec("12345.678901"));
  EXPECT_TRUE(again.GetItem(1, "p_qty").is_null());  // no value given: nothing inserted for it

  // A changed value is written to its row only.
  again.SetItem(1, "p_name", "改名");
  EXPECT_EQ(again.GetItemStatus(1, "p_name"), DwItemStatus::DataModified);
  EXPECT_EQ(again.GetItemStatus(1, "p_qty"), DwItemStatus::NotModified);
  EXPECT_EQ(again.GetItemString(1, "p_name", DwBuffer::Primary, true).to_text(), "名称N1");
  ASSERT_EQ(again.DeleteRow(2), 1);
  EXPECT_EQ(again.DeletedCount(), 1);
  ASSERT_EQ(again.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(again.DeletedCount(), 0);
  EXPECT_EQ(name_of("N1"), "改名");
  EXPECT_EQ(committed_count("select count(1) from t_asset"), 1);
}

TEST_P(DataStoreTest, ChangedKeyIsFoundByItsOriginalValue) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ds.SetItem(1, "p_id", "A9");
  ds.SetItem(1, "p_name", "新电脑");
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(count("select count(1) from t_asset where p_id = 'A1'"), 0);
  EXPECT_EQ(name_of("A9"), "新电脑");
  EXPECT_EQ(count("select count(1) from t_asset"), 3);
}

TEST_P(DataStoreTest, FailedUpdateLeavesEveryStatusAsItWas) {
  seed_assets();
  // A changed, a deleted and a new row: every statement of the update fails
  // in turn, until the update runs out of statements and succeeds.
  bool ran_out = false;
  for (long n = 1; n <= 10 && !ran_out; ++n) {
    SCOPED_TRACE("statement " + std::to_string(n) + " fails");
    DataStore ds("d_test_asset");
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(1, "p_name", "changed");
    ds.DeleteRow(3);
    const long row = ds.InsertRow(0);
    ds.SetItem(row, "p_id", "Z1");
    sqlca().faults().fail_statement = n;
    const int result = ds.Update();
    ran_out = sqlca().faults().fail_statement > 0;
    sqlca().faults().fail_statement = 0;
    if (ran_out) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(sqlca().Rollback(), 0);
      break;
    }
    EXPECT_EQ(result, -1);
    expect_failed_update_undone(ds, row);
  }
  EXPECT_TRUE(ran_out);

  SCOPED_TRACE("duplicate key");
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ds.SetItem(1, "p_name", "changed");
  ds.DeleteRow(3);
  const long row = ds.InsertRow(0);
  ds.SetItem(row, "p_id", "B2");  // B2 exists
  EXPECT_EQ(ds.Update(), -1);
  expect_failed_update_undone(ds, row);
}

TEST_P(DataStoreTest, SaveRetriedAfterFailedCommitOrRollbackWritesOnce) {
  for (bool commit_fails : {true, false}) {
    SCOPED_TRACE(commit_fails ? "commit refused" : "rolled back");
    DataStore ds("d_test_record");
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Retrieve("X1"), 0);
    long row = ds.InsertRow(0);
    ds.SetItem(row, "num", "X1");
    ds.SetItem(row, "note", "第一次");
    ds.SetItem(row, "p_price", dec("0.1"));
    ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
    EXPECT_FALSE(ds.GetItem(row, "id").is_null());  // the generated id was read back
    if (commit_fails) {
      sqlca().faults().fail_commit = true;
      EXPECT_EQ(sqlca().Commit(), -1);
    } else {
      EXPECT_EQ(sqlca().Rollback(), 0);
    }
    // The row is pending again, without the id of the undone insert.
    EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::NewModified);
    EXPECT_TRUE(ds.GetItem(row, "id").is_null());
    EXPECT_EQ(committed_count("select count(1) from t_record"), 0);

    ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
    EXPECT_EQ(committed_count("select count(1) from t_record where num = 'X1'"), 1);
    // A later rollback has nothing to give back.
    EXPECT_EQ(sqlca().Rollback(), 0);
    EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::NotModified);
    sqlca().Execute("delete from t_record");
    sqlca().Commit();
  }
}

TEST_P(DataStoreTest, RollbackGivesBackChangedAndDeletedRows) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ds.SetItem(1, "p_id", "A7");  // a key change, found by "A1"
  ds.DeleteRow(2);
  ASSERT_EQ(ds.Update(), 1);
  EXPECT_EQ(ds.ModifiedCount(), 0);
  ASSERT_EQ(sqlca().Rollback(), 0);
  EXPECT_EQ(ds.ModifiedCount(), 1);
  EXPECT_EQ(ds.DeletedCount(), 1);
  EXPECT_EQ(ds.GetItemString(1, "p_id", DwBuffer::Primary, true).to_text(), "A1");
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(committed_count("select count(1) from t_asset where p_id in ('A1', 'B2')"), 0);
  EXPECT_EQ(committed_count("select count(1) from t_asset where p_id = 'A7'"), 1);
}

TEST_P(DataStoreTest, RowsMoveKeepsStatusOriginalsAndSelection) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ds.SetItem(3, "p_id", "C9");
  ds.SelectRow(3, true);
  // Move the highlighted last row up one place, as the manual ordering does.
  ASSERT_EQ(ds.RowsMove(3, 3, DwBuffer::Primary, ds, 2, DwBuffer::Primary), 1);
  EXPECT_EQ(ds.GetItemString(2, "p_id").to_text(), "C9");
  EXPECT_TRUE(ds.IsSelected(2));
  EXPECT_FALSE(ds.IsSelected(3));
  EXPECT_EQ(ds.GetItemStatus(2, 0), DwItemStatus::DataModified);
  EXPECT_EQ(ds.GetItemString(2, "p_id", DwBuffer::Primary, true).to_text(), "C3");
  EXPECT_EQ(ds.GetItemStatus(3, 0), DwItemStatus::NotModified);
  // Down again: rows r+1..r+1 before row r.
  ASSERT_EQ(ds.RowsMove(3, 3, DwBuffer::Primary, ds, 2, DwBuffer::Primary), 1);
  EXPECT_EQ(ds.GetItemString(3, "p_id").to_text(), "C9");
  EXPECT_EQ(ds.GetSelectedRow(0), 3);
  for (long i = 1; i <= ds.RowCount(); ++i) ds.SetItem(i, "sort", i);
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(count("select sort from t_asset where p_id = 'C9'"), 3);

  // Copies into another store are new rows there.
  DataStore target("d_test_asset");
  ASSERT_EQ(ds.RowsCopy(1, ds.RowCount(), DwBuffer::Primary, target, 1, DwBuffer::Primary), 1);
  EXPECT_EQ(target.RowCount(), 3);
  EXPECT_EQ(target.GetItemStatus(1, 0), DwItemStatus::NewModified);
  EXPECT_FALSE(target.IsSelected(3));
  // Every cell carries over; the source's original values do not (a copy has
  // no earlier value), and the copy is a row of its own.
  for (long i = 1; i <= ds.RowCount(); ++i) {
    for (int c = 1; c <= ds.column_count(); ++c) {
      EXPECT_EQ(target.GetItemString(i, c), ds.GetItemString(i, c)) << "row " << i << " column " << c;
      EXPECT_EQ(target.GetItemString(i, c, DwBuffer::Primary, true), ds.GetItemString(i, c)) << "row " << i;
    }
  }
  target.SetItem(1, "p_id", "Z1");
  EXPECT_NE(ds.GetItemString(1, "p_id").to_text(), "Z1");
  EXPECT_EQ(ds.RowsMove(2, 5, DwBuffer::Primary, ds, 1, DwBuffer::Primary), -1);
}

TEST_P(DataStoreTest, FindComparesValuesHoldingQuotes) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  const std::string name = "O'Brien \"Ltd\"";
  const std::string quoted = rt::dw::quote_expression_text(name);
  EXPECT_EQ(ds.Find("p_name = '" + quoted + "'", 1, ds.RowCount()), 3);
  EXPECT_EQ(ds.Find("p_name = \"" + quoted + "\"", 1, ds.RowCount()), 3);
  EXPECT_EQ(ds.Find("p_name = 'x~' or ~'1~'=~'1'", 1, ds.RowCount()), 0);
  EXPECT_EQ(ds.Find("p_qty > 1", 3, 1), 3);  // backwards
  EXPECT_EQ(ds.Find("p_qty > 1", 1, 99), 2);
  EXPECT_LT(ds.Find("p_name = 'open", 1, 3), 0);
  EXPECT_LT(ds.Find("nosuch = 1", 1, 3), 0);
}

TEST_P(DataStoreTest, MissingRowsAndColumnsGiveNullNeverACrash) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  for (long row : {0L, -1L, 4L, 1000L}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(ds.GetItemString(row, "p_id").is_null());
    EXPECT_TRUE(ds.GetItemNumber(row, "p_qty").is_null());
    EXPECT_TRUE(ds.GetItemDecimal(row, 4).is_null());
    EXPECT_TRUE(ds.GetItem(row, "sumtotal").is_null());
    EXPECT_EQ(ds.SetItem(row, "p_id", "x"), -1);
    EXPECT_FALSE(ds.IsSelected(row));
  }
  EXPECT_TRUE(ds.GetItemString(1, "no_such").is_null());
  EXPECT_TRUE(ds.GetItemString(1, 99).is_null());
  EXPECT_EQ(ds.SetItem(1, "p_qty", "not a number"), -1);
  EXPECT_EQ(ds.DeleteRow(9), -1);
  EXPECT_EQ(ds.InsertRow(9), -1);
  // Numbers and computed fields answer through the typed getters.
  EXPECT_EQ(ds.GetItemNumber(2, "p_qty").to_long(), 2);
  EXPECT_EQ(ds.GetItemDecimal(1, "sumtotal"), dec("4.5"));
  EXPECT_EQ(ds.GetItemNumber(3, "compute_1").to_long(), 3);
  DataStore empty;
  EXPECT_EQ(empty.Retrieve(), -1);
  EXPECT_TRUE(empty.GetItemString(1, "p_id").is_null());
  EXPECT_EQ(empty.SetDataObject("d_no_such_definition"), -1);
  EXPECT_EQ(empty.InsertRow(0), -1);
}

// A retrieve reads each cell in one call: a null must stay apart from an
// empty text and from 0, and the lent text must be the stored one.
TEST_P(DataStoreTest, RetrieveKeepsNullsApartFromEmptyTextsAndZero) {
  ASSERT_EQ(sqlca().Execute("insert into t_asset (p_id, p_name, p_qty, p_kind, sort) values (?, ?, ?, ?, ?)",
                            {Value("E1"), Value(""), Value(0L), Value(), Value(1L)}),
            0);
  ASSERT_EQ(sqlca().Execute("insert into t_asset (p_id, p_name, p_qty, p_kind, sort) values (?, ?, ?, ?, ?)",
                            {Value("E2"), Value(), Value(), Value("种类"), Value(2L)}),
            0);
  ASSERT_EQ(sqlca().Commit(), 0);
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 2);

  EXPECT_EQ(ds.GetItem(1, "p_name"), Value(""));
  EXPECT_EQ(ds.GetItem(1, "p_qty"), Value(0L));
  EXPECT_TRUE(ds.GetItem(1, "p_kind").is_null());
  EXPECT_TRUE(ds.GetItem(2, "p_name").is_null());
  EXPECT_TRUE(ds.GetItem(2, "p_qty").is_null());

  const int name = ds.column_index("p_name");
  const int kind = ds.column_index("p_kind");
  EXPECT_EQ(ds.text_view(1, name), std::optional<std::string_view>(""));
  EXPECT_EQ(ds.text_view(2, name), std::nullopt);
  EXPECT_EQ(ds.text_view(2, kind), std::optional<std::string_view>("种类"));
  EXPECT_EQ(ds.text_view(1, ds.column_index("p_qty")), std::nullopt);  // a number lends no text
  EXPECT_EQ(ds.text_view(3, name), std::nullopt);
}

// A statement that fails after some of its rows (abs() of the smallest
// 64-bit number fails on both engines, here in the last row) gives a
// retrieve of -1 and no rows at all, never the part read before the
// failure; the store and the connection go on.
TEST_P(DataStoreTest, RetrieveThatFailsPartWayKeepsNoRowOfIt) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.SetSQLSelect("select p_id, p_name, abs(p_qty), p_total, p_kind, sort from t_asset"), 1);
  ASSERT_EQ(ds.Retrieve(), 3);
  add_asset("D4", "坏", std::numeric_limits<long>::min(), 4);
  EXPECT_EQ(ds.Retrieve(), -1);
  EXPECT_EQ(ds.RowCount(), 0);
  ASSERT_EQ(sqlca().Execute("delete from t_asset where p_id = 'D4'"), 0) << sqlca().SQLErrText;
  EXPECT_EQ(ds.Retrieve(), 3);
}

// A retrieve packs its rows into memory that the next retrieve reuses: the
// same retrieve again holds no more, a smaller result soon holds less, and
// rows that went to another view keep their values when the source
// retrieves again or goes away.
TEST_P(DataStoreTest, RepeatedRetrievesHoldNoMoreMemory) {
  constexpr long kMany = 500;
  for (long i = 1; i <= kMany; ++i) {
    add_asset(("N" + std::to_string(1000 + i)).c_str(), ("资产名称" + std::to_string(i)).c_str(), i, i);
  }
  ASSERT_EQ(sqlca().Commit(), 0);
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  auto expect_rows = [&](long rows, const std::string& name) {
    ASSERT_EQ(ds.RowCount(), rows);
    for (long row : {1L, rows / 2, rows}) {
      SCOPED_TRACE(row);
      EXPECT_EQ(ds.GetItemString(row, "p_id").to_text(), "N" + std::to_string(1000 + row));
      EXPECT_EQ(ds.GetItemString(row, "p_name").to_text(), name.empty() ? "资产名称" + std::to_string(row) : name);
      EXPECT_EQ(ds.GetItemNumber(row, "p_qty").to_long(), row);
      EXPECT_EQ(ds.GetItemDecimal(row, "p_total"), dec("1.5"));
    }
  };

  std::vector<std::size_t> held;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ds.Retrieve(), kMany);
    held.push_back(ds.buffer_bytes());
  }
  expect_rows(kMany, "");
  for (int i = 2; i < 5; ++i) EXPECT_EQ(held[static_cast<size_t>(i)], held[1]) << "retrieve " << i + 1;
  EXPECT_LE(held[1], held[0]);

  // A changed row, and rows copied and moved to another store; then the
  // source retrieves other names into the same memory, and is dropped.
  ds.SetItem(2, "p_name", "改过的名称");
  DataStore copies("d_test_asset");
  DataStore moved("d_test_asset");
  ASSERT_EQ(ds.RowsCopy(1, 3, DwBuffer::Primary, copies, 1, DwBuffer::Primary), 1);
  ASSERT_EQ(ds.RowsMove(kMany - 1, kMany, DwBuffer::Primary, moved, 1, DwBuffer::Primary), 1);
  ASSERT_EQ(sqlca().Execute("update t_asset set p_name = '另一个名称'"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(ds.Retrieve(), kMany);
  expect_rows(kMany, "另一个名称");
  {
    DataStore gone("d_test_asset");
    gone.SetTransObject(sqlca());
    ASSERT_EQ(gone.Retrieve(), kMany);
    ASSERT_EQ(gone.RowsCopy(kMany, kMany, DwBuffer::Primary, copies, 4, DwBuffer::Primary), 1);
  }
  ASSERT_EQ(copies.RowCount(), 4);
  EXPECT_EQ(copies.GetItemString(1, "p_id").to_text(), "N1001");
  EXPECT_EQ(copies.GetItemString(2, "p_name").to_text(), "改过的名称");
  EXPECT_EQ(copies.GetItemString(3, "p_name").to_text(), "资产名称3");
  EXPECT_EQ(copies.GetItemString(4, "p_id").to_text(), "N" + std::to_string(1000 + kMany));
  EXPECT_EQ(copies.GetItemString(4, "p_name").to_text(), "另一个名称");
  ASSERT_EQ(moved.RowCount(), 2);
  EXPECT_EQ(moved.GetItemString(1, "p_id").to_text(), "N" + std::to_string(1000 + kMany - 1));
  EXPECT_EQ(moved.GetItemString(1, "p_name").to_text(), "资产名称" + std::to_string(kMany - 1));
  EXPECT_EQ(moved.GetItemDecimal(2, "p_total"), dec("1.5"));

  // A much smaller result: within two retrieves the store holds much less.
  ASSERT_EQ(sqlca().Execute("delete from t_asset where p_qty > 10"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  ASSERT_EQ(ds.Retrieve(), 10);
  ASSERT_EQ(ds.Retrieve(), 10);
  expect_rows(10, "另一个名称");
  EXPECT_LT(ds.buffer_bytes(), held[1] / 4);
}

TEST_P(DataStoreTest, DropDownChildIsFilledWhenTheParentRetrieves) {
  seed_assets();
  ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values ('A', '办公'), ('B', '生产')"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  rt::DataWindowChild child;
  EXPECT_EQ(ds.GetChild("p_name", child), -1);
  ASSERT_EQ(ds.GetChild("p_kind", child), 1);
  EXPECT_EQ(child->RowCount(), 0);
  ASSERT_EQ(ds.Retrieve(), 3);
  EXPECT_EQ(child->RowCount(), 2);
  EXPECT_EQ(ds.display_text(2, "p_kind"), "生产");
  EXPECT_EQ(ds.format_for_display("p_kind", Value("Q")), "Q");  // not in the list: shown as stored
  // A script filters the child, and can fill it again itself.
  ASSERT_EQ(child->SetFilter("(kname ='" + rt::dw::quote_expression_text("办公") + "')"), 1);
  ASSERT_EQ(child->Filter(), 1);
  EXPECT_EQ(child->RowCount(), 1);
  EXPECT_EQ(child->FilteredCount(), 1);
  ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values ('C', '仓储')"), 0);
  EXPECT_EQ(child->Retrieve(), 1);  // the filter holds across a retrieve
  EXPECT_EQ(child->FilteredCount(), 2);
  ASSERT_EQ(child->SetFilter(""), 1);
  ASSERT_EQ(child->Filter(), 1);
  EXPECT_EQ(child->RowCount(), 3);
}

// A list that nobody can choose from in the view and that shows the very
// value the row stores changes nothing the view shows: it is read when a
// script or an editor first asks for it, not with the parent's rows. A list
// the user chooses from is read with them.
TEST_P(DataStoreTest, AListThatOnlyShowsTheRowsValueIsReadWhenAskedFor) {
  seed_assets();
  ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values ('A', '办公')"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  struct Case {
    const char* modify;
    const char* shown;  // row 1 holds kind "A"
    long rows_when_asked;
  };
  const Case cases[] = {
      {"", "办公", 1},                      // chosen from: read with the rows
      {"p_kind.tabsequence=0", "办公", 1},  // shows kname for kcode: read with the rows
      {"p_kind.tabsequence=0 p_kind.dddw.displaycolumn='kcode'", "A", 2},  // read when asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modify);
    ASSERT_EQ(sqlca().Execute("delete from t_kind where kcode = 'B'"), 0);
    DataStore ds("d_test_asset");
    ds.SetTransObject(sqlca());
    if (*c.modify != '\0') {
      ASSERT_EQ(ds.Modify(c.modify), "");
    }
    ASSERT_EQ(ds.Retrieve(), 3);
    EXPECT_EQ(ds.display_text(1, "p_kind"), c.shown);
    ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values ('B', '生产')"), 0);
    rt::DataWindowChild child;
    ASSERT_EQ(ds.GetChild("p_kind", child), 1);
    EXPECT_EQ(child->RowCount(), c.rows_when_asked);
  }
}

// Two lists of one definition (a form's two person lists) hold the same
// rows, each under its own filter, whichever of them is read first and
// whether or not a script filtered one before the rows came.
TEST_P(DataStoreTest, ListsOfOneDefinitionHoldTheSameRowsUnderTheirOwnFilters) {
  seed_assets();
  ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values ('A', '办公'), ('B', '生产'), ('C', '仓储')"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  for (const bool filtered_first : {false, true}) {
    SCOPED_TRACE(filtered_first ? "filtered before the rows" : "filtered after the rows");
    DataStore ds("d_test_asset");
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Modify("p_name.dddw.name='d_test_kind' p_name.dddw.displaycolumn='kname' "
                        "p_name.dddw.datacolumn='kcode'"),
              "");
    rt::DataWindowChild kinds, names;
    ASSERT_EQ(ds.GetChild("p_kind", kinds), 1);
    if (filtered_first) {
      ASSERT_EQ(kinds->SetFilter("(kcode ='B')"), 1);
    }
    ASSERT_EQ(ds.Retrieve(), 3);
    ASSERT_EQ(ds.GetChild("p_name", names), 1);
    if (!filtered_first) {
      ASSERT_EQ(kinds->SetFilter("(kcode ='B')"), 1);
      ASSERT_EQ(kinds->Filter(), 1);
    }
    EXPECT_EQ(kinds->RowCount(), 1);
    EXPECT_EQ(kinds->FilteredCount(), 2);
    ASSERT_EQ(names->RowCount(), 3);
    EXPECT_EQ(names->GetItemString(3, "kname").to_text(), "仓储");
    EXPECT_EQ(names->ModifiedCount(), 0);
  }
}

TEST_P(DataStoreTest, ChangedSelectBindsItsPlaceholders) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  const std::string base = ds.GetSQLSelect();
  const std::string plain = "select p_id, p_name, p_qty, p_total, p_kind, sort from t_asset";
  // One value for three `?`, and one named value used three times.
  ASSERT_EQ(ds.SetSQLSelect(plain + " where 1 =1 and (p_id like ? or p_name like ? or p_name like ?)"
                                    " order by sort ASC"),
            1);
  EXPECT_EQ(ds.Retrieve("%'B%"), 1);
  EXPECT_EQ(ds.GetItemString(1, "p_id").to_text(), "C3");
  ASSERT_EQ(ds.SetSQLSelect(plain + " where p_id like :pattern or p_name like :pattern order by sort desc"), 1);
  EXPECT_EQ(ds.Retrieve("%2%"), 1);
  EXPECT_EQ(ds.Retrieve("%"), 3);
  EXPECT_EQ(ds.GetItemString(1, "p_id").to_text(), "C3");
  EXPECT_EQ(ds.SetSQLSelect("   "), -1);
  // A statement the database refuses: -1, and the store stays usable.
  ASSERT_EQ(ds.SetSQLSelect("select nosuch from t_asset"), 1);
  EXPECT_EQ(ds.Retrieve(), -1);
  ASSERT_EQ(ds.SetSQLSelect(base), 1);
  EXPECT_EQ(ds.Retrieve(), 3);

  // Retrieval arguments of the definition bind by name.
  DataStore rec("d_test_record");
  rec.SetTransObject(sqlca());
  ASSERT_EQ(sqlca().Execute("insert into t_record (num, note, p_state, p_price) values ('A1', 'n', '1', ?)",
                            {dec("2469.125")}),
            0);
  EXPECT_EQ(rec.Retrieve("A1"), 1);
  EXPECT_EQ(rec.GetItemDecimal(1, "p_price"), dec("2469.125"));  // exact, never through a double
  EXPECT_EQ(rec.display_text(1, "p_state"), "已修好");
  EXPECT_EQ(rec.Retrieve("B2"), 0);
}

TEST_P(DataStoreTest, CommentsInTheSelectBindNothing) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  const std::string plain = "select p_id, p_name, p_qty, p_total, p_kind, sort from t_asset";
  // What a comment holds is no argument, an apostrophe in it opens no text.
  ASSERT_EQ(ds.SetSQLSelect(plain + " /* don't bind :other or ? here */ where p_id like :pattern"
                                    " -- nor :other ?\n order by sort"),
            1);
  ASSERT_EQ(ds.Retrieve("%2%"), 1);
  EXPECT_EQ(ds.GetItemString(1, "p_id").to_text(), "B2");
}

TEST_P(DataStoreTest, FilterAndSortKeepRowsForTheUpdate) {
  seed_assets();
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ASSERT_EQ(ds.SetSort("p_qty D"), 1);
  ASSERT_EQ(ds.Sort(), 1);
  EXPECT_EQ(ds.GetItemString(1, "p_id").to_text(), "C3");
  ds.SetItem(2, "p_name", "filtered away");  // B2
  ASSERT_EQ(ds.SetFilter("p_qty <> 2"), 1);
  ASSERT_EQ(ds.Filter(), 1);
  EXPECT_EQ(ds.RowCount(), 2);
  EXPECT_EQ(ds.FilteredCount(), 1);
  EXPECT_EQ(ds.SetFilter("p_qty <"), -1);
  // A change in the filter buffer still reaches the database.
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  EXPECT_EQ(name_of("B2"), "filtered away");
  ASSERT_EQ(ds.SetFilter(""), 1);
  ASSERT_EQ(ds.Filter(), 1);
  EXPECT_EQ(ds.RowCount(), 3);
  ASSERT_EQ(ds.SetSort("p_id A"), 1);
  ASSERT_EQ(ds.Sort(), 1);
  EXPECT_EQ(ds.GetItemString(1, "p_id").to_text(), "A1");
  EXPECT_EQ(ds.GetItemString(2, "p_id").to_text(), "B2");
  EXPECT_EQ(ds.SetSort("p_id X Y"), -1);
}

TEST_P(DataStoreTest, NestedReportShowsTheRowsOfItsParentRow) {
  seed_assets();
  for (const char* num : {"A1", "A1", "B2"})
    ASSERT_EQ(sqlca().Execute("insert into t_record (num, note) values (?, 'n')", {Value(num)}), 0);
  DataStore sheet("d_test_sheet");
  sheet.SetTransObject(sqlca());
  ASSERT_EQ(sheet.Retrieve("A1"), 1);
  rt::DataView* records = sheet.nested_report("dw_records", 1);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(records->RowCount(), 2);
  ASSERT_EQ(sheet.Retrieve("B2"), 1);
  EXPECT_EQ(sheet.nested_report("dw_records", 1)->RowCount(), 1);
  EXPECT_EQ(sheet.nested_report("t_company", 1), nullptr);
  EXPECT_EQ(sheet.Describe("dw_records.type dw_records.dataobject"), "report\nd_test_record");
}

}  // namespace
