// The category locks on both engines: every name of a set locked, the names
// not stored told, and a lock another user holds told apart from a failed
// read, however the engine ends the wait for it. The locks are taken in one
// order, that of the names' bytes, whatever order a command names them in
// (seen on PostgreSQL, which locks rows).
#include "shared/asset_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "host/frame/globals.h"
#include "support/module_fixture.h"

namespace {

class CategoryLocksTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const auto& [name, parent] : {std::pair{"A", "所有类别"}, {"B", "A"}, {"C", "A"}})
      exec("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, 1)", {rt::Value(name), rt::Value(parent)});
  }
  // Whether another session finds the category locked (it waits only briefly).
  bool locked_elsewhere(const std::string& name) {
    auto third = database().connect();
    EXPECT_TRUE(third);
    EXPECT_EQ(third->WaitBrieflyForOthers(), 0) << third->SQLErrText;
    const bool held = fa::lock_category(*third, name) == fa::CategoryLock::Busy;
    third->Rollback();
    return held;
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryLocksTest);

TEST_P(CategoryLocksTest, LocksEveryNameAndTellsThoseNotStored) {
  std::set<std::string> gone;
  std::map<std::string, std::string> parents;
  EXPECT_EQ(fa::lock_categories(host::sqlca, {"C", "X", "A"}, &gone, &parents), fa::CategoryLock::Gone);
  EXPECT_EQ(gone, std::set<std::string>{"X"});
  EXPECT_EQ(parents, (std::map<std::string, std::string>{{"A", "所有类别"}, {"C", "A"}}));
  EXPECT_EQ(host::sqlca.Rollback(), 0);
  EXPECT_EQ(fa::lock_categories(host::sqlca, {"B", "C"}), fa::CategoryLock::Held);
  EXPECT_EQ(fa::lock_categories(host::sqlca, {}), fa::CategoryLock::Held);
  EXPECT_EQ(host::sqlca.Rollback(), 0);
}

// Another user holds B: the set {C, B, A} gets A, then gives up at B, and
// never took C. The give-up is Busy, not a failed read.
TEST_P(CategoryLocksTest, TakesTheLocksInTheOrderOfTheNamesAndToldBusyWhenHeld) {
  auto other = database().connect();
  ASSERT_TRUE(other);
  ASSERT_EQ(fa::lock_category(*other, "B"), fa::CategoryLock::Held);
  ASSERT_EQ(host::sqlca.WaitBrieflyForOthers(), 0) << host::sqlca.SQLErrText;
  EXPECT_EQ(fa::lock_categories(host::sqlca, {"C", "B", "A"}), fa::CategoryLock::Busy);
  if (on_postgres()) {
    EXPECT_TRUE(locked_elsewhere("A"));
    EXPECT_FALSE(locked_elsewhere("C"));
  }
  EXPECT_EQ(host::sqlca.Rollback(), 0);
  EXPECT_EQ(other->Rollback(), 0);
  EXPECT_EQ(fa::lock_categories(host::sqlca, {"C", "B", "A"}), fa::CategoryLock::Held);
  EXPECT_EQ(host::sqlca.Rollback(), 0);
}

// On PostgreSQL another user's write stays open while the program waits as
// long as it waits for any answer (a second here), with no brief wait asked
// for: the category's own row held keeps the lock, and the statement's time
// limit ends the wait; a write elsewhere keeps nothing. That is Busy, never a
// lost connection, and once the other user is done the lock is had. (On
// SQLite any open write keeps the whole file, and its busy wait ends as Busy:
// the import's tests show it.)
TEST_P(CategoryLocksTest, AnOpenWriteOfAnotherUserPastTheWaitIsBusyHoweverTheEngineEndsIt) {
  if (!on_postgres()) GTEST_SKIP() << "the server's own time limit";
  using fa::CategoryLock;
  ASSERT_EQ(reconnect_within({std::chrono::seconds(5), std::chrono::seconds(1)}), 0) << host::sqlca.SQLErrText;
  const long lost_before = host::sqlca.LostConnections();  // the process's earlier tests count too
  struct Case {
    const char* what;
    std::function<bool(rt::Transaction&)> write;
    CategoryLock expected;
  } cases[] = {
      {"the category's row locked", [](rt::Transaction& t) { return fa::lock_category(t, "B") == CategoryLock::Held; },
       CategoryLock::Busy},
      {"a repair record added",
       [](rt::Transaction& t) {
         return t.Execute("insert into Product_fixed_repair (num, reason) values (?, ?)", {"A-1", "屏幕坏了"}) == 0;
       },
       CategoryLock::Held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_TRUE(c.write(*other)) << other->SQLErrText;
    EXPECT_EQ(fa::lock_category(host::sqlca, "B"), c.expected) << host::sqlca.SQLErrText;
    EXPECT_EQ(host::sqlca.Rollback(), 0);
    EXPECT_EQ(other->Rollback(), 0);
    EXPECT_EQ(fa::lock_category(host::sqlca, "B"), CategoryLock::Held);
    EXPECT_EQ(host::sqlca.Rollback(), 0);
  }
  EXPECT_EQ(host::sqlca.LostConnections(), lost_before);
}

}  // namespace
