// The transaction object when its connection goes away: it is made again
// only between transactions (never under a command's open work, and after a
// loss only once the user has had the turn), every wait on a server that
// stops answering has its bound, and SQLite, whose file another process
// holds locked, fails after its busy timeout and stays connected, as a
// PostgreSQL write waiting on another user's lock does. A wait that lasts
// is told to the front end (the busy cursor) until it ends.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"
#include "runtime/db/wait_notice.h"
#include "support/databases.h"
#include "support/private_server.h"
#include "support/watchdog.h"

namespace {

using fa_test::DatabaseTest;
using rt::Value;

class ConnectionLossTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(sqlca().CreateTable({"t_item", {rt::ColumnDef::id("id"), rt::ColumnDef::text("name", 50)}, {}, {}}), 0)
        << sqlca().SQLErrText;
    ASSERT_EQ(sqlca().Commit(), 0);
  }
  int insert(const std::string& name) {
    return sqlca().Execute("insert into t_item (name) values (?)", {Value(name)});
  }
  int read() {
    Value n;
    return sqlca().SelectInto("select count(1) from t_item", {}, {&n});
  }
  std::vector<std::string> committed_items() {
    std::vector<std::string> out;
    auto other = database().connect();
    auto cursor = other ? other->Query("select name from t_item order by id") : nullptr;
    while (cursor && cursor->next()) out.push_back(cursor->get_text(0));
    return out;
  }
  void lose_connection() { sqlca().faults().drop_connection = true; }
};

// What the front end is told of waits on the database while it lives.
class WaitsTold {
 public:
  WaitsTold() {
    rt::set_wait_hook([this](bool waiting) { told_.push_back(waiting); });
  }
  ~WaitsTold() { rt::set_wait_hook(nullptr); }
  const std::vector<bool>& told() const { return told_; }

 private:
  std::vector<bool> told_;
};
FA_INSTANTIATE_ON_ENGINES(ConnectionLossTest);

// Another process that holds the database file until it is let go: `hold`
// runs in the child, which then keeps what it holds until release() (or
// its own bound of 30 s), runs `let_go` and ends with 0.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<bool()>& hold, const std::function<void()>& let_go = {}) {
    int locked[2];
    int release[2];
    if (::pipe(locked) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(30);
      ::close(locked[0]);
      ::close(release[1]);
      const char answer = hold() ? 'L' : 'F';
      if (::write(locked[1], &answer, 1) != 1) ::_exit(2);
      char done = 0;
      while (::read(release[0], &done, 1) > 0) {
      }
      if (let_go) let_go();
      ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    release_ = release[1];
    char answer = 0;
    holds_ = pid_ > 0 && ::read(locked[0], &answer, 1) == 1 && answer == 'L';
    ::close(locked[0]);
  }
  ~OtherProcess() { ended(); }
  bool holds() const { return holds_; }
  void release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
  }
  // Lets go and waits for the process; its exit status.
  int ended() {
    release();
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

// What the command did before the loss decides: nothing at stake, and the
// connection is made again before the next call without a word; a write at
// stake, and the rest of the command fails until it ends its transaction and
// the user has had the turn.
TEST_P(ConnectionLossTest, AConnectionIsMadeAgainOnlyBetweenTransactions) {
  struct Case {
    const char* what;
    std::function<int()> before;  // the command's work before the loss
    bool at_stake;
  } cases[] = {
      {"lost between commands", [] { return 0; }, false},
      {"lost after a read", [&] { return read(); }, false},
      {"lost after a write", [&] { return insert("before the loss"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.before(), 0);
    const long lost_before = sqlca().LostConnections();
    lose_connection();
    if (!c.at_stake) {
      EXPECT_EQ(insert("after the loss"), 0) << sqlca().SQLErrText;
      EXPECT_EQ(sqlca().Commit(), 0);
      EXPECT_EQ(sqlca().LostConnections(), lost_before);
    } else {
      EXPECT_EQ(insert("after the loss"), -1);
      EXPECT_EQ(read(), -1) << "a read too would run apart from the work it follows";
      // The user's turn in the middle of the command (a question) does not
      // end its work: what follows would be stored without what went before.
      sqlca().AllowReconnect();
      EXPECT_EQ(insert("after a question"), -1);
      EXPECT_EQ(sqlca().Commit(), -1);
      EXPECT_GT(sqlca().LostConnections(), lost_before);
      EXPECT_EQ(sqlca().Rollback(), 0);
      EXPECT_EQ(insert("after the rollback"), -1) << "the user has not had the turn";
      sqlca().AllowReconnect();
      EXPECT_EQ(insert("after the loss"), 0) << sqlca().SQLErrText;
      EXPECT_EQ(sqlca().Commit(), 0);
    }
    EXPECT_TRUE(sqlca().IsConnected());
    EXPECT_EQ(committed_items(), std::vector<std::string>{"after the loss"});
    ASSERT_EQ(sqlca().Execute("delete from t_item"), 0);
    ASSERT_EQ(sqlca().Commit(), 0);
  }
}

// A connection that cannot be made again is tried once until the user's
// next turn (a server that does not answer costs one connect bound a
// command); an explicit Connect that fails does not try either.
TEST_P(ConnectionLossTest, AFailedAttemptIsNotRepeatedUntilTheUsersTurn) {
  for (const bool explicit_connect : {false, true}) {
    SCOPED_TRACE(explicit_connect ? "Connect failed" : "the connection was made again before a call and failed");
    lose_connection();
    sqlca().faults().fail_connect = true;
    if (explicit_connect) {
      EXPECT_EQ(sqlca().Connect(), -1);
    } else {
      EXPECT_EQ(read(), -1);
    }
    sqlca().faults().fail_connect = true;  // stays set while nothing tries
    EXPECT_EQ(insert("x"), -1);
    EXPECT_TRUE(sqlca().faults().fail_connect);
    sqlca().AllowReconnect();
    EXPECT_EQ(insert("x"), -1);
    EXPECT_FALSE(sqlca().faults().fail_connect);
    sqlca().AllowReconnect();
    EXPECT_EQ(insert("x"), 0) << sqlca().SQLErrText;
    EXPECT_EQ(sqlca().Rollback(), 0);
  }
  // Without a Connect there is nothing to make again.
  rt::Transaction never;
  database().configure(never);
  EXPECT_EQ(never.Execute("delete from t_item"), -1);
  EXPECT_EQ(never.LostConnections(), 0);
}

// Another process holds SQLite's file locked for writing: a write waits for
// it up to the busy timeout, then fails like any refused statement; the
// connection is not taken for lost and the next write, once the lock is
// gone, works.
TEST_P(ConnectionLossTest, ALockedSqliteFileFailsAfterTheBusyTimeoutAndStaysConnected) {
  if (on_postgres()) GTEST_SKIP() << "SQLite's busy timeout";
  rt::Transaction other;  // connected in the other process only
  OtherProcess holder([&] {
    database().configure(other);
    return other.Connect() == 0 && other.Execute("insert into t_item (name) values ('theirs')") == 0;
  });
  ASSERT_TRUE(holder.holds());

  {
    // The wait is told while it lasts, and its end.
    const WaitsTold waits;
    EXPECT_EQ(insert("mine"), -1);
    EXPECT_EQ(waits.told(), (std::vector<bool>{true, false}));
  }
  EXPECT_TRUE(sqlca().IsConnected());
  EXPECT_EQ(sqlca().LostConnections(), 0);
  EXPECT_EQ(sqlca().Rollback(), 0);

  EXPECT_EQ(holder.ended(), 0);
  EXPECT_EQ(insert("mine"), 0) << sqlca().SQLErrText;
  EXPECT_EQ(sqlca().Commit(), 0);
  EXPECT_EQ(committed_items(), std::vector<std::string>{"mine"});
}

// Connecting to a SQLite file that another process holds exclusively waits
// for it like any statement; once the other process lets go, the connection
// is made and the wait is over for the front end too, even when no
// statement follows (a busy cursor would stay until the next one).
TEST_P(ConnectionLossTest, AConnectionThatWaitedForTheSqliteFileEndsItsToldWait) {
  if (on_postgres()) GTEST_SKIP() << "SQLite's busy wait";
  ASSERT_EQ(sqlca().Disconnect(), 0);  // an exclusive hold needs the file to itself
  sqlite3* db = nullptr;  // the other process's
  OtherProcess holder(
      [&] {
        return sqlite3_open(database().database().c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM t_item;", nullptr,
                            nullptr, nullptr) == SQLITE_OK;
      },
      [&] { sqlite3_close(db); });  // rolls back and lets go of the file
  ASSERT_TRUE(holder.holds());

  std::vector<bool> told;
  rt::set_wait_hook([&](bool waiting) {
    told.push_back(waiting);
    if (waiting) holder.release();  // the user sees the wait: the other process lets go
  });
  struct HookRemoved {
    ~HookRemoved() { rt::set_wait_hook(nullptr); }
  } removed;
  rt::Transaction mine;
  database().configure(mine);
  EXPECT_EQ(mine.Connect(), 0) << mine.SQLErrText;
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(holder.ended(), 0);
}

// A write that waits on another user's lock is a slow statement, not a lost
// connection: whatever statement_timeout the server or the connection
// string sets, the session's is never longer than the answer bound, so the
// server ends the statement before the program stops waiting for it. The
// write fails as itself, the connection stays, and nothing is lost.
TEST_P(ConnectionLossTest, AWriteWaitingOnAnotherUsersLockFailsAloneAndStaysConnected) {
  if (!on_postgres()) GTEST_SKIP() << "SQLite waits for a lock up to its busy timeout (see above)";
  const std::string& base = database().database();
  if (base.empty() || base.back() != '\'') GTEST_SKIP() << "the connection string's options are not key=value";
  ASSERT_EQ(insert("held"), 0);
  ASSERT_EQ(sqlca().Commit(), 0);
  auto other = database().connect();
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Execute("update t_item set name = 'theirs'"), 0);

  struct Case {
    const char* server_limit;  // the server's statement_timeout, as the connection string sets it
    const char* in_force;      // the session's, in ms
  } cases[] = {{"0", "1000"}, {"600000", "1000"}, {"700", "700"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("the server's statement_timeout ") + c.server_limit);
    rt::Transaction mine;
    database().configure(mine);
    mine.Database = base.substr(0, base.size() - 1) + " -cstatement_timeout=" + c.server_limit + "'";
    mine.Bounds = rt::WaitBounds{std::chrono::seconds(5), std::chrono::seconds(1)};
    ASSERT_EQ(mine.Connect(), 0) << mine.SQLErrText;
    Value limit;
    ASSERT_EQ(mine.SelectInto("select setting from pg_settings where name = 'statement_timeout'", {}, {&limit}), 0);
    EXPECT_EQ(limit.to_text(), c.in_force);

    {
      // The wait is told while it lasts, and its end; a quick answer is not.
      const WaitsTold waits;
      EXPECT_EQ(mine.SelectInto("select count(1) from t_item", {}, {&limit}), 0);
      EXPECT_TRUE(waits.told().empty());
      EXPECT_EQ(mine.Execute("update t_item set name = 'mine'"), -1);
      EXPECT_EQ(waits.told(), (std::vector<bool>{true, false}));
    }
    EXPECT_TRUE(mine.IsConnected()) << mine.SQLErrText;
    EXPECT_EQ(mine.LostConnections(), 0);
    EXPECT_EQ(mine.Rollback(), 0);
    EXPECT_EQ(mine.SelectInto("select count(1) from t_item", {}, {&limit}), 0) << mine.SQLErrText;
  }
  EXPECT_EQ(other->Rollback(), 0);
}

// A server whose processes stop answering (SIGSTOP): every wait has its
// bound, the call fails, the connection counts as lost, and once the server
// goes on and the user has had the turn, the next call works. What was
// written before is wholly there or wholly not: only a commit that the
// server took before it stopped is kept.
class PausedServerTest : public fa_test::OnPrivateServer<ConnectionLossTest> {
 protected:
  void SetUp() override {
    OnPrivateServer<ConnectionLossTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sqlca().Bounds = rt::WaitBounds{std::chrono::seconds(1), std::chrono::seconds(1)};
    sqlca().Disconnect();
    ASSERT_EQ(sqlca().Connect(), 0) << sqlca().SQLErrText;
  }
  std::unique_ptr<rt::Cursor> cursor_;
};
FA_INSTANTIATE_ON_PRIVATE_SERVER(PausedServerTest);

TEST_P(PausedServerTest, EveryWaitHasItsBound) {
  const fa_test::Watchdog watchdog("the paused-server test", std::chrono::seconds(120),
                                   [] { fa_test::PrivateServer::shut_down(); });
  struct Case {
    const char* wait;
    std::function<void()> before;  // on the answering server
    std::function<bool()> fails;   // on the paused one
    std::vector<std::vector<std::string>> stored;  // what may be stored after
  } cases[] = {
      {"connecting", [&] { sqlca().Disconnect(); }, [&] { return sqlca().Connect() == -1; }, {{}}},
      {"a statement", [] {}, [&] { return insert("x") == -1; }, {{}}},
      {"a statement's savepoint in an open transaction", [&] { ASSERT_EQ(insert("a"), 0); },
       [&] { return insert("b") == -1; }, {{}}},
      {"the next rows",
       [&] {
         cursor_ = sqlca().Query("select 'row' from generate_series(1, 400000)");
         ASSERT_TRUE(cursor_);
         ASSERT_TRUE(cursor_->next());
       },
       [&] {
         while (cursor_->next()) {
         }
         const bool failed = sqlca().SQLCode == -1;
         cursor_.reset();
         return failed;
       },
       {{}}},
      {"a commit", [&] { ASSERT_EQ(insert("c"), 0); }, [&] { return sqlca().Commit() == -1; }, {{}, {"c"}}},
      {"a rollback", [&] { ASSERT_EQ(insert("d"), 0); }, [&] { return sqlca().Rollback() == -1; }, {{}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.wait);
    ASSERT_EQ(sqlca().Execute("delete from t_item"), 0);
    ASSERT_EQ(sqlca().Commit(), 0);
    c.before();
    const bool connected = sqlca().IsConnected();
    const long lost_before = sqlca().LostConnections();
    server().pause();
    EXPECT_TRUE(c.fails());
    server().resume();
    EXPECT_FALSE(sqlca().IsConnected());
    // A call lost its connection; an explicit Connect that failed is its
    // caller's to tell.
    EXPECT_EQ(sqlca().LostConnections() > lost_before, connected);

    sqlca().Rollback();
    sqlca().AllowReconnect();
    if (!connected) {
      ASSERT_EQ(sqlca().Connect(), 0) << sqlca().SQLErrText;
    }
    EXPECT_EQ(read(), 0) << sqlca().SQLErrText;
    const std::vector<std::string> stored = committed_items();
    EXPECT_NE(std::find(c.stored.begin(), c.stored.end(), stored), c.stored.end()) << testing::PrintToString(stored);
  }
}

// A server whose own statement_timeout is shorter than the answer bound ends
// a slow statement sooner, but it does not shorten the program's wait: a
// session that stops answering for longer than the server's limit (and a
// margin) but shorter than the answer bound is a slow network, not a lost
// connection. Its backend alone is paused, before a quick statement is sent.
TEST_P(PausedServerTest, AServersShorterStatementTimeoutDoesNotShortenTheWaitForAnAnswer) {
  const std::string& base = database().database();
  if (base.empty() || base.back() != '\'') GTEST_SKIP() << "the connection string's options are not key=value";
  const fa_test::Watchdog watchdog("the paused-backend test", std::chrono::seconds(120),
                                   [] { fa_test::PrivateServer::shut_down(); });
  rt::Transaction mine;
  database().configure(mine);
  mine.Database = base.substr(0, base.size() - 1) + " -cstatement_timeout=700'";
  mine.Bounds = rt::WaitBounds{std::chrono::seconds(10), std::chrono::seconds(10)};
  ASSERT_EQ(mine.Connect(), 0) << mine.SQLErrText;
  Value limit, backend;
  ASSERT_EQ(mine.SelectInto("select setting from pg_settings where name = 'statement_timeout'", {}, {&limit}), 0);
  ASSERT_EQ(limit.to_text(), "700");
  ASSERT_EQ(mine.SelectInto("select pg_backend_pid()", {}, {&backend}), 0);
  const pid_t pid = static_cast<pid_t>(backend.to_long());
  ASSERT_EQ(mine.Rollback(), 0);

  // Paused well beyond the server's limit and its margin, well within the
  // answer bound.
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  std::thread resumes([pid] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::kill(pid, SIGCONT);
  });
  const int answered = mine.SelectInto("select count(1) from t_item", {}, {&limit});
  resumes.join();
  EXPECT_EQ(answered, 0) << mine.SQLErrText;
  EXPECT_TRUE(mine.IsConnected());
  EXPECT_EQ(mine.LostConnections(), 0);
  EXPECT_EQ(mine.Rollback(), 0);
}

}  // namespace
