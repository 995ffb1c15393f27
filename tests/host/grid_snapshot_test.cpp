// The grid as an export reads it: the columns the user sees in the order they
// stand on screen, their header labels, and each cell as stored and as shown.
#include "host/spreadsheet/grid_snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/dataview/datastore.h"
#include "runtime/dataview/definition.h"

namespace {

using rt::Value;

// The kind stands left of the quantity, the name right of both; the id has no
// cell and the note is hidden.
rt::dw::Definition snapshot_definition(rt::dw::Style style) {
  using namespace rt::dw;
  Definition d;
  d.style = style;
  d.select = "select 1 as id, 'n' as pname, 'A' as kind, 1 as qty, 'x' as note";
  d.columns = {
      long_column("id"),
      char_column("pname", 50).at(600, 4, 400, 72),
      char_column("kind", 1).at(10, 4, 200, 72).ddlb({{"电脑", "A"}, {"家具", "B"}}),
      long_column("qty").at(300, 4, 150, 72),
      char_column("note", 20).at(900, 4, 200, 72).hidden(),
  };
  d.objects = {
      text("pname_t", "名称：").band(Band::Header).at(600, 4, 400, 60),
      text("kind_t", "类别").band(Band::Header).at(10, 4, 200, 60),
  };
  return d;
}

const rt::DwDefinition& d_snapshot_grid() {
  static const rt::DwDefinition def = snapshot_definition(rt::dw::Style::Grid);
  return def;
}

const rt::DwDefinition& d_snapshot_form() {
  static const rt::DwDefinition def = snapshot_definition(rt::dw::Style::FreeForm);
  return def;
}

TEST(GridSnapshot, ReadsTheShownColumnsInScreenOrderWithTheirLabels) {
  rt::dw::register_definition("d_snapshot_grid", &d_snapshot_grid);
  rt::dw::register_definition("d_snapshot_form", &d_snapshot_form);
  rt::Application app;
  struct Case {
    const char* definition;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"d_snapshot_grid", {"kind", "qty", "pname"}},  // left to right
      {"d_snapshot_form", {"pname", "kind", "qty"}},  // as defined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    rt::DataStore view(c.definition);
    const long row = view.InsertRow(0);
    view.SetItem(row, "kind", Value("B"));
    view.SetItem(row, "qty", Value(3));

    const host::GridSnapshot grid(view);
    std::vector<std::string> names;
    for (const host::GridColumn& column : grid.columns) names.push_back(column.name);
    EXPECT_EQ(names, c.names);

    auto column = [&](const std::string& name) {
      for (const host::GridColumn& g : grid.columns)
        if (g.name == name) return g;
      return host::GridColumn{};
    };
    EXPECT_EQ(column("pname").label, std::optional<std::string>("名称："));
    EXPECT_EQ(column("qty").label, std::nullopt);
    EXPECT_TRUE(column("kind").code_table);
    EXPECT_TRUE(column("qty").is_number());
    EXPECT_EQ(grid.stored(row, column("kind")).to_text(), "B");
    EXPECT_EQ(grid.shown(row, column("kind")), "家具");
    EXPECT_TRUE(grid.stored(row, column("qty")).is_long());
  }
}

}  // namespace
