// Edge cases of the data-view engine that once went wrong: the order of the
// statements an Update writes, rows whose key is null, moves inside one
// buffer, the rollback bookkeeping of views that go away, and expressions and
// attribute strings that do not follow the common shape.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/datawindow.h"
#include "runtime/dataview/expression.h"
#include "runtime/dataview/format.h"
#include "runtime/dataview/modify_syntax.h"
#include "support/databases.h"
#include "dataview_test_definitions.h"

namespace {

using rt::DataStore;
using rt::DwBuffer;
using rt::DwItemStatus;
using rt::Value;

class DataViewEdgeTest : public dataview_test::TablesTest {
 protected:
  // On top of TablesTest's setup, three rows A1, B2 and C3, named nA1, nB2 and nC3, are committed.
  // The early return keeps the inserts from running when the engine is skipped or setup already
  // failed.
  void SetUp() override {
    TablesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* id : {"A1", "B2", "C3"})
      ASSERT_EQ(sqlca().Execute("insert into t_asset (p_id, p_name, sort) values (?, ?, 1)",
                                {Value(id), Value(std::string("n") + id)}),
                0)
          << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
  }

  // Reads the keys through sqlca itself, in key order, so it sees that connection's current state.
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    auto cursor = sqlca().Query("select p_id from t_asset order by p_id");
    while (cursor && cursor->next()) out.push_back(cursor->get_text(0));
    return out;
  }

  rt::Application app;
};

FA_INSTANTIATE_ON_ENGINES(DataViewEdgeTest);

// Each case frees a key and hands it to another row. Update must order its statements so that no
// row takes a key before the old holder has let it go, then the table is seeded again.
TEST_P(DataViewEdgeTest, KeyGivenUpAndTakenByAnotherRowInOneUpdate) {
  // Each case frees a key and hands it to another row in the same Update.
  struct Case {
    const char* what;
    void (*edit)(DataStore&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"new row placed before the renamed row",
       [](DataStore& ds) {
         ds.SetItem(1, "p_id", "Z1");
         long row = ds.InsertRow(1);
         ds.SetItem(row, "p_id", "A1");
       },
       {"A1", "B2", "C3", "Z1"}},
      {"renames in a chain, the first row first",
       [](DataStore& ds) {
         // Row 1 can only become B2 after row 2 has become D4, so success shows that Update
         // ordered the two updates accordingly.
         ds.SetItem(1, "p_id", "B2");  // A1 -> B2 once B2 has moved on
         ds.SetItem(2, "p_id", "D4");  // B2 -> D4
       },
       {"B2", "C3", "D4"}},
      {"deleted row's key taken by a new row",
       [](DataStore& ds) {
         ds.DeleteRow(3);
         long row = ds.InsertRow(1);
         ds.SetItem(row, "p_id", "C3");
       },
       {"A1", "B2", "C3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataStore ds("d_test_asset");
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Retrieve(), 3);
    c.edit(ds);
    ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
    EXPECT_EQ(ids(), c.expected);
    // Back to the seed.
    sqlca().Execute("delete from t_asset");
    for (const char* id : {"A1", "B2", "C3"})
      sqlca().Execute("insert into t_asset (p_id, sort) values (?, 1)", {Value(id)});
    sqlca().Commit();
  }
  // Two rows swapping their keys cannot be written by updates alone: the
  // Update fails and leaves the buffers as they were.
  DataStore ds("d_test_asset");
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  ds.SetItem(1, "p_id", "B2");
  ds.SetItem(2, "p_id", "A1");
  // Neither update of a swap can go first, so Update fails. After the Rollback both rows are still
  // pending and the table is unchanged.
  EXPECT_EQ(ds.Update(), -1);
  EXPECT_EQ(sqlca().Rollback(), 0);
  EXPECT_EQ(ds.ModifiedCount(), 2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"A1", "B2", "C3"}));
}

TEST_P(DataViewEdgeTest, RowWithANullKeyIsNeverWrittenByItsKey) {
  // t_kind allows a null kcode; two rows hold one.
  ASSERT_EQ(sqlca().Execute("insert into t_kind (kcode, kname) values (null, 'x'), (null, 'y'), ('A', 'z')"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  rt::dw::Definition def = dataview_test::d_test_kind();
  def.update_table = "t_kind";
  // Making the second column updatable gives the kname edit a statement to write.
  def.columns[1].is_updatable = true;
  DataStore ds;
  ds.set_definition(def);
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  long row = ds.Find("isnull(kcode) and kname = 'x'", 1, 3);
  ASSERT_GT(row, 0);
  ds.SetItem(row, "kname", "changed");
  EXPECT_EQ(ds.Update(), -1);
  EXPECT_EQ(ds.GetItemStatus(row, 0), DwItemStatus::DataModified);
  // The status is cleared before DeleteRow so that the row goes to the delete buffer as a plain
  // stored row.
  ds.SetItemStatus(row, 0, DwBuffer::Primary, DwItemStatus::NotModified);
  ds.DeleteRow(row);
  EXPECT_EQ(ds.Update(), -1);
  EXPECT_EQ(sqlca().Rollback(), 0);
  Value n;
  sqlca().SelectInto("select count(1) from t_kind where kname in ('x', 'y')", {}, {&n});
  EXPECT_EQ(n.to_long(), 2);
}

TEST_P(DataViewEdgeTest, RowsThatNeverReachedTheTableWriteNothing) {
  // The update table does not exist: any statement would fail.
  rt::dw::Definition def = dataview_test::d_test_asset();
  def.update_table = "t_no_such_table";
  DataStore ds;
  ds.set_definition(def);
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  long row = ds.InsertRow(0);
  ds.SetItem(row, "p_id", "N1");
  // A new row deleted with DeleteRow leaves nothing in the delete buffer. A new row moved there
  // with RowsMove does count, as DeletedCount of 1 shows, yet Update still writes nothing for it
  // and clears the buffer.
  ASSERT_EQ(ds.DeleteRow(row), 1);
  row = ds.InsertRow(2);
  ds.SetItem(row, "p_id", "N2");
  ASSERT_EQ(ds.RowsMove(row, row, DwBuffer::Primary, ds, 1, DwBuffer::Delete), 1);
  EXPECT_EQ(ds.DeletedCount(), 1);
  EXPECT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  EXPECT_EQ(ds.DeletedCount(), 0);
}

TEST_P(DataViewEdgeTest, RollbackReachesLiveViewsOnly) {
  auto dropped = std::make_unique<DataStore>("d_test_asset");
  DataStore kept("d_test_asset");
  for (DataStore* ds : {dropped.get(), &kept}) {
    ds->SetTransObject(sqlca());
    ASSERT_EQ(ds->Retrieve(), 3);
  }
  dropped->SetItem(1, "p_name", "gone");
  kept.SetItem(2, "p_name", "kept");
  // Both views write in the open transaction. When the Rollback comes, kept must get back its
  // DataModified status and its original value nB2, while the destroyed view must not be reached.
  ASSERT_EQ(dropped->Update(), 1);
  ASSERT_EQ(kept.Update(true, false), 1);
  kept.ResetUpdate();
  dropped.reset();
  ASSERT_EQ(sqlca().Rollback(), 0);
  EXPECT_EQ(kept.GetItemStatus(2, 0), DwItemStatus::DataModified);
  EXPECT_EQ(kept.GetItemString(2, "p_name", DwBuffer::Primary, true).to_text(), "nB2");

  // Committed work has nothing to give back.
  ASSERT_EQ(kept.Update(), 1);
  ASSERT_EQ(sqlca().Commit(), 0);
  ASSERT_EQ(sqlca().Rollback(), 0);
  EXPECT_EQ(kept.ModifiedCount(), 0);
}

// ---------------------------------------------------------------- no database

class DataViewEdgeLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    dataview_test::register_test_definitions();
    ds.SetDataObject("d_test_asset");
    for (const char* id : {"A1", "B2", "C3", "D4"}) {
      long row = ds.InsertRow(0);
      ds.SetItem(row, "p_id", id);
    }
    ds.ResetUpdate();
  }
  std::string order() {
    std::string out;
    for (long r = 1; r <= ds.RowCount(); ++r) out += ds.GetItemString(r, "p_id").to_text();
    return out;
  }

  rt::Application app;
  DataStore ds;
};

// A block moved before one of its own rows, or before the row right after it, stays put. Placing
// it before row 5, one past the four rows, appends it. In {2,3,1}, B2 and C3 go before A1, giving
// B2C3A1D4.
TEST_F(DataViewEdgeLocal, RowsMoveInsideItsOwnRange) {
  struct Case {
    long start, end, before;
    const char* expected;
  };
  const Case cases[] = {
      {2, 3, 3, "A1B2C3D4"},  // before a row of the moved block: nothing moves
      {2, 3, 2, "A1B2C3D4"},
      {2, 3, 4, "A1B2C3D4"},  // before the row after the block
      {2, 3, 1, "B2C3A1D4"},
      {1, 2, 5, "C3D4A1B2"},  // past the end appends
      {3, 3, 2, "A1C3B2D4"},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " before " + std::to_string(c.before));
    ASSERT_EQ(ds.RowsMove(c.start, c.end, DwBuffer::Primary, ds, c.before, DwBuffer::Primary), 1);
    EXPECT_EQ(order(), c.expected);
  }
}

// Several cells of a row written at once are set as SetItem sets each, with
// their originals kept; a value a column cannot hold, or columns out of
// order, leave the row as it was.
TEST_F(DataViewEdgeLocal, SetItemsAndGetItemsWorkOnSeveralCellsAsSetItemAndGetItemDo) {
  // Setting 7 and then resetting makes 7 the original, so after SetItems sets p_qty to null, the
  // original read still gives 7.
  ds.SetItem(2, "p_qty", 7L);
  ds.ResetUpdate();
  const int name = ds.column_index("p_name"), qty = ds.column_index("p_qty"), total = ds.column_index("p_total");
  ASSERT_EQ(ds.SetItems(2, {{name, Value("新")}, {qty, Value()}, {total, Value(*rt::Decimal::parse("2.5"))}}), 1);
  EXPECT_EQ(ds.GetItemString(2, "p_name"), Value("新"));
  EXPECT_TRUE(ds.GetItem(2, "p_qty").is_null());
  EXPECT_EQ(ds.GetItemDecimal(2, "p_total").to_decimal(), *rt::Decimal::parse("2.5"));
  EXPECT_EQ(ds.GetItemString(2, "p_id"), Value("B2"));
  EXPECT_EQ(ds.GetItemStatus(2, "p_qty"), DwItemStatus::DataModified);
  EXPECT_EQ(ds.GetItemNumber(2, "p_qty", DwBuffer::Primary, true), Value(7L));
  EXPECT_EQ(ds.GetItemStatus(2, "p_id"), DwItemStatus::NotModified);

  // Each list fails as a whole and the row keeps 新 and its null. Cells must come in ascending
  // column index, and column_count() is one past the last index.
  const std::vector<std::vector<std::pair<int, Value>>> refused = {
      {{name, Value("x")}, {qty, Value("三")}},   // letters in a number
      {{qty, Value(1L)}, {name, Value("x")}},     // out of column order
      {{name, Value("x")}, {ds.column_count(), Value(1L)}},  // no such column
  };
  for (const auto& cells : refused) {
    EXPECT_EQ(ds.SetItems(2, cells), -1);
    EXPECT_EQ(ds.GetItemString(2, "p_name"), Value("新"));
    EXPECT_TRUE(ds.GetItem(2, "p_qty").is_null());
  }
  // Row 9 does not exist, so the write is refused.
  EXPECT_EQ(ds.SetItems(9, {{name, Value("x")}}), -1);

  // Read back at once, in column order; what does not exist reads null.
  std::vector<Value> read = {Value("left over")};
  // GetItems replaces the vector's contents, so the "left over" entry is gone and the size is 4. A
  // column past the end reads null, and so does every cell of a missing row.
  ds.GetItems(2, {ds.column_index("p_id"), name, total, ds.column_count()}, read);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0], Value("B2"));
  EXPECT_EQ(read[1], Value("新"));
  EXPECT_EQ(read[2].to_decimal(), *rt::Decimal::parse("2.5"));
  EXPECT_TRUE(read[3].is_null());
  ds.GetItems(9, {name}, read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].is_null());
}

TEST_F(DataViewEdgeLocal, ModifyOfDbNameKeepsTheColumnsName) {
  // Changing dbname only changes the database name: the column keeps the name p_name, and SetItem
  // still finds it.
  ASSERT_EQ(ds.Modify("p_name.dbname='t_asset.p_title'"), "");
  EXPECT_EQ(ds.Describe("p_name.name"), "p_name");
  EXPECT_EQ(ds.Describe("p_name.dbname"), "t_asset.p_title");
  EXPECT_EQ(ds.SetItem(1, "p_name", "x"), 1);
}

TEST_F(DataViewEdgeLocal, DescribeEvaluateReadsItsOwnEscapes) {
  ds.SetItem(2, "p_name", "O'Brien");
  EXPECT_EQ(ds.Describe("Evaluate('if(p_id = ~'B2~', 1, 0)', 2)"), "1");
  // In the outer single quotes, ~' gives ' and ~~ gives ~, so the expression reads p_name =
  // 'O~'Brien', where ~' is a quote inside the literal. The double-quoted form reaches the same
  // expression with one level less.
  EXPECT_EQ(ds.Describe("Evaluate('p_name = ~'O~~~'Brien~'', 2)"), "1");
  EXPECT_EQ(ds.Describe("Evaluate(\"p_name = 'O~~'Brien'\", 2)"), "1");
}

TEST(DataViewEdgeControl, EditLandsInItsRowWhenItemchangedMovesRows) {
  dataview_test::register_test_definitions();
  rt::Application app;
  struct Case {
    const char* what;
    void (*script)(rt::DataWindow&);
    const char* expected;  // p_name of every row, "-" for null
  };
  // itemchanged moves rows before the value lands, and the value must follow its row. With row 1
  // deleted, the edited row becomes row 1, giving "typed-". With a row inserted above, it becomes
  // row 3, giving "--typed-". With the edited row itself deleted, nothing is written, leaving two
  // nulls.
  const Case cases[] = {
      {"a row above deleted", [](rt::DataWindow& dw) { dw.DeleteRow(1); }, "typed-"},
      {"a row inserted above", [](rt::DataWindow& dw) { dw.InsertRow(1); }, "--typed-"},
      {"the edited row deleted", [](rt::DataWindow& dw) { dw.DeleteRow(2); }, "--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::DataWindow dw("d_test_asset");
    for (int i = 0; i < 3; ++i) dw.InsertRow(0);
    auto script = c.script;
    dw.on("itemchanged", [&dw, script] {
      script(dw);
      return 0;
    });
    ASSERT_EQ(dw.user_set_cell(2, "p_name"), 1);
    ASSERT_EQ(dw.user_edit("typed"), 1);
    EXPECT_EQ(dw.AcceptText(), 1);
    std::string names;
    for (long r = 1; r <= dw.RowCount(); ++r) {
      Value v = dw.GetItemString(r, "p_name");
      names += v.is_null() ? "-" : v.to_text();
    }
    EXPECT_EQ(names, c.expected);
  }
}

TEST(DataViewEdgeExpression, OddOperandsFailInsteadOfEscaping) {
  // The context knows a single name, pic, which holds a three-byte blob.
  struct Blobs : rt::dw::ExpressionContext {
    bool lookup(std::string_view name, long, Value& out) const override {
      if (name != "pic") return false;
      out = Value(rt::Blob{1, 2, 3});
      return true;
    }
    long row_count() const override { return 1; }
  } ctx;
  // Arithmetic on a blob, and a fill of four billion characters, must not throw: each sets ok to
  // false and returns null.
  for (const char* text : {"pic + pic", "pic + 1", "'a' + pic", "-pic", "pic * 2", "fill('a', 4000000000)"}) {
    SCOPED_TRACE(text);
    bool ok = true;
    Value v;
    EXPECT_NO_THROW(v = rt::dw::evaluate_expression(text, ctx, 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(v.is_null());
  }
  // A large power of 1 or 0 is answered at once.
  bool ok = false;
  EXPECT_EQ(rt::dw::evaluate_expression("1 ^ 4000000000", ctx, 1, &ok).to_long(), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rt::dw::evaluate_expression("(0 - 1) ^ 4000000001", ctx, 1, &ok).to_long(), -1);
  EXPECT_EQ(rt::dw::evaluate_expression("2 ^ 10", ctx, 1, &ok).to_long(), 1024);
  EXPECT_EQ(rt::dw::evaluate_expression("2 ^ (0 - 2)", ctx, 1, &ok).to_text(), "0.25");
}

TEST(DataViewEdgeFormat, TextMaskKeepsCharactersWhole) {
  // Each @ takes one whole character, so 资产 fills two places as two characters.
  EXPECT_EQ(rt::dw::format_value(Value("资产AB"), "@@-@@"), "资产-AB");
}

TEST(DataViewEdgeFormat, SignInsideANumberIsRefused) {
  // A sign is taken only at an end: "12-" reads as -12, while a minus in the middle, a doubled
  // minus and parentheses around an inner part are refused.
  for (const char* text : {"2024-01", "1(2)", "--5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(rt::dw::parse_masked_number(text, "0").has_value());
  }
  EXPECT_EQ(rt::dw::parse_masked_number("12-", "0"), rt::Decimal::parse("-12"));
}

TEST(DataViewEdgeFormat, DecimalPlacesAMaskShows) {
  // The places count every 0 and # after the point in the first section, so 0.0# gives 2. An
  // empty, general, date or text mask gives nullopt.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"###,##0.00", 2}, {"###,##0.##", 2}, {"0.0#;(0.0#)", 2}, {"#,##0", 0}, {"0.000%", 3},
      {"\"￥\"#,##0.0", 1}, {"", std::nullopt}, {"[general]", std::nullopt}, {"yyyy-mm-dd", std::nullopt},
      {"@@-@@", std::nullopt},
  };
  for (const auto& [mask, places] : cases) EXPECT_EQ(rt::dw::mask_decimal_places(mask), places) << mask;
}

}  // namespace
