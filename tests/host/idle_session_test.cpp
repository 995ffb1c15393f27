// Between commands the program holds nothing on a shared server: automatic
// commit is off, so a read opens a transaction that no command ends; the
// user's turn ends it when it only read. A transaction that holds a write or
// a lock stays as the command left it, neither committed nor rolled back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/frame/globals.h"
#include "host/services/w_calendar.h"
#include "runtime/core/object.h"
#include "runtime/db/driver.h"
#include "runtime/db/postgres_driver.h"
#include "support/module_fixture.h"

namespace {

class IdleSessionTest : public fa_test::ModuleTest {
 protected:
  void command(const std::function<void()>& script) {
    rt::Object screen;
    screen.on("ue_command", [&] { script(); });
    app().user_event(screen, "ue_command");
  }
  // Whether the program's session sits in an open transaction: as the
  // server shows it (PostgreSQL), or as the engine says (SQLite).
  bool idle_in_transaction() {
    if (!on_postgres()) return host::sqlca.driver()->in_transaction();
    const int pid = dynamic_cast<rt::PostgresDriver*>(host::sqlca.driver())->backend_pid();
    rt::Transaction& admin = database().admin();
    rt::Value state;
    EXPECT_EQ(admin.SelectInto("select state from pg_stat_activity where pid = ?", {rt::Value(pid)}, {&state}), 0)
        << admin.SQLErrText;
    admin.Rollback();
    return state.to_text() == "idle in transaction";
  }
  int read() {
    rt::Value n;
    return host::sqlca.SelectInto("select count(1) from config", {}, {&n});
  }
  int write() { return host::sqlca.Execute("insert into system_log (content) values ('x')"); }
};
FA_INSTANTIATE_ON_ENGINES(IdleSessionTest);

TEST_P(IdleSessionTest, TheUsersTurnEndsATransactionThatOnlyRead) {
  struct Case {
    const char* what;
    std::function<void()> script;
    bool left_open;     // the command's work waits for its commit or rollback
    long stored_after;  // the log lines committed once the command has ended
    long stored_next;   // and after the next commit
  } cases[] = {
      {"a command that only read", [&] { EXPECT_EQ(read(), 0); }, false, 0, 0},
      {"a read, then a write that the command commits",
       [&] {
         EXPECT_EQ(read(), 0);
         EXPECT_EQ(write(), 0);
         EXPECT_EQ(host::sqlca.Commit(), 0);
       },
       false, 1, 1},
      {"a read, then a write left pending",
       [&] {
         EXPECT_EQ(read(), 0);
         EXPECT_EQ(write(), 0);
       },
       true, 0, 1},
      {"a locking read",
       [&] {
         rt::Value n;
         EXPECT_EQ(host::sqlca.SelectIntoForUpdate("select dbversion from config", {}, {&n}), 0);
       },
       true, 0, 0},
      {"a lock, then a window the user works in, then a write",
       [&] {
         rt::Value n;
         EXPECT_EQ(host::sqlca.SelectIntoForUpdate("select dbversion from config", {}, {&n}), 0);
         ui().drive("w_calendar", [&](rt::Window& picker) {
           // The user's turns inside the window leave the command's lock as it is.
           app().user_event(picker, "ue_any");
           EXPECT_TRUE(host::sqlca.driver()->in_transaction());
           rt::CloseWithReturn(picker, "2024-01-31");
         });
         rt::OpenWithParm<host::w_calendar>("2024-01-01");
         EXPECT_TRUE(host::sqlca.driver()->in_transaction());
         EXPECT_EQ(write(), 0);
       },
       true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from system_log");
    command(c.script);
    EXPECT_EQ(idle_in_transaction(), c.left_open);
    EXPECT_EQ(committed_count("select count(1) from system_log"), c.stored_after);
    // What was left open is the next commit's, as before.
    EXPECT_EQ(host::sqlca.Commit(), 0);
    EXPECT_EQ(committed_count("select count(1) from system_log"), c.stored_next);
    EXPECT_FALSE(idle_in_transaction());
  }
}

}  // namespace
