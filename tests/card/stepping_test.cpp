// The card's previous and next buttons step the register sheet's list and
// load the asset of the row they reach.
#include <string>
#include <vector>

#include "card_fixture.h"

namespace card_test {
namespace {

// Each test starts with three committed assets, A1, A2 and A3, named 资产A1 to 资产A3; the tests take
// the register's rows 1 to 3 as A1 to A3.
class CardSteppingTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Returns before seeding when the base fixture skipped or failed fatally, so seeding only runs
    // on a fixture that set up fully.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* id : {"A1", "A2", "A3"}) seed_asset(id, {{"p_name", rt::Value(std::string("资产") + id)}});
  }
  // The list's current row and its highlighted rows.
  static std::string list_state(const w_test_register& sheet) {
    std::string s = "current " + std::to_string(sheet.dw_1->GetRow()) + ", selected";
    // GetSelectedRow(r) gives the next highlighted row after r, starting from 0, and the loop
    // stops at 0 or less; with only row 3 highlighted and current this gives "current 3, selected
    // 3".
    for (long r = sheet.dw_1->GetSelectedRow(0); r > 0; r = sheet.dw_1->GetSelectedRow(r)) s += " " + std::to_string(r);
    return s;
  }
  static std::string buttons(const w_product_fixedadd& card) {
    // Gives the two buttons' Enabled states as "back/next", with "-" for a disabled one, e.g.
    // "back/-" after next has hit the end.
    return std::string(card.cb_back->Enabled ? "back" : "-") + "/" + (card.cb_next->Enabled ? "next" : "-");
  }
};
FA_INSTANTIATE_ON_ENGINES(CardSteppingTest);

TEST_P(CardSteppingTest, NextAndPreviousWalkTheListAndStopAtItsEnds) {
  w_test_register* sheet = open_register();
  ASSERT_EQ(sheet->dw_1->RowCount(), 3);
  // Row 2 is made current so the list's position matches the card opened on A2.
  sheet->dw_1->SetRow(2);
  with_edit_card("A2", [&](w_product_fixedadd& card) {
    card.cb_next->click();
    EXPECT_EQ(item(card, "p_id"), "A3");
    EXPECT_EQ(list_state(*sheet), "current 3, selected 3");
    EXPECT_EQ(buttons(card), "back/next");  // arriving at the end disables nothing

    // Only a step past the last row shows the message and disables next; the card keeps A3 and the
    // list stays on row 3.
    card.cb_next->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"已经是最后一条记录了"});
    EXPECT_EQ(item(card, "p_id"), "A3");
    EXPECT_EQ(list_state(*sheet), "current 3, selected 3");
    EXPECT_EQ(buttons(card), "back/-");

    // Two steps back from A3 reach A1 and enable next again; the third reports the first record
    // and disables back, while the card stays in Edit mode.
    card.cb_back->click();
    card.cb_back->click();
    EXPECT_EQ(item(card, "p_id"), "A1");
    EXPECT_EQ(buttons(card), "back/next");
    card.cb_back->click();
    EXPECT_EQ(ui().messages().back(), "已经达到第一条记录了");
    EXPECT_EQ(list_state(*sheet), "current 1, selected 1");
    EXPECT_EQ(buttons(card), "-/next");
    EXPECT_EQ(card.flag, card::CardMode::Edit);
  });
}

TEST_P(CardSteppingTest, ANewCardStaysNewDropsItsUnsavedRowAndLocksTheStoredNumber) {
  w_test_register* sheet = open_register();
  sheet->dw_1->SetRow(1);
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "N1", "未保存");
    // Next from an unsaved new card replaces the N1 row with A2: one row remains, the mode stays
    // New, and N1 is never committed.
    card.cb_next->click();
    EXPECT_EQ(item(card, "p_id"), "A2");
    EXPECT_EQ(card.dw_1->RowCount(), 1);
    EXPECT_EQ(card.flag, card::CardMode::New);
    // The row is a stored asset now: its number is locked as on an edit card.
    EXPECT_FALSE(card.dw_1->can_edit(1, "p_id"));
    EXPECT_TRUE(card.cb_5->Visible);
  });
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = 'N1'"), 0);
}

// Another user deleted the next asset after the register read its list: the
// step says so and the card keeps its asset and the user's entries; the next
// step goes past the deleted row.
TEST_P(CardSteppingTest, AStepOntoAnAssetAnotherUserDeletedKeepsTheCardOnItsAsset) {
  w_test_register* sheet = open_register();
  sheet->dw_1->SetRow(1);
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    // The delete is committed after the register read its list, so the list still holds a row for
    // A2.
    ASSERT_EQ(other_user_deletes("A2")->Commit(), 0);
    type(card, "p_name", "改名");
    card.cb_next->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"该资产不存在了"});
    EXPECT_EQ(card.dw_1->RowCount(), 1);
    EXPECT_EQ(item(card, "p_id"), "A1");
    EXPECT_EQ(item(card, "p_name"), "改名");
    card.cb_save->click();
    EXPECT_EQ(ui().messages().back(), "保存成功");

    // After the saved rename, next goes past A2's row and reaches A3.
    card.cb_next->click();
    EXPECT_EQ(item(card, "p_id"), "A3");
  });
  EXPECT_EQ(committed("select p_name from Product_fixed where p_id = 'A1'"), std::vector<std::string>{"改名"});
}

TEST_P(CardSteppingTest, WithoutARegisterOrRowsTheButtonsDoNothing) {
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    card.cb_next->click();
    card.cb_back->click();
    EXPECT_EQ(item(card, "p_id"), "A1");
    EXPECT_EQ(buttons(card), "back/next");
  });
  // Reset empties the register's list, so the card has no row to step to and stays on A1 without a
  // message.
  w_test_register* sheet = open_register();
  sheet->dw_1->Reset();
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    card.cb_next->click();
    EXPECT_EQ(item(card, "p_id"), "A1");
  });
  EXPECT_TRUE(ui().messages().empty());
}

TEST_P(CardSteppingTest, PhotoIsReloadedOnlyWhenPhotosAreOn) {
  host::gs_photo = "1";
  exec("insert into product_photo_fixed (p_id, path) values ('A2', '/pics/a2.jpg')");
  w_test_register* sheet = open_register();
  // gs_photo is on for each case; gs_userpic "1" or "2" loads A2's stored path on the step, while
  // "0" and a null value leave the picture empty.
  struct Case {
    host::NullableText userpic;
    std::string picture;
  } cases[] = {{host::NullableText("1"), "/pics/a2.jpg"},
               {host::NullableText("2"), "/pics/a2.jpg"},
               {host::NullableText("0"), ""},
               {host::NullableText(), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userpic);
    sheet->dw_1->SetRow(1);
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      // Set inside the card just before the click, so the step reads the case's value.
      host::gs_userpic = c.userpic;
      card.cb_next->click();
      EXPECT_EQ(picture(card), c.picture);
    });
  }
}

TEST_P(CardSteppingTest, ALostConnectionIsToldAndNothingMoves) {
  w_test_register* sheet = open_register();
  sheet->dw_1->SetRow(1);
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    // The probe and the reconnection both fail, so the step shows the message and the list's
    // current row stays 1.
    host::sqlca.faults().fail_probe = true;
    host::sqlca.faults().fail_connect = true;
    card.cb_next->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"连接服务器失败！"});
    EXPECT_EQ(sheet->dw_1->GetRow(), 1);
    host::sqlca.faults().fail_probe = true;  // made again this time
    // This step reaches A2, so the failed step left the card and the list able to step again.
    card.cb_next->click();
    EXPECT_EQ(item(card, "p_id"), "A2");
  });
}

}  // namespace
}  // namespace card_test
