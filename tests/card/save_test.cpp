// Saving an asset: the checks in their order, what is stored and shown, and
// the failures: a refused or failed statement or commit is rolled back, told
// as "保存失败", and leaves the user's entries and their pending state for a
// retry; a stored asset never gets another number from a save.
#include <string>
#include <vector>

#include "card_fixture.h"
#include "support/all_or_nothing.h"

namespace card_test {
namespace {

class CardSaveTest : public CardTest {
 protected:
  std::vector<std::string> stored_assets() { return committed("select p_id, p_name from Product_fixed order by p_id"); }
};
FA_INSTANTIATE_ON_ENGINES(CardSaveTest);

TEST_P(CardSaveTest, ChecksComeInOrderAfterTheNumberAndNameAreTrimmed) {
  struct Case {
    const char* number;
    const char* name;
    const char* life;
    const char* qty;
    std::vector<std::string> messages;
    std::string shown_number;
  } cases[] = {
      {"   ", "名称", "1", "1", {"资产编号不能为空"}, ""},
      {" B1 ", "  ", "0", "0", {"资产名称不能为空"}, "B1"},
      {"B1", "名称", "0", "0", {"使用年限不能小于1"}, "B1"},
      {"B1", "名称", "-3", "1", {"使用年限不能小于1"}, "B1"},
      {"B1", "名称", "1", "0", {"数量不能小于1"}, "B1"},
      {"B1", "名称", "1", "40000", {"保存成功"}, "B1"},
      {"B1", "名称", "", "", {"保存成功"}, "B1"},  // an empty life or quantity passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number) + "/" + c.name + "/" + c.life + "/" + c.qty);
    exec("delete from Product_fixed");
    ui().clear_calls();
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      fill(card, c.number, c.name);
      type(card, "p_maxyear", c.life);
      type(card, "p_qty", c.qty);
      card.cb_save->click();
      EXPECT_EQ(item(card, "p_id"), c.shown_number);
    });
    EXPECT_EQ(ui().messages(), c.messages);
    const bool saved = c.messages.front() == "保存成功";
    EXPECT_EQ(stored_assets(), saved ? std::vector<std::string>{"B1|名称"} : std::vector<std::string>{});
  }
}

TEST_P(CardSaveTest, NewAssetIsStoredTrimmedShownAsStoredAndSavedAgainAsAChange) {
  exec("insert into product_sort_fixed (lvname, lvprt) values ('办公设备', '所有类别')");
  with_new_card(rt::Value("办公设备"), [&](w_product_fixedadd& card) {
    fill(card, "  A1  ", "  笔记本电脑 ");
    card.dw_1->user_choose(1, "p_stop", "否");
    EXPECT_FALSE(card.cb_5->Visible);
    card.cb_save->click();
    EXPECT_EQ(item(card, "p_id"), "A1");
    EXPECT_EQ(card.dw_1->ModifiedCount(), 0);
    EXPECT_EQ(stored_assets(), std::vector<std::string>{"A1|笔记本电脑"});

    // The card stays a new card, but the stored asset's number is locked as
    // on an edit card, and the number change that renumbers it is offered.
    EXPECT_EQ(card.flag, card::CardMode::New);
    EXPECT_FALSE(card.dw_1->can_edit(1, "p_id"));
    EXPECT_EQ(type(card, "p_id", "A2"), -1);
    EXPECT_EQ(card.dw_1->Describe("p_id.background.color"), "15132390");
    EXPECT_TRUE(card.cb_5->Visible);
    type(card, "p_name", "台式机");
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"保存成功", "保存成功"}));
  EXPECT_EQ(committed("select p_id, p_name, p_sort, p_stop, sort, p_usedate from Product_fixed"),
            std::vector<std::string>{"A1|台式机|办公设备|否|0|2024-05-06"});
}

// The save reads the stored asset back before it tells its success: while
// the user reads "保存成功", the session holds no transaction on the server.
TEST_P(CardSaveTest, TheSuccessToldAfterTheReReadHoldsNothingOpen) {
  seed_asset("A1");
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    type(card, "p_name", "台式机");
    ui().answer_message(1, [&] { EXPECT_FALSE(idle_in_transaction()); });
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  EXPECT_EQ(stored_assets(), std::vector<std::string>{"A1|台式机"});
}

TEST_P(CardSaveTest, ANumberAlreadyStoredFailsTheSaveAndKeepsTheEntries) {
  seed_asset("A1", {{"p_name", rt::Value("旧资产")}});
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1", "新资产");
    card.cb_save->click();
    EXPECT_EQ(item(card, "p_name"), "新资产");
    EXPECT_EQ(card.dw_1->GetItemStatus(1, 0), rt::DwItemStatus::NewModified);
    // Corrected, the next save stores it.
    type(card, "p_id", "A2");
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"编号重复", "保存失败", "保存成功"}));
  EXPECT_EQ(stored_assets(), (std::vector<std::string>{"A1|旧资产", "A2|新资产"}));
}

// A commit that fails is told as "保存失败", an update that finds the stored
// row gone (deleted by someone else while the card showed it) as changed by
// another user, both after a rollback; the form keeps the entries, still
// pending, and a retry writes them.
TEST_P(CardSaveTest, FailedStatementOrCommitKeepsTheEntriesForARetry) {
  struct Case {
    const char* what;
    bool new_card;
    std::function<void()> break_it;
    std::function<void()> mend_it;
    std::string told = "保存失败";
  } cases[] = {
      {"the insert's commit fails", true, [] { host::sqlca.faults().fail_commit = true; }, [] {}},
      {"the update's commit fails", false, [] { host::sqlca.faults().fail_commit = true; }, [] {}},
      {"the stored row is gone", false,
       [this] {
         auto other = database().connect();
         other->Execute("delete from Product_fixed where p_id = 'A1'");
         other->Commit();
       },
       [this] { seed_asset("A1", {{"p_name", rt::Value("旧名")}}); }, "该资产已被其他用户修改，请关闭后重新打开"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from Product_fixed");
    if (!c.new_card) seed_asset("A1", {{"p_name", rt::Value("旧名")}});
    ui().clear_calls();
    fa::str_product parm{c.new_card ? "new" : "A1", "", rt::Value(), rt::Value("")};
    with_card(parm, [&](w_product_fixedadd& card) {
      if (c.new_card) type(card, "p_id", "A1");
      type(card, "p_name", "新名");
      const rt::DwItemStatus pending = card.dw_1->GetItemStatus(1, 0);
      c.break_it();
      const std::vector<std::string> before = stored_assets();
      card.cb_save->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{c.told});
      EXPECT_EQ(stored_assets(), before);
      EXPECT_EQ(item(card, "p_name"), "新名");
      EXPECT_EQ(card.dw_1->GetItemStatus(1, 0), pending);
      // The next command's commit finds nothing of the failed save.
      EXPECT_EQ(host::sqlca.Commit(), 0);
      EXPECT_EQ(stored_assets(), before);

      c.mend_it();
      card.cb_save->click();
    });
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{c.told, "保存成功"}));
    EXPECT_EQ(stored_assets(), std::vector<std::string>{"A1|新名"});
  }
}

TEST_P(CardSaveTest, ASaveIsAllOrNothingWhereverItFails) {
  // A stored category: the save checks it with a read of its own.
  exec("insert into product_sort_fixed (lvname, lvprt) values ('办公设备', '所有类别')");
  fa_test::expect_all_or_nothing({
      .reset = [this] { exec("delete from Product_fixed"); },
      .stored = [this] { return rows("select p_id, p_name, p_total from Product_fixed"); },
      .must_leave = [] { return std::vector<std::string>{"A1|笔记本电脑|10"}; },
      .command =
          [this] {
            ui().clear_calls();
            fa_test::FaultsHeldBack held;  // until the user presses save
            with_new_card(rt::Value("办公设备"), [&](w_product_fixedadd& card) {
              fill(card, "A1");
              type(card, "p_price", "10");
              held.release();
              card.cb_save->click();
            });
          },
      .after_run =
          [this](const std::string& what) {
            // Success is told only for a stored row, failure only for none.
            const std::vector<std::string> told = ui().messages();
            ASSERT_FALSE(told.empty()) << what;
            const bool stored = !rows("select p_id from Product_fixed").empty();
            if (told.back() == "保存成功") EXPECT_TRUE(stored) << what;
            else EXPECT_TRUE(told.back() == "保存失败" && !stored) << what << ": " << told.back();
          },
  });
}

// Only the number change renumbers a stored asset: a save that would give the
// stored row another key is refused, so its records cannot be orphaned.
TEST_P(CardSaveTest, ASaveNeverGivesAStoredAssetAnotherNumber) {
  seed_asset("B1", {{"p_name", rt::Value("别的资产")}});
  exec("insert into Product_fixed_repair (num, reason) values ('A1', '换屏')");
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1", "笔记本电脑");
    card.cb_save->click();
    // The user can no longer type it (the number is locked once stored); a
    // script still could.
    card.dw_1->SetItem(1, "p_id", "A2");
    card.cb_save->click();
    EXPECT_EQ(item(card, "p_id"), "A2");
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"保存成功", "保存失败"}));
  EXPECT_EQ(stored_assets(), (std::vector<std::string>{"A1|笔记本电脑", "B1|别的资产"}));
  EXPECT_EQ(committed("select num from Product_fixed_repair"), std::vector<std::string>{"A1"});
}

TEST_P(CardSaveTest, ALostConnectionIsMadeAgainOrTold) {
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1");
    host::sqlca.faults().fail_probe = true;
    host::sqlca.faults().fail_connect = true;
    card.cb_save->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"连接服务器失败！"});
    EXPECT_EQ(item(card, "p_id"), "A1");

    host::sqlca.faults().fail_probe = true;
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"连接服务器失败！", "保存成功"}));
  EXPECT_EQ(stored_assets().size(), 1u);
}

}  // namespace
}  // namespace card_test
