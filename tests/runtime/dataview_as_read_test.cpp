// An Update that finds its rows as they were read (UpdateWhere::
// KeyAndUpdatable), on both engines, with another user on a connection of
// its own: a row that user changed or deleted since the read refuses the
// whole Update, distinguishably, and the rollback leaves the other user's
// data and every pending row as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "support/databases.h"
#include "dataview_test_definitions.h"

namespace {

using rt::DataStore;
using rt::Decimal;
using rt::DwItemStatus;
using rt::Value;

Value dec(const char* text) { return Value(*Decimal::parse(text)); }

rt::dw::Definition asset_as_read() {
  rt::dw::Definition d = dataview_test::d_test_asset();
  d.update_where = rt::dw::UpdateWhere::KeyAndUpdatable;
  return d;
}

class DataViewAsReadTest : public dataview_test::TablesTest {
 protected:
  // A1 and C3 hold every value; B2 holds nulls in its quantity and total.
  void seed() {
    sqlca().Execute("delete from t_asset");
    const std::vector<std::vector<Value>> rows = {
        {"A1", "电脑", 1L, dec("1.5"), "A", 1L},
        {"B2", "打印机", Value(), Value(), "B", 2L},
        {"C3", "扫描仪", 3L, dec("20"), "A", 3L},
    };
    for (const auto& r : rows)
      ASSERT_EQ(sqlca().Execute("insert into t_asset (p_id, p_name, p_qty, p_total, p_kind, sort) "
                                "values (?, ?, ?, ?, ?, ?)",
                                r),
                0)
          << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
  }

  // Committed rows, read through a connection of their own; decimals as
  // numbers, so that the engines' spellings do not differ.
  std::vector<std::string> committed() {
    std::vector<std::string> out;
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cur = other->Query("select p_id, p_name, p_qty, p_total, p_kind from t_asset order by p_id");
    while (cur && cur->next()) {
      std::string line;
      for (int c = 0; c < 5; ++c) {
        line += c ? "|" : "";
        if (cur->is_null(c)) line += "∅";
        else line += c == 3 ? cur->get_decimal(c).normalized().to_string() : cur->get_text(c);
      }
      out.push_back(line);
    }
    cur.reset();
    other->Rollback();
    return out;
  }

  // The other user's command, committed.
  void other_user(const std::function<void(rt::Transaction&)>& command) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    command(*other);
    ASSERT_EQ(other->SQLCode, 0) << other->SQLErrText;
    ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  }
  std::function<void(rt::Transaction&)> statement(std::string sql, std::vector<Value> params) {
    return [sql, params](rt::Transaction& t) { t.Execute(sql, params); };
  }

  rt::Application app;
};
FA_INSTANTIATE_ON_ENGINES(DataViewAsReadTest);

// The view renames A1 and B2, deletes C3 and adds N4, while the other user
// has done something to the rows first.
TEST_P(DataViewAsReadTest, ARowChangedSinceTheReadRefusesTheWholeUpdate) {
  struct Case {
    const char* what;
    std::function<void(rt::Transaction&)> change;  // nothing when empty
    bool refused;
  } cases[] = {
      {"nobody else wrote", {}, false},
      {"a column the view does not change", statement("update t_asset set p_kind = ? where p_id = 'A1'", {"Z"}), true},
      {"a value where the view read a null", statement("update t_asset set p_qty = ? where p_id = 'B2'", {7L}), true},
      {"a null where the view read a value", statement("update t_asset set p_qty = null where p_id = 'A1'", {}), true},
      {"another amount", statement("update t_asset set p_total = ? where p_id = 'A1'", {dec("1.500001")}), true},
      {"the same amount written again", statement("update t_asset set p_total = ? where p_id = 'A1'", {dec("1.50")}),
       false},
      {"the row the view deletes", statement("update t_asset set p_name = ? where p_id = 'C3'", {"改名"}), true},
      {"a row the view changes is deleted", statement("delete from t_asset where p_id = 'B2'", {}), true},
      {"a row the view deletes is deleted", statement("delete from t_asset where p_id = 'C3'", {}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seed();
    DataStore ds;
    ds.set_definition(asset_as_read());
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Retrieve(), 3);
    long dberror = 0;
    ds.on("dberror", [&](const rt::EventArgs& a) { dberror = a.long_at(0); });
    if (c.change) other_user(c.change);
    const std::vector<std::string> before = committed();

    ds.SetItem(1, "p_name", "台式机");
    ds.SetItem(2, "p_name", "复印机");
    ds.DeleteRow(3);
    const long added = ds.InsertRow(0);
    ds.SetItem(added, "p_id", "N4");
    const int result = ds.Update();
    if (!c.refused) {
      EXPECT_EQ(result, 1) << sqlca().SQLErrText;
      EXPECT_FALSE(ds.row_changed_since_retrieve());
      EXPECT_EQ(sqlca().Commit(), 0);
      EXPECT_EQ(committed().size(), 3u);
      continue;
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(ds.row_changed_since_retrieve());
    EXPECT_EQ(dberror, DataStore::kRowChangedSinceRetrieve);
    // Rolled back: what ran before the refused statement is undone, the
    // other user's data stays, and every row is pending for another try.
    ASSERT_EQ(sqlca().Rollback(), 0);
    EXPECT_EQ(committed(), before);
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(2, 0), DwItemStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(added, 0), DwItemStatus::NewModified);
    EXPECT_EQ(ds.DeletedCount(), 1);
    EXPECT_EQ(ds.ModifiedCount(), 3);
    // The next try meets the same stored rows and is refused again.
    EXPECT_EQ(ds.Update(), -1);
    EXPECT_TRUE(ds.row_changed_since_retrieve());
    ASSERT_EQ(sqlca().Rollback(), 0);
    EXPECT_EQ(committed(), before);
  }
}

// The view's definition says what it compares: by the key alone another
// user's change of a column the view does not write is no obstacle, and a
// column marked uncompared is none either.
TEST_P(DataViewAsReadTest, OnlyTheDefinitionsComparedColumnsCount) {
  struct Case {
    const char* what;
    rt::dw::Definition def;
  } cases[] = {
      {"by the key", [] {
         auto d = dataview_test::d_test_asset();
         d.update_where = rt::dw::UpdateWhere::Key;
         return d;
       }()},
      {"the other user's column uncompared", [] {
         auto d = asset_as_read();
         d.columns[static_cast<std::size_t>(d.column_index("p_kind"))].uncompared();
         return d;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seed();
    DataStore ds;
    ds.set_definition(c.def);
    ds.SetTransObject(sqlca());
    ASSERT_EQ(ds.Retrieve(), 3);
    other_user(statement("update t_asset set p_kind = ? where p_id = 'A1'", {"Z"}));
    ds.SetItem(1, "p_name", "台式机");
    ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
    EXPECT_EQ(committed().front(), "A1|台式机|1|1.5|Z");
  }
}

// SQLite keeps decimals as text: an amount stored in another spelling (by an
// older program, before the columns rounded what they store) is still the
// amount the view read.
TEST_P(DataViewAsReadTest, AnAmountIsComparedAsANumber) {
  seed();
  if (!on_postgres()) {
    ASSERT_EQ(sqlca().Execute("drop trigger t_asset_decimals_update"), 0) << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
  }
  other_user(statement("update t_asset set p_total = ? where p_id = 'C3'", {Value("20.000")}));
  DataStore ds;
  ds.set_definition(asset_as_read());
  ds.SetTransObject(sqlca());
  ASSERT_EQ(ds.Retrieve(), 3);
  EXPECT_EQ(ds.GetItemDecimal(3, "p_total"), dec("20"));
  ds.SetItem(3, "p_name", "扫描仪二号");
  ASSERT_EQ(ds.Update(), 1) << sqlca().SQLErrText;
  ASSERT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(committed().back(), "C3|扫描仪二号|3|20|A");
}

}  // namespace
