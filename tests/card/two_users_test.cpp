// The card with two users on one database: the card's user (host::sqlca) and
// another one on a connection of their own, whose commands are the
// statements those commands commit; and one user whose card stays open while
// the category window changes the tree. A save never writes over what the
// other user stored since the card read the asset, and never stores an asset
// under a category that is no longer there; refused, it writes nothing and
// the card keeps the entries.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "categories/w_product_sort_fixed.h"
#include "categories/w_product_sortlist_fixed.h"
#include "register/asset_list_commands.h"

namespace card_test {
namespace {

constexpr const char* kChangedByOther = "该资产已被其他用户修改，请关闭后重新打开";

std::string category_gone(const std::string& name) { return "类别:" + name + " 已不存在,请重新选择类别"; }

class CardTwoUsersTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
             {"所有类别", "TOP"}, {"办公设备", "所有类别"}, {"文件柜", "办公设备"}})
      exec("insert into product_sort_fixed (lvname, lvprt) values (?, ?)", {name, parent});
  }

  // A1 as a user saved it: 2 × 10 = 20, under 办公设备.
  void seed_a1() {
    seed_asset("A1", {{"p_name", rt::Value("文件柜甲")}, {"p_sort", rt::Value("办公设备")}, {"p_qty", rt::Value(2L)},
                      {"p_price", rt::Value(rt::Decimal(10))}, {"p_total", rt::Value(rt::Decimal(20))},
                      {"p_maxyear", rt::Value(5L)}, {"p_oldrate", rt::Value(rt::Decimal(0))}});
  }

  // A command of the other user, committed.
  void other_user(const std::vector<std::pair<std::string, std::vector<rt::Value>>>& statements) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    for (const auto& [sql, params] : statements) ASSERT_EQ(other->Execute(sql, params), 0) << other->SQLErrText;
    ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  }
  // The category window's rename: the category and every asset under it.
  void other_renames(const std::string& from, const std::string& to) {
    other_user({{"update product_sort_fixed set lvname = ? where lvname = ?", {to, from}},
                {"update product_sort_fixed set lvprt = ? where lvprt = ?", {to, from}},
                {"update Product_fixed set p_sort = ? where p_sort = ?", {to, from}}});
  }
  void other_deletes(const std::string& category) {
    other_user({{"delete from product_sort_fixed where lvname = ?", {category}}});
  }

  // The committed asset: "number|name|category|qty|price|total", the
  // amounts as numbers; empty when it is not stored.
  std::string stored(const std::string& number) {
    auto other = database().connect();
    if (!other) return "<no connection>";
    auto cur = other->Query("select p_id, p_name, p_sort, p_qty, p_price, p_total from Product_fixed where p_id = ?",
                            {number});
    std::string line;
    if (cur && cur->next()) {
      for (int c = 0; c < 6; ++c) {
        line += c ? "|" : "";
        if (cur->is_null(c)) line += "∅";
        else line += c >= 4 ? cur->get_decimal(c).normalized().to_string() : cur->get_text(c);
      }
    }
    cur.reset();
    other->Rollback();
    return line;
  }

  // The user picks `category` in the card's category picker.
  void pick(w_product_fixedadd& card, const std::string& category) {
    ui().drive("w_product_sortlist_fixed", [&](rt::Window& w) {
      auto& picker = dynamic_cast<categories::w_product_sortlist_fixed&>(w);
      rt::TreeViewItem item;
      long handle = 0;
      for (long h = 1; h <= picker.tv_2->item_count() && handle == 0; ++h)
        if (picker.tv_2->GetItem(h, item) == 1 && item.Label == category) handle = h;
      picker.tv_2->double_click_item(handle);
    });
    card.cb_2->click();
    EXPECT_EQ(item(card, "p_sort"), category);
  }

  // The user opens the category window and runs `command` in it.
  void in_category_window(const std::function<void(categories::w_product_sort_fixed&)>& command) {
    ui().drive("w_product_sort_fixed",
               [&](rt::Window& w) { command(dynamic_cast<categories::w_product_sort_fixed&>(w)); });
    rt::Open<categories::w_product_sort_fixed>();
  }
};
FA_INSTANTIATE_ON_ENGINES(CardTwoUsersTest);

// User A raises the unit price and saves; user B, whose card was open before,
// changes only the name: B's save would write B's old total beside A's price.
TEST_P(CardTwoUsersTest, AStaleCardNeverWritesItsFiguresBesideAnotherUsersPrice) {
  seed_a1();
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    other_user({{"update Product_fixed set p_price = ?, p_total = ? where p_id = 'A1'",
                 {rt::Value(rt::Decimal(20)), rt::Value(rt::Decimal(40))}}});
    type(card, "p_name", "文件柜乙");
    card.cb_save->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{kChangedByOther});
    EXPECT_EQ(stored("A1"), "A1|文件柜甲|办公设备|2|20|40");
    EXPECT_EQ(item(card, "p_name"), "文件柜乙");
    EXPECT_EQ(card.dw_1->GetItemStatus(1, 0), rt::DwItemStatus::DataModified);
    // Nothing of the refused save waits for the next command's commit.
    EXPECT_EQ(host::sqlca.Commit(), 0);
    EXPECT_EQ(stored("A1"), "A1|文件柜甲|办公设备|2|20|40");
  });
  // Opened again, the card shows A's price and saves B's name beside it.
  with_edit_card("A1", [&](w_product_fixedadd& card) {
    type(card, "p_name", "文件柜乙");
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{kChangedByOther, "保存成功"}));
  EXPECT_EQ(stored("A1"), "A1|文件柜乙|办公设备|2|20|40");
}

// fa::lock_asset holds an asset against another user's delete and number
// change only because both change the asset's own row before anything that
// hangs off its number, and refuse to go on without it.
TEST(AssetLockedWrites, TheDeleteAndTheRenumberingChangeTheAssetsRowFirst) {
  const auto& deleting = asset_register::delete_cascade();
  ASSERT_FALSE(deleting.empty());
  EXPECT_EQ(std::string(deleting.front().sql), "delete from Product_fixed where p_id = ?");
  EXPECT_TRUE(deleting.front().exactly_one_row);
  const auto& renumbering = card::renumber_plan();
  ASSERT_FALSE(renumbering.empty());
  EXPECT_EQ(renumbering.front().sql, "update Product_fixed set p_id = ? where p_id = ?");
  EXPECT_TRUE(renumbering.front().exactly_one_row);
}

TEST_P(CardTwoUsersTest, WhatTheOtherUserChangedDecidesTheSave) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<rt::Value>>> change;
    bool refused;
  } cases[] = {
      {"a remark the card read empty", {{"update Product_fixed set p_content1 = ? where p_id = 'A1'", {"备注"}}}, true},
      {"the name", {{"update Product_fixed set p_name = ? where p_id = 'A1'", {"别名"}}}, true},
      {"the asset's category, renamed with its assets",
       {{"update product_sort_fixed set lvname = ? where lvname = ?", {"办公用品", "办公设备"}},
        {"update Product_fixed set p_sort = ? where p_sort = ?", {"办公用品", "办公设备"}}},
       true},
      {"the register's order", {{"update Product_fixed set sort = ? where p_id = 'A1'", {7L}}}, false},
  };
  // The number change and the register's delete, with the program's own statements.
  std::vector<std::pair<std::string, std::vector<rt::Value>>> renumbering, deleting;
  for (const card::RenumberStep& step : card::renumber_plan()) renumbering.push_back({step.sql, {"A9", "A1"}});
  for (const asset_register::CascadeStep& step : asset_register::delete_cascade()) deleting.push_back({step.sql, {"A1"}});
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"the number", renumbering, true});
  all.push_back({"the asset, deleted", deleting, true});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    exec("delete from Product_fixed");
    seed_a1();
    ui().clear_calls();
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      other_user(c.change);
      const std::string before = stored("A1");
      type(card, "p_qty", "3");
      card.cb_save->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{c.refused ? kChangedByOther : "保存成功"});
      if (c.refused) {
        EXPECT_EQ(stored("A1"), before);
        EXPECT_EQ(item(card, "p_qty"), "3");
        EXPECT_EQ(card.dw_1->GetItemStatus(1, 0), rt::DwItemStatus::DataModified);
      } else {
        EXPECT_EQ(stored("A1"), "A1|文件柜甲|办公设备|3|10|30");
      }
    });
  }
}

// The other user renames or deletes the category that the card saves; the
// user then picks a category that is stored and saves.
TEST_P(CardTwoUsersTest, ASaveUnderACategoryThatIsGoneIsRefused) {
  struct Case {
    const char* what;
    bool new_card;            // else the card of A1, stored under 办公设备
    const char* picked;       // picked before the other user's command; nullptr: none
    std::function<void()> other_command;
    const char* gone;         // the category the refusal names
    const char* picked_again; // picked after the refusal
  } cases[] = {
      {"a new asset's category renamed", true, nullptr, [this] { other_renames("文件柜", "档案柜"); }, "文件柜",
       "档案柜"},
      {"a new asset's category deleted", true, nullptr, [this] { other_deletes("文件柜"); }, "文件柜", "办公设备"},
      {"a category picked for a stored asset, deleted", false, "文件柜", [this] { other_deletes("文件柜"); },
       "文件柜", "办公设备"},
      {"a category picked for a stored asset, renamed", false, "文件柜",
       [this] { other_renames("文件柜", "档案柜"); }, "文件柜", "档案柜"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from Product_fixed");
    exec("delete from product_sort_fixed where lvname in ('档案柜', '文件柜')");
    exec("insert into product_sort_fixed (lvname, lvprt) values ('文件柜', '办公设备')");
    if (!c.new_card) seed_a1();
    ui().clear_calls();
    fa::str_product parm{c.new_card ? "new" : "A1", "", rt::Value(), rt::Value("文件柜")};
    with_card(parm, [&](w_product_fixedadd& card) {
      if (c.new_card) fill(card, "A1", "文件柜甲");
      if (c.picked) pick(card, c.picked);
      type(card, "p_name", "文件柜乙");
      const std::string before = stored("A1");
      const rt::DwItemStatus pending = card.dw_1->GetItemStatus(1, 0);
      c.other_command();
      card.cb_save->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{category_gone(c.gone)});
      EXPECT_EQ(stored("A1"), before);
      EXPECT_EQ(item(card, "p_sort"), c.gone);
      EXPECT_EQ(item(card, "p_name"), "文件柜乙");
      EXPECT_EQ(card.dw_1->GetItemStatus(1, 0), pending);

      pick(card, c.picked_again);
      card.cb_save->click();
    });
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{category_gone(c.gone), "保存成功"}));
    EXPECT_EQ(stored("A1"), std::string("A1|文件柜乙|") + c.picked_again + "|" + (c.new_card ? "1|0|0" : "2|10|20"));
  }
}

// One user alone is never told of another user's change: a save after the
// user's own photo upload or delete, category choice or number change, and
// the save after it, each say their success text.
TEST_P(CardTwoUsersTest, OneUserAloneSavesTwiceAfterEachOfTheirOwnCommands) {
  host::gs_photo = "0";
  const std::string photo = jpeg_file("mine.jpg", 100);
  struct Case {
    const char* what;
    std::function<void(w_product_fixedadd&)> command;
  } cases[] = {
      {"a photo upload",
       [&](w_product_fixedadd& card) {
         choose(photo);
         card.cb_addphoto->click();
       }},
      {"a photo delete",
       [&](w_product_fixedadd& card) {
         ui().answer_message(1);
         card.cb_del->click();
       }},
      {"a category choice", [&](w_product_fixedadd& card) { pick(card, "文件柜"); }},
      {"a number change",
       [&](w_product_fixedadd& card) {
         ui().drive("w_product_fixedid_modi", [&](rt::Window& w) {
           auto& window = dynamic_cast<w_product_fixedid_modi&>(w);
           window.sle_id->user_edit("A7");
           ui().answer_message(1);
           window.cb_1->click();
         });
         card.cb_5->click();
         EXPECT_EQ(item(card, "p_id"), "A7");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from Product_fixed");
    exec("delete from product_photo_fixed");
    seed_a1();
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      c.command(card);
      ui().clear_calls();
      type(card, "p_name", "文件柜乙");
      card.cb_save->click();
      type(card, "p_name", "文件柜丙");
      card.cb_save->click();
      EXPECT_EQ(ui().messages(), (std::vector<std::string>{"保存成功", "保存成功"}));
    });
    EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_name = '文件柜丙'"), 1);
  }
}

// Deleting a category leaves its assets under its name: saved without a
// change of category, such an asset keeps it.
TEST_P(CardTwoUsersTest, AnAssetKeepsACategoryDeletedBeforeItsCardOpened) {
  seed_asset("A2", {{"p_sort", rt::Value("旧类别")}});
  with_edit_card("A2", [&](w_product_fixedadd& card) {
    type(card, "p_name", "改名");
    card.cb_save->click();
  });
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  EXPECT_EQ(stored("A2"), "A2|改名|旧类别|∅|∅|∅");
}

// The other user's rename has locked the category and not committed yet when
// the card saves: the card's check waits for it, then finds the category
// gone. A plain read would have seen the category as last committed and
// stored the asset under it.
TEST_P(CardTwoUsersTest, ASaveWaitsForARenameOfItsCategoryAndIsThenRefused) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  with_new_card(rt::Value("文件柜"), [&](w_product_fixedadd& card) {
    fill(card, "A1", "文件柜甲");
    auto other = database().connect();
    ASSERT_TRUE(other);
    rt::Value name;
    ASSERT_EQ(other->SelectIntoForUpdate("select lvname from product_sort_fixed where lvname = ?", {"文件柜"}, {&name}),
              0);
    ASSERT_EQ(other->Execute("update product_sort_fixed set lvname = ? where lvname = ?", {"档案柜", "文件柜"}), 0);
    while_other_user_holds(*other, [&] { card.cb_save->click(); });
    EXPECT_EQ(ui().messages(), std::vector<std::string>{category_gone("文件柜")});
  });
  EXPECT_EQ(stored("A1"), "");
}

// One user: the card stays open while the category window renames its
// category, and again while it deletes the one picked instead.
TEST_P(CardTwoUsersTest, ACardOpenAcrossARenameAndADeleteOfItsCategory) {
  std::vector<std::string> told;  // the card's messages
  with_new_card(rt::Value("文件柜"), [&](w_product_fixedadd& card) {
    fill(card, "A1", "文件柜甲");
    in_category_window([&](categories::w_product_sort_fixed& w) {
      w.tv_1->click_item(w.tv_1->findtreeitem(false, "文件柜"));
      w.cb_2->click();
      EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("档案柜")), 0);
    });
    ui().clear_calls();
    card.cb_save->click();
    told.push_back(ui().messages().back());

    pick(card, "档案柜");
    in_category_window([&](categories::w_product_sort_fixed& w) {
      w.tv_1->click_item(w.tv_1->findtreeitem(false, "档案柜"));
      ui().answer_message(1);
      w.cb_3->click();
    });
    ui().clear_calls();
    card.cb_save->click();
    told.push_back(ui().messages().back());

    pick(card, "办公设备");
    ui().clear_calls();
    card.cb_save->click();
    told.push_back(ui().messages().back());
  });
  EXPECT_EQ(told, (std::vector<std::string>{category_gone("文件柜"), category_gone("档案柜"), "保存成功"}));
  EXPECT_EQ(stored("A1"), "A1|文件柜甲|办公设备|1|0|0");
  EXPECT_EQ(committed("select lvname from product_sort_fixed order by lvname"),
            (std::vector<std::string>{"办公设备", "所有类别"}));
}

}  // namespace
}  // namespace card_test
