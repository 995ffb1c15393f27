// The card's value and rate computation as the user meets it: which field
// changes recompute the four figures, and that the save always does.
#include <string>
#include <vector>

#include "card_fixture.h"
#include "runtime/values/decimal.h"

namespace card_test {
namespace {

class CardRateTest : public CardTest {};
FA_INSTANTIATE_ON_ENGINES(CardRateTest);

// Dereferences the parse result, so it only takes literals that parse as decimals.
rt::Value dec(const char* text) { return rt::Value(*rt::Decimal::parse(text)); }

// p_total, p_oldtotal, p_yearrate, p_monthrate of the form, as decimals.
std::vector<std::string> figures(const w_product_fixedadd& card) {
  std::vector<std::string> out;
  for (const char* column : {"p_total", "p_oldtotal", "p_yearrate", "p_monthrate"}) {
    const rt::Value v = card.dw_1->GetItem(1, column);
    // A null item shows as "∅" so it stays distinct from zero, and normalizing drops trailing
    // zeros so that, for example, a rate of 0.1 compares as "0.1".
    out.push_back(v.is_null() ? "∅" : v.to_decimal().normalized().to_string());
  }
  return out;
}

TEST_P(CardRateTest, QuantityPriceAndRateRecomputeWhileLifeWaitsForTheSave) {
  // With this set to 2, the expected totals below carry two decimal places, so 12.3456 shows as
  // 12.35.
  host::gst_num.d_total = 2;
  // The monthly rate is the yearly 0.2375 divided by 12 and rounded to 16 places, the same
  // precision as the literal monthly figures in the other expectations.
  const std::string monthrate = (dec("0.2375").decimal() / rt::Decimal(12)).round(16).normalized().to_string();
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1");
    type(card, "p_maxyear", "4");
    // Typing only a life leaves both rates null and both totals zero.
    EXPECT_EQ(figures(card), (std::vector<std::string>{"0", "0", "∅", "∅"})) << "a life alone recomputes nothing";

    type(card, "p_price", "12.3456");
    // The old rate here is 5 percent: 12.35 × 5% = 0.6175, which shows as 0.62, and the yearly
    // rate is (1 − 0.05) / 4 = 0.2375.
    EXPECT_EQ(figures(card), (std::vector<std::string>{"12.35", "0.62", "0.2375", monthrate}));
    type(card, "p_qty", "3");
    EXPECT_EQ(figures(card), (std::vector<std::string>{"37.04", "1.85", "0.2375", monthrate}));
    type(card, "p_oldrate", "60");
    // (1 − 0.6) / 4 gives 0.1, and 37.04 × 60% = 22.224, which shows as 22.22.
    EXPECT_EQ(figures(card), (std::vector<std::string>{"37.04", "22.22", "0.1", "0.0083333333333333"}));
    type(card, "p_oldrate", "5");

    // A new life and an unrelated field do not recompute the rate, so it keeps the four-year
    // 0.2375 until the save.
    type(card, "p_maxyear", "2");
    type(card, "p_content1", "备注");
    EXPECT_EQ(figures(card)[2], "0.2375");

    card.cb_save->click();
    // The save applies the two-year life: 0.95 / 2 = 0.475, and 0.475 / 12 rounds to
    // 0.0395833333333333.
    EXPECT_EQ(figures(card), (std::vector<std::string>{"37.04", "1.85", "0.475", "0.0395833333333333"}));
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_total = ? and p_oldtotal = ? and "
                            "p_yearrate = ? and p_monthrate = ?",
                            {dec("37.04"), dec("1.85"), dec("0.475"), dec("0.0395833333333333")}),
            1);
}

TEST_P(CardRateTest, ASaveRecomputesFiguresThatAStoredRowNoLongerFits) {
  host::gst_num.d_total = 2;
  // A change record wrote a new cost; the card's save derives it again.
  seed_asset("A1", {{"p_qty", rt::Value(2)}, {"p_price", rt::Value(rt::Decimal(10))},
                    {"p_oldrate", rt::Value(rt::Decimal(10))}, {"p_maxyear", rt::Value(3)},
                    {"p_total", rt::Value(rt::Decimal(999))}});
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    // The stored total shows as loaded; only the save derives 2 × 10 = 20, 10% of that = 2, and
    // 0.9 / 3 = 0.3 from the stored fields.
    EXPECT_EQ(figures(card)[0], "999");
    card.cb_save->click();
    EXPECT_EQ(figures(card), (std::vector<std::string>{"20", "2", "0.3", "0.025"}));
  });
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_total = ? and p_oldtotal = ?",
                            {dec("20"), dec("2")}),
            1);
}

// Quantities and lives are whole numbers of the table's width, not of 16 bits.
TEST_P(CardRateTest, ALargeQuantityAndLifeAreComputedAndStoredWhole) {
  host::gst_num.d_total = 2;
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1");
    type(card, "p_price", "1.5");
    type(card, "p_qty", "5000000000");
    type(card, "p_maxyear", "40000");
    card.cb_save->click();
    // 1.5 × 5000000000 = 7500000000, 5% of that is 375000000, and 0.95 / 40000 = 0.00002375, which
    // divided by 12 rounds to 0.0000019791666667.
    EXPECT_EQ(figures(card), (std::vector<std::string>{"7500000000", "375000000", "0.00002375", "0.0000019791666667"}));
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  // Both values exceed 16 bits, and the quantity exceeds 32 bits, yet they come back unchanged.
  EXPECT_EQ(committed("select p_qty, p_maxyear from Product_fixed"), std::vector<std::string>{"5000000000|40000"});
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_total = ? and p_monthrate = ?",
                            {dec("7500000000"), dec("0.0000019791666667")}),
            1);
}

}  // namespace
}  // namespace card_test
