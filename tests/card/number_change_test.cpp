// The asset-number change: its checks, the renumbering of the asset, its
// photo row and its records in one transaction, the log line, and the card it
// reloads.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "support/all_or_nothing.h"

namespace card_test {
namespace {

// Each test seeds A1 and B1 with seed_a1, runs the change through change() or by hand, and
// compares numbers() with numbers_with(), the lines that a given number for A1 should leave.
class NumberChangeTest : public CardTest {
 protected:
  // A1 with a photo row and one record in each record table; B1 beside it.
  void seed_a1() {
    // Every table is emptied first, so numbers() lists only what seed_a1 inserts, whatever the
    // database held before.
    exec("delete from Product_fixed");
    exec("delete from product_photo_fixed");
    for (const char* table : kRecordTables) exec(std::string("delete from ") + table);
    exec("delete from system_log");
    seed_asset("A1");
    seed_asset("B1");
    // Only A1 gets a photo row, which is why numbers_with lists a single photo line.
    exec("insert into product_photo_fixed (p_id, path) values ('A1', '/a1.jpg')");
    for (const char* table : kRecordTables) {
      exec(std::string("insert into ") + table + " (num) values ('A1')");
      exec(std::string("insert into ") + table + " (num) values ('B1')");
    }
  }
  // Where every number stands, as lines.
  std::vector<std::string> numbers() {
    std::vector<std::string> out;
    // Assets and record numbers are read in order so that the lines compare by position; the log
    // table gets at most the one line a change writes, so it needs no order.
    for (const std::string& id : rows("select p_id from Product_fixed order by p_id")) out.push_back("asset " + id);
    for (const std::string& id : rows("select p_id from product_photo_fixed")) out.push_back("photo " + id);
    for (const char* table : kRecordTables)
      for (const std::string& num : rows(std::string("select num from ") + table + " order by num"))
        out.push_back(std::string(table) + " " + num);
    for (const std::string& line : rows("select userid, content from system_log")) out.push_back("log " + line);
    return out;
  }
  static std::vector<std::string> numbers_with(const std::string& a1) {
    // The two asset numbers are sorted the way the query's order by sorts them: with C1 the lines
    // are asset B1, asset C1; with A1, asset A1, asset B1. There is no log line; callers add it
    // where a change succeeds.
    std::vector<std::string> out{"asset " + std::min(a1, std::string("B1")), "asset " + std::max(a1, std::string("B1")),
                                 "photo " + a1};
    for (const char* table : kRecordTables) {
      out.push_back(std::string(table) + " " + std::min(a1, std::string("B1")));
      out.push_back(std::string(table) + " " + std::max(a1, std::string("B1")));
    }
    return out;
  }

  // Opens A1's card, presses the number change, types `text` and presses
  // "修改" (answering the question with `answer`); `in_card` runs after.
  // Faults set on sqlca wait until "修改" is pressed.
  void change(const std::string& text, int answer = 1,
              const std::function<void(w_product_fixedadd&)>& in_card = {}) {
    // Faults that the all-or-nothing run sets on sqlca are held back while the card opens and
    // loads A1, and take effect only once release() runs, just before cb_1 is pressed.
    fa_test::FaultsHeldBack held;
    // The driver is registered before the card opens and runs when cb_5 opens the number-change
    // window inside the card.
    ui().drive("w_product_fixedid_modi", [&](rt::Window& w) {
      auto& window = dynamic_cast<w_product_fixedid_modi&>(w);
      window.sle_id->user_edit(text);
      // The answer is queued before the click, ready for the confirmation question that cb_1 asks.
      ui().answer_message(answer);
      held.release();
      window.cb_1->click();
      // This is read after the click, so it records whether cb_1 closed the window.
      still_open_ = window.is_open();
    });
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      card.cb_5->click();
      if (in_card) in_card(card);
    });
  }

  static constexpr const char* kRecordTables[] = {"Product_fixed_append", "Product_fixed_borrow",
                                                   "Product_fixed_change", "Product_fixed_files",
                                                   "Product_fixed_repair"};
  bool still_open_ = false;
};
FA_INSTANTIATE_ON_ENGINES(NumberChangeTest);

// The typed text is trimmed and upper-cased, so "  c1  " becomes C1; the card then reloads on C1
// with back and next disabled, and the new number is committed.
TEST_P(NumberChangeTest, RenumbersTheAssetEverywhereAndReloadsTheCard) {
  seed_a1();
  change("  c1  ", 1, [&](w_product_fixedadd& card) {
    EXPECT_EQ(item(card, "p_id"), "C1");
    EXPECT_FALSE(card.cb_back->Enabled);
    EXPECT_FALSE(card.cb_next->Enabled);
  });
  EXPECT_FALSE(still_open_);
  std::vector<std::string> expected = numbers_with("C1");
  expected.push_back("log 管理员|管理员将资产编号A1修改为C1");
  EXPECT_EQ(numbers(), expected);
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"修改编号，会更新所有已调用过的单据编号，是否继续？", "更改完成"}));
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = 'C1'"), 1);
}

TEST_P(NumberChangeTest, RefusesWhatCannotBeANewNumberAndStaysOpen) {
  seed_a1();
  const std::string fifty(25, 'x');
  // The cases are empty and blank text, 51 digits, 26 CJK characters (one more than the 25
  // accepted in the next test), the current number padded with spaces, B1 typed in lower case, and
  // a No to the question; each one must leave the window open.
  struct Case {
    std::string typed;
    int answer;
    std::vector<std::string> messages;
  } cases[] = {
      {"", 1, {"编号不能为空！"}},
      {"    ", 1, {"编号不能为空！"}},
      {std::string(51, '9'), 1, {"编号最大支持50个字符"}},
      {"资产编号资产编号资产编号资产编号资产编号资产编号资产", 1, {"编号最大支持50个字符"}},
      {" A1 ", 1, {"修改的编号不能和原编号一样"}},
      {"b1", 1, {"系统中已存在相同的编号！"}},
      {"C1", 2, {"修改编号，会更新所有已调用过的单据编号，是否继续？"}},
  };
  // Recorded calls are cleared for each case, so messages() holds only that run's messages, and
  // the data must still be A1's after every refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui().clear_calls();
    change(c.typed, c.answer);
    EXPECT_TRUE(still_open_);
    EXPECT_EQ(ui().messages(), c.messages);
    EXPECT_EQ(numbers(), numbers_with("A1"));
  }
}

TEST_P(NumberChangeTest, FiftyBytesAreEnoughAndEnterPressesTheButton) {
  seed_a1();
  const std::string twenty_five_characters = "资产编号资产编号资产编号资产编号资产编号资产编号资";
  ui().drive("w_product_fixedid_modi", [&](rt::Window& w) {
    auto& window = dynamic_cast<w_product_fixedid_modi&>(w);
    EXPECT_EQ(window.Title.get(), "物资编号修改");
    EXPECT_EQ(window.sle_id->of_gettext(), "A1");
    // of_settext sets the text without a user edit; the window title and the old number shown were
    // checked just above.
    window.sle_id->of_settext(twenty_five_characters);
    ui().answer_message(1);
    // Key code 13 with flags 0 is Enter with no modifier (see key_code), and it must act like
    // pressing cb_1.
    window.sle_id->TriggerEvent("ue_keydown", {rt::Value(13L), rt::Value(0L)});
  });
  with_edit_card("A1", [&](w_product_fixedadd& card) { card.cb_5->click(); });
  EXPECT_EQ(ui().messages().back(), "更改完成");
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_id = ?", {twenty_five_characters}), 1);
}

// The asset's row went (another user deleted it) while its card was open:
// nothing is renumbered, so its records are not carried to a number that
// names no asset.
TEST_P(NumberChangeTest, AnAssetGoneMeanwhileIsNotRenumbered) {
  seed_a1();
  ui().drive("w_product_fixedid_modi", [&](rt::Window& w) {
    auto& window = dynamic_cast<w_product_fixedid_modi&>(w);
    // The row is deleted and committed on another connection after the number-change window has
    // opened, so the card still shows A1.
    auto other = database().connect();
    ASSERT_NE(other, nullptr);
    other->Execute("delete from Product_fixed where p_id = 'A1'");
    other->Commit();
    window.sle_id->user_edit("C1");
    ui().answer_message(1);
    window.cb_1->click();
    still_open_ = window.is_open();
  });
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    card.cb_5->click();
    // After the failure the card keeps A1, and next stays enabled, unlike the reload after a
    // successful change.
    EXPECT_EQ(item(card, "p_id"), "A1");
    EXPECT_TRUE(card.cb_next->Enabled);
  });
  EXPECT_TRUE(still_open_);
  EXPECT_EQ(ui().messages(),
            (std::vector<std::string>{"修改编号，会更新所有已调用过的单据编号，是否继续？", "更新资产信息失败"}));
  std::vector<std::string> expected = numbers_with("A1");
  // Only the asset row is missing; the photo and record rows still carry A1, which shows they were
  // not moved to C1.
  expected.erase(std::find(expected.begin(), expected.end(), "asset A1"));
  EXPECT_EQ(numbers(), expected);
}

TEST_P(NumberChangeTest, TheRenumberingIsAllOrNothing) {
  fa_test::expect_all_or_nothing({
      .reset = [this] { seed_a1(); },
      .stored = [this] { return numbers(); },
      .must_leave =
          [] {
            // A successful run must leave the full renumbering to C1 plus its single log line.
            std::vector<std::string> renumbered = numbers_with("C1");
            renumbered.push_back("log 管理员|管理员将资产编号A1修改为C1");
            return renumbered;
          },
      .command =
          [this] {
            // Calls are cleared so that after_run sees only the messages of this run.
            ui().clear_calls();
            change("C1");
          },
      .after_run =
          [this](const std::string& what) {
            // Done is told only with the window closed; any failure is told and
            // leaves it open.
            const std::vector<std::string> told = ui().messages();
            ASSERT_FALSE(told.empty()) << what;
            // The final message and the window's state must agree: 更改完成 goes with a closed window,
            // and any other final message with an open one.
            EXPECT_EQ(told.back() == "更改完成", !still_open_) << what << ": " << told.back();
          },
  });
}

}  // namespace
}  // namespace card_test
