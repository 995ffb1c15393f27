// Every screen's commands against a PostgreSQL server that goes away: the
// server ends the session, the server is stopped (and started again), or
// its processes stop answering (SIGSTOP, and SIGCONT), each before the
// command and in its middle. Whatever happens, nothing is half written; a
// command that failed says that the connection was lost (never its own
// failure text, which would suggest that the data is wrong) and stored
// nothing; a command that lost it after its commit (the list read again)
// stored its work once and says so (its success text, or
// kConnectionLostAfterSave), never only that the connection was lost; and
// the same command, once the server is back, works.
//
// A screen's test lists its commands (ServerLossCommand) and runs each
// through expect_survives_server_loss on the fixture ServerLossTest<its own
// fixture>, instantiated with FA_INSTANTIATE_ON_PRIVATE_SERVER: the server
// is the test process's own (private_server.h), and every wait on it is
// short (two seconds) so that a server that does not answer costs little.
// Each command runs under a watchdog.
//
// "In the middle" is a call of the command's (a statement or a commit): the
// server ends the session before each of them in turn, and is stopped or
// paused before the one in the middle and before the last one (where a save
// reads back what it committed).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "runtime/core/application.h"
#include "runtime/db/postgres_driver.h"
#include "support/private_server.h"
#include "support/watchdog.h"

namespace fa_test {

struct ServerLossCommand {
  std::string name;
  // The committed data and the screen where the user starts the command.
  std::function<void()> prepare;
  // The command as the user runs it, each action delivered as the front end
  // delivers it (a window it opens included).
  std::function<void()> run;
  // Whether its work is there: stored, or shown for a query.
  std::function<bool()> done;
  // What it changes, read through a connection of its own; nothing for a
  // query.
  std::function<std::vector<std::string>()> stored = [] { return std::vector<std::string>{}; };
  // What it says when it succeeds ("保存成功"); one of them is said
  // whenever its work was stored, the connection lost after the commit
  // included (the loss may be told after it). A command without one says
  // kConnectionLostAfterSave when the loss came after its commit.
  std::vector<std::string> success_texts = {};
  // Besides kConnectionLost, what it may say about the connection: the
  // screens that probe the connection before they write say "连接服务器失败！"
  // when they cannot connect again.
  std::vector<std::string> connection_texts = {};
};

enum class ServerLoss { kSessionEnded, kServerStopped, kServerPaused };

inline const char* loss_label(ServerLoss loss) {
  switch (loss) {
    case ServerLoss::kSessionEnded:
      return "the server ends the session";
    case ServerLoss::kServerStopped:
      return "the server is stopped";
    case ServerLoss::kServerPaused:
      return "the server stops answering";
  }
  return "";
}

template <class Fixture>
class ServerLossTest : public OnPrivateServer<Fixture> {
 protected:
  void SetUp() override {
    OnPrivateServer<Fixture>::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    // Short bounds: a server that does not answer costs two seconds a wait.
    ASSERT_EQ(this->reconnect_within({std::chrono::seconds(2), std::chrono::seconds(2)}), 0) << host::sqlca.SQLErrText;
  }

  void expect_survives_server_loss(const ServerLossCommand& c) {
    SCOPED_TRACE(c.name);
    const Watchdog watchdog(c.name, std::chrono::seconds(240), [] { PrivateServer::shut_down(); });

    // The clean run: what the command stores, and how many calls it makes.
    constexpr long kUncounted = 1L << 30;
    c.prepare();
    const std::vector<std::string> before = c.stored();
    host::sqlca.faults().interrupt_call = kUncounted;
    c.run();
    calls_ = kUncounted - host::sqlca.faults().interrupt_call;
    const long calls = calls_;
    host::sqlca.faults().interrupt_call = 0;
    ASSERT_TRUE(c.done()) << "the command does not work without a loss";
    const std::vector<std::string> after = c.stored();
    expect_only_told(c, false);
    ASSERT_GT(calls, 0);

    for (ServerLoss loss : {ServerLoss::kSessionEnded, ServerLoss::kServerStopped, ServerLoss::kServerPaused}) {
      check(c, loss, 0, before, after);
      if (loss == ServerLoss::kSessionEnded) {
        for (long call = 1; call <= calls; ++call) check(c, loss, call, before, after);
      } else {
        check(c, loss, calls / 2 + 1, before, after);
        // The last call: a save's re-read, after its commit.
        if (calls / 2 + 1 < calls) check(c, loss, calls, before, after);
      }
      if (this->HasFatalFailure()) return;
    }
  }

 private:
  // One run of the command with the server lost before its `call`th call
  // (0: before the command), then the server back and the command again.
  void check(const ServerLossCommand& c, ServerLoss loss, long call, const std::vector<std::string>& before,
             const std::vector<std::string>& after) {
    SCOPED_TRACE(std::string(loss_label(loss)) + (call == 0 ? " before the command" : " before call " + std::to_string(call)));
    c.prepare();
    // The data seeded, the user has the screen: what was committed so far is
    // no command's.
    rt::Application::current().user_turn(rt::UserTurn::CommandEnded);
    this->ui().clear_calls();
    bool lost = false;
    int backend = 0;
    const long commits_before = host::sqlca.StoredCommits();
    bool lost_after_commit = false;
    const auto lose = [&] {
      lost = true;
      lost_after_commit = host::sqlca.StoredCommits() > commits_before;
      backend = backend_pid();
      lose_server(loss, backend);
    };
    if (call == 0) {
      lose();
    } else {
      host::sqlca.faults().interrupt_call = call;
      host::sqlca.faults().interrupt = lose;
    }
    c.run();
    host::sqlca.faults().interrupt_call = 0;
    host::sqlca.faults().interrupt = nullptr;
    ASSERT_TRUE(lost) << "the command made fewer calls than its clean run";
    bring_server_back(loss, backend);

    const std::vector<std::string> now = c.stored();
    EXPECT_TRUE(now == before || now == after) << "half written: " << testing::PrintToString(now);
    const bool told = expect_only_told(c, true);
    if (now != before && now == after && !c.success_texts.empty()) {
      EXPECT_TRUE(said_success(c)) << "the work was stored, and the user was not told so";
    }
    if (lost_after_commit) {
      EXPECT_EQ(now, after) << "the work was not stored once";
      expect_told_as_stored(c, loss != ServerLoss::kSessionEnded);
    } else {
      EXPECT_FALSE(said(host::kConnectionLostAfterSave)) << "told that the work was stored before its commit";
    }
    const bool worked = c.done();
    if (loss == ServerLoss::kSessionEnded && call == 0) {
      // Between commands the connection is made again before anything runs.
      EXPECT_TRUE(worked);
      EXPECT_FALSE(told);
    }
    if (loss != ServerLoss::kSessionEnded && call == 0) {
      EXPECT_FALSE(worked) << "the server was away";
    }
    if (worked) return;
    EXPECT_TRUE(told) << "a failed command says nothing about the connection";
    // Only a read after the commit (the last call) can fail with the work
    // stored.
    if (call != calls_) {
      EXPECT_EQ(now, before);
    }

    // The server is back: the same command works.
    this->ui().clear_calls();
    c.run();
    EXPECT_TRUE(c.done()) << "the command after the server's return does not work";
    EXPECT_EQ(c.stored(), after);
    expect_only_told(c, false);
  }

  static bool is_one_of(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Whether the user was told of a lost connection (where `may_tell`);
  // fails the test on any other message but a question or a success of the
  // command.
  bool expect_only_told(const ServerLossCommand& c, bool may_tell) {
    bool told = false;
    for (const rt::UiCall& call : this->ui().calls("MessageBox")) {
      const std::string& text = call.args[1];
      const bool question = call.args[3] != std::to_string(rt::buttons::OK);
      const bool about_connection = may_tell && (text == host::kConnectionLost || text == host::kConnectionLostAfterSave ||
                                                 is_one_of(c.connection_texts, text));
      if (about_connection) told = true;
      EXPECT_TRUE(question || about_connection || is_one_of(c.success_texts, text)) << "told: " << text;
    }
    return told;
  }

  // The connection lost after the command's commit: the user hears that the
  // work is stored (its success text first, or kConnectionLostAfterSave),
  // never only that the connection was lost; where the list could not be
  // read again (`must_tell`: the server is away), the loss is told.
  void expect_told_as_stored(const ServerLossCommand& c, bool must_tell) {
    bool success = false;
    bool told = false;
    for (const rt::UiCall& call : this->ui().calls("MessageBox")) {
      const std::string& text = call.args[1];
      if (is_one_of(c.success_texts, text)) success = true;
      if (text == host::kConnectionLost) {
        told = true;
        EXPECT_TRUE(success) << "the work was stored, and the user was told only that the connection was lost";
      }
      if (text == host::kConnectionLostAfterSave) told = true;
    }
    if (must_tell) {
      EXPECT_TRUE(told) << "the list was not read again, and the user was not told so";
    }
  }

  bool said(const std::string& text) {
    for (const rt::UiCall& call : this->ui().calls("MessageBox"))
      if (call.args[1] == text) return true;
    return false;
  }

  bool said_success(const ServerLossCommand& c) {
    for (const rt::UiCall& call : this->ui().calls("MessageBox"))
      if (is_one_of(c.success_texts, call.args[1])) return true;
    return false;
  }

  // The calls of the command's clean run.
  long calls_ = 0;

  int backend_pid() {
    auto* pg = dynamic_cast<rt::PostgresDriver*>(host::sqlca.driver());
    return pg != nullptr && host::sqlca.IsConnected() ? pg->backend_pid() : 0;
  }

  void lose_server(ServerLoss loss, int backend) {
    switch (loss) {
      case ServerLoss::kSessionEnded: {
        if (backend == 0) return;
        rt::Value ended;
        rt::Transaction& admin = this->database().admin();
        EXPECT_EQ(admin.SelectInto("select pg_terminate_backend(?, 5000)", {rt::Value(backend)}, {&ended}), 0)
            << admin.SQLErrText;
        return;
      }
      case ServerLoss::kServerStopped:
        ASSERT_TRUE(this->server().stop());
        return;
      case ServerLoss::kServerPaused:
        this->server().pause();
        return;
    }
  }

  // Starts or resumes the server, and waits until the session it left
  // behind has gone, with whatever it had sent that came after the wait.
  void bring_server_back(ServerLoss loss, int backend) {
    if (loss == ServerLoss::kServerStopped) {
      ASSERT_TRUE(this->server().start());
    }
    if (loss == ServerLoss::kServerPaused) this->server().resume();
    if (backend == 0) return;
    rt::Transaction& admin = this->database().admin();
    for (int tries = 0; tries < 200; ++tries) {
      rt::Value alive;
      if (admin.SelectInto("select count(1) from pg_stat_activity where pid = ?", {rt::Value(backend)}, {&alive}) == 0 &&
          alive.to_long() == 0)
        return;
      admin.AllowReconnect();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the old session is still there";
  }
};

}  // namespace fa_test
