// A save that waits on another user's lock longer than a statement may run
// fails as itself ("保存失败"), never as a lost connection: the server ends
// the statement before the program stops waiting for its answer, whatever
// statement_timeout the server or the connection string sets of its own.
#include <chrono>
#include <string>
#include <vector>

#include "card_fixture.h"

namespace card_test {
namespace {

class CardSlowSaveTest : public CardTest {};
FA_INSTANTIATE_ON_ENGINES(CardSlowSaveTest);

TEST_P(CardSlowSaveTest, ASaveWaitingOnAnotherUsersLockFailsAsItselfNotAsALostConnection) {
  if (!on_postgres()) GTEST_SKIP() << "SQLite's wait for a lock never counts as a lost connection";
  const std::string& base = database().database();
  if (base.empty() || base.back() != '\'') GTEST_SKIP() << "the connection string's options are not key=value";
  seed_asset("A1", {{"p_name", rt::Value("旧名称")}});
  // The server lets a statement run ten minutes; the program waits a second.
  host::sqlca.Disconnect();
  host::sqlca.Database = base.substr(0, base.size() - 1) + " -cstatement_timeout=600000'";
  host::sqlca.Bounds = rt::WaitBounds{std::chrono::seconds(5), std::chrono::seconds(1)};
  ASSERT_EQ(host::sqlca.Connect(), 0) << host::sqlca.SQLErrText;
  const long lost_before = host::sqlca.LostConnections();  // the process's earlier tests count too
  auto other = database().connect();
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Execute("update Product_fixed set p_qty = p_qty where p_id = 'A1'"), 0);

  with_edit_card("A1", [&](w_product_fixedadd& card) {
    type(card, "p_name", "新名称");
    ui().clear_calls();
    app().deliver([&] { card.cb_save->click(); });
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存失败"});
  });
  EXPECT_EQ(host::sqlca.LostConnections(), lost_before);
  EXPECT_EQ(other->Rollback(), 0);
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_name = '旧名称'"), 1);
}

}  // namespace
}  // namespace card_test
