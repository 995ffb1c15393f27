// The asset's derived figures: one table of inputs and the four results.
#include "shared/asset_figures.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/values/decimal.h"

namespace {

// Builds a decimal value from its text, so each input in the table is exactly the figure as
// written.
rt::Value dec(const char* text) { return rt::Value(rt::Decimal::parse(text).value()); }

// Compares results as text, with null spelled "null", so each expectation also fixes how many
// places a figure carries, for example "15.0" against "37.04".
std::string shown(const rt::Value& v) { return v.is_null() ? "null" : v.to_text(); }

// One row: the five inputs in the order compute_asset_figures takes them, then the expected text
// of its four results; rt::Value() stands for an empty input.
struct Case {
  const char* name;
  rt::Value qty, maxyear, price, oldrate, places;
  const char *total, *oldtotal, *yearrate, *monthrate;
};

TEST(AssetFigures, TableOfCases) {
  // Worked example: 3 × 12.3456 = 37.0368, rounded to 2 places gives 37.04; 5% of that is 1.852,
  // giving 1.85; the yearly rate is (1 − 0.05) / 4 = 0.2375 and the monthly rate is 0.2375 / 12. A
  // life of zero, a negative life or an empty life gives rates of 0. An empty rate leaves the
  // residual and the rates null.
  const Case cases[] = {
      {"worked example", 3, 4, dec("12.3456"), dec("5"), 2, "37.04", "1.85", "0.2375", "0.0197916666666667"},
      {"life 0", 3, 0, dec("12.3456"), dec("5"), 2, "37.04", "1.85", "0", "0"},
      {"negative life", 3, -2, dec("12.3456"), dec("5"), 2, "37.04", "1.85", "0", "0"},
      {"empty life", 3, rt::Value(), dec("12.3456"), dec("5"), 2, "37.04", "1.85", "0", "0"},
      {"rate 0", 1, 4, dec("10"), dec("0"), 2, "10", "0", "0.25", "0.0208333333333333"},
      {"rate 100", 1, 4, dec("10"), dec("100"), 2, "10", "10", "0", "0"},
      {"rate above 100", 1, 2, dec("10"), dec("150"), 2, "10", "15.0", "-0.25", "-0.0208333333333333"},
      {"rate 120", 1, 4, dec("10"), dec("120"), 2, "10", "12.0", "-0.05", "-0.0041666666666667"},
      {"exact half rounds away from zero", 2, 4, dec("1234.5625"), dec("5"), 2, "2469.13", "123.46", "0.2375",
       "0.0197916666666667"},
      // Quantities and lives beyond 16 bits, as the table's long columns hold them.
      {"large quantity and life", rt::Value(5000000000LL), 40000, dec("1.5"), dec("5"), 2, "7500000000.0",
       "375000000.00", "0.00002375", "0.0000019791666667"},
      {"empty rate", 1, 4, dec("10"), rt::Value(), 2, "10", "null", "null", "null"},
      {"empty rate, no life", 1, 0, dec("10"), rt::Value(), 2, "10", "null", "0", "0"},
      {"residual from rounded cost", 1, 1, dec("0.006"), dec("60"), 2, "0.01", "0.01", "0.4", "0.0333333333333333"},
      // From the rounded yearly rate the monthly one would end in ...482.
      {"monthly rate from the unrounded yearly rate", 1, 18, dec("10"), dec("5"), 2, "10", "0.50",
       "0.0527777777777778", "0.0043981481481481"},
      {"empty quantity", rt::Value(), 4, dec("10"), dec("5"), 2, "null", "null", "0.2375", "0.0197916666666667"},
      {"empty price", 2, 4, rt::Value(), dec("5"), 2, "null", "null", "0.2375", "0.0197916666666667"},
      {"no money places", 2, 4, dec("10"), dec("5"), rt::Value(), "null", "null", "0.2375",
       "0.0197916666666667"},
      {"cost beyond 36 digits", rt::Value(1000000000000000000LL), 4, dec("1000000000000000000000"), dec("5"), 2,
       "null", "null", "0.2375", "0.0197916666666667"},
      {"residual beyond 36 digits", 1, 4, dec("999999999999999999999999999999999999"), dec("500"), 2,
       "999999999999999999999999999999999999", "null", "-1", "-0.0833333333333333"},
  };
  for (const Case& c : cases) {
    // Names the row in any failure, since every row runs in this one test.
    SCOPED_TRACE(c.name);
    const fa::AssetFigures f = fa::compute_asset_figures(c.qty, c.maxyear, c.price, c.oldrate, c.places);
    // The figures are checked one by one, so a row reports each wrong result, not just the first.
    EXPECT_EQ(shown(f.total), c.total);
    EXPECT_EQ(shown(f.oldtotal), c.oldtotal);
    EXPECT_EQ(shown(f.yearrate), c.yearrate);
    EXPECT_EQ(shown(f.monthrate), c.monthrate);
  }
}

}  // namespace
