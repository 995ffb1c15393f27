// Small definitions over tables of the data-view tests' own, registered by
// name the way src/dataviews registers the module's.
#pragma once

#include "runtime/dataview/definition.h"
#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"
#include "support/databases.h"

namespace dataview_test {

// t_asset: a list keyed by a text, with a drop-down of t_kind.
inline const rt::DwDefinition& d_test_asset() {
  // The definition is a function-local static built by a lambda that runs once, on the first call.
  // Each later call returns a reference to that same object, and C++ makes the one-time
  // initialization thread-safe.
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_asset";
    d.style = Style::Grid;
    // The select's column order matches the order of `d.columns` below, from p_id through sort.
    d.select = "select p_id, p_name, p_qty, p_total, p_kind, sort from t_asset order by sort";
    d.update_table = "t_asset";
    // Designated initializers name only these three bands; any band not named keeps its default
    // member value.
    d.bands = {.header = 92, .detail = 88, .summary = 80};
    d.columns = {
        char_column("p_id", 20).key().updatable().at(10, 4, 300, 72).tab(10).limit(20),
        char_column("p_name", 50).updatable().at(320, 4, 400, 72).tab(20).limit(50),
        long_column("p_qty").updatable().at(730, 4, 200, 72).tab(30).align(Align::Right),
        decimal_column("p_total", 6).updatable().at(940, 4, 200, 72).tab(40).align(Align::Right),
        char_column("p_kind", 10).updatable().at(1150, 4, 200, 72).tab(50)
            .dddw("d_test_kind", "kname", "kcode"),
        long_column("sort").updatable(),
    };
    // The loop runs after the column list is assigned, so every column in it gets the same
    // background expression, including sort, which has no position. Columns added after this line
    // would not get it.
    for (auto& c : d.columns) c.expr("background.color", kZebra);
    d.objects = {
        text("p_id_t", "资产编号").band(Band::Header).at(10, 4, 300, 60).align(Align::Center),
        text("p_name_t", "资产名称").band(Band::Header).at(320, 4, 400, 60).align(Align::Center),
        compute("compute_1", "getrow()").at(0, 4, 8, 72).text_color(kBlue),
        compute("sumtotal", "sum(p_total for all)").band(Band::Summary).at(940, 4, 200, 72),
        picture("p_1"),
        line("l_1", 0, 90, 1400, 90).band(Band::Header),
        rectangle("r_1").at(0, 0, 100, 50).band(Band::Summary),
    };
    return d;
  }();
  return def;
}

// t_kind: the drop-down's rows.
inline const rt::DwDefinition& d_test_kind() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_kind";
    d.style = Style::Grid;
    d.select = "select kcode, kname from t_kind order by kcode";
    d.columns = {char_column("kcode", 10).key(), char_column("kname", 50)};
    return d;
  }();
  return def;
}

// t_record: an entry form with a generated id and a radio-button code table.
inline const rt::DwDefinition& d_test_record() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_record";
    d.style = Style::FreeForm;
    // The `:as_num` placeholder is filled from the argument declared on the next line, matched by
    // name.
    d.select = "select id, num, note, p_state, p_price from t_record where num = :as_num order by id";
    d.arguments = {{"as_num", ArgType::String}};
    d.update_table = "t_record";
    // Only the detail band is given a height.
    d.bands = {.detail = 1404};
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50).updatable(),
        char_column("note", 255).updatable().at(430, 176, 1298, 260).tab(10).limit(255).multiline(),
        char_column("p_state", 1).updatable().at(430, 1280, 594, 84).tab(60)
            .radio({{"维修中", "0"}, {"已修好", "1"}}, 2).initial_value(rt::Value("0")),
        decimal_column("p_price", 6).updatable().at(1307, 492, 416, 84).tab(30),
    };
    d.objects = {
        text("note_t", "故障描述：").at(101, 176, 320, 60).align(Align::Right),
        text("p_state_t", "维修状态：").at(101, 1280, 320, 60).align(Align::Right),
    };
    return d;
  }();
  return def;
}

// A print sheet: the asset in the header band, its records as a nested report.
inline const rt::DwDefinition& d_test_sheet() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_test_sheet";
    d.style = Style::Composite;
    // With pixel units, the margins and every position in this definition are read as pixels.
    d.units = Units::Pixels;
    d.select = "select p_id, p_name from t_asset where p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.bands = {.header = 200, .detail = 400};
    d.print.margins = {24, 24, 24, 24};
    d.columns = {char_column("p_id", 20).band(Band::Header).at(100, 10, 200, 20),
                 char_column("p_name", 50).band(Band::Header).at(400, 10, 200, 20)};
    // The nested report finds d_test_record through the name registry, passing this row's p_id as
    // its argument list.
    d.objects = {
        text("t_company", "公司名称自动调用").band(Band::Header).at(0, 0, 600, 30).align(Align::Center),
        report("dw_records", "d_test_record", {"p_id"}).at(0, 0, 600, 400),
    };
    return d;
  }();
  return def;
}

// Each definition is stored under its name with a pointer to its accessor. This must run before
// any definition that refers to another by name, such as the sheet's report or the asset's
// drop-down, is resolved.
inline void register_test_definitions() {
  rt::dw::register_definition("d_test_sheet", &d_test_sheet);
  rt::dw::register_definition("d_test_asset", &d_test_asset);
  rt::dw::register_definition("d_test_kind", &d_test_kind);
  rt::dw::register_definition("d_test_record", &d_test_record);
}

// The tables behind them; 0 on success.
inline int create_test_tables(rt::Transaction& t) {
  using rt::ColumnDef;
  // The third list names the key columns: p_id alone for t_asset, none for t_kind or t_record.
  const rt::TableDef asset{"t_asset",
                           {ColumnDef::text("p_id", 20).not_null(), ColumnDef::text("p_name", 50),
                            ColumnDef::whole("p_qty"), ColumnDef::decimal("p_total", 18, 6),
                            ColumnDef::text("p_kind", 10), ColumnDef::whole("sort")},
                           {"p_id"},
                           {}};
  const rt::TableDef kind{"t_kind", {ColumnDef::text("kcode", 10), ColumnDef::text("kname", 50)}, {}, {}};
  const rt::TableDef record{"t_record",
                            {ColumnDef::id("id"), ColumnDef::text("num", 50), ColumnDef::text("note", 255),
                             ColumnDef::text("p_state", 1), ColumnDef::decimal("p_price", 18, 6)},
                            {},
                            {}};
  // The loop stops at the first table whose `CreateTable` returns non-zero and returns -1 without
  // calling `Commit`.
  for (const auto* table : {&asset, &kind, &record})
    if (t.CreateTable(*table) != 0) return -1;
  // The result is `Commit`'s own, so 0 means every table was created and committed.
  return t.Commit();
}

// A fresh database on each engine holding the tables above, their
// definitions registered.
class TablesTest : public fa_test::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // If the base setup skipped this engine or failed fatally, nothing is registered or created.
    if (IsSkipped() || HasFatalFailure()) return;
    register_test_definitions();
    // `ASSERT_EQ` ends SetUp on a non-zero result and reports the transaction's `SQLErrText`.
    ASSERT_EQ(create_test_tables(sqlca()), 0) << sqlca().SQLErrText;
  }
};

}  // namespace dataview_test
