// Between commands the program holds nothing on a shared server: automatic
// commit is off, so a read opens a transaction that no command ends; the
// user's turn ends it when it only read. A transaction that holds a write or
// a lock stays as the command left it, neither committed nor rolled back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/spreadsheet/w_import.h"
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

// A box or dialog that waits for the user in the middle of a command ends a
// transaction that only read, as the end of a command does: the server does
// not keep the session idle in a transaction while the user reads.
TEST_P(IdleSessionTest, ABoxOrDialogInTheMiddleOfACommandEndsATransactionThatOnlyRead) {
  const auto while_open = [&] { EXPECT_FALSE(idle_in_transaction()); };
  struct Case {
    const char* what;
    std::function<void()> wait;
  } cases[] = {
      {"a success told", [&] {
         ui().answer_message(1, while_open);
         host::tell_done("保存成功");
       }},
      {"a question", [&] {
         ui().answer_message(1, while_open);
         EXPECT_EQ(host::f_showask("确定删除【A1】吗？", 2), 1);
       }},
      {"the import's file dialog", [&] {
         ui().drive("w_import", [&](rt::Window& window) {
           EXPECT_EQ(read(), 0);
           ui().answer_file({0, "", ""}, while_open);
           dynamic_cast<host::w_import&>(window).cb_browse->click();
           rt::Close(window);
         });
         rt::OpenWithParm<host::w_import>("fixed");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("delete from system_log");
    ui().clear_calls();
    command([&] {
      EXPECT_EQ(read(), 0);
      c.wait();
      // The command goes on after the answer, and commits what it writes.
      EXPECT_EQ(write(), 0);
      EXPECT_EQ(host::sqlca.Commit(), 0);
    });
    EXPECT_EQ(committed_count("select count(1) from system_log"), 1);
  }
}

// A box leaves a command's lock as it is; and after a lost connection it
// neither connects again in the middle of the command nor tells the loss:
// the command that lost its connection fails whole, told once at its end.
TEST_P(IdleSessionTest, ABoxKeepsTheCommandsLockAndItsLostConnection) {
  command([&] {
    rt::Value n;
    EXPECT_EQ(host::sqlca.SelectIntoForUpdate("select dbversion from config", {}, {&n}), 0);
    ui().answer_message(1, [&] { EXPECT_TRUE(idle_in_transaction()); });
    EXPECT_EQ(host::f_showask("继续吗？", 2), 1);
    EXPECT_TRUE(host::sqlca.driver()->in_transaction());
    EXPECT_EQ(host::sqlca.Rollback(), 0);
  });
  ui().clear_calls();
  command([&] {
    EXPECT_EQ(write(), 0);
    host::sqlca.faults().drop_connection = true;
    EXPECT_EQ(write(), -1);
    EXPECT_EQ(host::sqlca.Rollback(), 0);  // the command gives up its work
    ui().answer_message(1);
    EXPECT_EQ(host::f_showask("继续吗？", 2), 1);
    EXPECT_EQ(read(), -1);
  });
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"继续吗？", host::kConnectionLost}));
  EXPECT_EQ(read(), 0);
}

}  // namespace
