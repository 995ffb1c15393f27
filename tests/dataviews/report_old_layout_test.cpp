// The depreciation statistics list as the sheet relies on it: read-only,
// `sort` the only column an update writes, the shown columns with their
// headers, every field of a line alternating with the rows, and the five
// totals in the summary band.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dataviews/dataviews.h"

namespace {

namespace dw = rt::dw;

TEST(ReportOldLayout, ReadOnlyListWritingOnlyItsOrder) {
  const dw::Definition& d = dataviews::d_product_fixed_report_old();
  EXPECT_EQ(d.update_table, "Product_fixed");
  ASSERT_EQ(d.columns.size(), 35u);
  for (const dw::Column& c : d.columns) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tab_order, 0);
    EXPECT_EQ(c.is_key, c.name == "p_id");
    EXPECT_EQ(c.is_updatable, c.name == "sort");
  }
}

TEST(ReportOldLayout, ShownColumnsHeadersZebraAndTotals) {
  const dw::Definition& d = dataviews::d_product_fixed_report_old();
  std::vector<std::string> shown;
  for (const dw::Column& c : d.columns) {
    if (!c.placed()) continue;
    shown.push_back(c.name);
    const dw::Object* header = d.find_object(c.name + "_t");
    ASSERT_NE(header, nullptr) << c.name;
    EXPECT_EQ(header->geometry.band, dw::Band::Header);
    EXPECT_EQ(header->geometry.x, c.geometry.x) << c.name;
  }
  EXPECT_EQ(shown.size(), 22u);
  EXPECT_EQ(d.find_object("p_oldrate_t")->text, "残值率%");
  EXPECT_EQ(d.find_object("p_mounthold_t")->text, "本月折旧");

  // Every field of a line, the row number included.
  auto zebra = [](const std::vector<dw::AttributeExpression>& expressions) {
    for (const auto& e : expressions)
      if (e.attribute == "background.color" && e.expression == dw::kZebra) return true;
    return false;
  };
  for (const dw::Column& c : d.columns) {
    if (c.placed()) {
      EXPECT_TRUE(zebra(c.expressions)) << c.name;
    }
  }
  const dw::Object* row_number = d.find_object("compute_1");
  ASSERT_NE(row_number, nullptr);
  EXPECT_EQ(row_number->text, "getrow()");
  EXPECT_TRUE(zebra(row_number->expressions));

  const std::vector<std::pair<const char*, const char*>> totals = {
      {"sumtotal", "p_total"}, {"sumoldtotal", "p_oldtotal"}, {"summounthworth", "p_mounthworth"},
      {"sumallold", "p_allold"}, {"summounthold", "p_mounthold"}};
  for (const auto& [name, column] : totals) {
    const dw::Object* total = d.find_object(name);
    ASSERT_NE(total, nullptr) << name;
    EXPECT_EQ(total->geometry.band, dw::Band::Summary);
    EXPECT_EQ(total->text, std::string("sum(") + column + ")");
    const auto it = std::find_if(d.columns.begin(), d.columns.end(), [&](const dw::Column& c) { return c.name == column; });
    ASSERT_NE(it, d.columns.end());
    EXPECT_EQ(total->geometry.x, it->geometry.x) << name;
  }
  EXPECT_EQ(d.find_object("t_1")->text, "合计");
}

}  // namespace
