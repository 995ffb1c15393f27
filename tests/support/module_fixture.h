// The fixture of every test that drives the module's screens: a fresh
// database on each engine reached through the host's one transaction
// `host::sqlca`, the program's tables, the data-view definitions, a data
// folder of the test's own as `gs_path`, and an application whose Ui is the
// scripted one (messages recorded, questions and dialogs answered from
// queues, modal windows run by drivers keyed by window class).
//
// Use: derive from fa_test::ModuleTest, write TEST_P cases, instantiate with
// FA_INSTANTIATE_ON_ENGINES(Fixture). TearDown closes every window and fails
// the test when a script error ended an event on the way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/frame/schema.h"
#include "runtime/core/application.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/db/postgres_driver.h"
#include "support/databases.h"
#include "support/temp_folder.h"

namespace fa_test {

class ModuleTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host::reset_globals();
    data_folder_ = make_temp_folder("fa_module_");
    ASSERT_FALSE(data_folder_.empty());
    host::gs_path = data_folder_.string() + "/";
    database().configure(host::sqlca);
    ASSERT_EQ(host::sqlca.Connect(), 0) << host::sqlca.SQLErrText;
    ASSERT_EQ(host::create_schema(host::sqlca), 0) << host::sqlca.SQLErrText;
    ASSERT_EQ(host::sqlca.Commit(), 0);
    dataviews::register_all();
    host::install_lost_connection_rules();
    app_ = std::make_unique<rt::Application>();
  }

  void TearDown() override {
    if (app_) {
      app_->close_all();
      EXPECT_FALSE(app_->last_script_error().has_value())
          << "script error: " << app_->last_script_error()->message << " in "
          << app_->last_script_error()->object_class << "." << app_->last_script_error()->event;
    }
    app_.reset();
    host::sqlca.Disconnect();
    host::sqlca.Bounds = rt::WaitBounds{};
    host::reset_globals();
    if (!data_folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(data_folder_, ec);
    }
    DatabaseTest::TearDown();
  }

  rt::Application& app() { return *app_; }
  rt::ScriptedUi& ui() { return app_->scripted_ui(); }
  // The data folder (gs_path without its closing "/").
  const std::filesystem::path& data_folder() const { return data_folder_; }

  // Connects host::sqlca again with `bounds` (they are taken at the connect);
  // TearDown puts the default bounds back. The connect's code, 0 when done.
  int reconnect_within(rt::WaitBounds bounds) {
    host::sqlca.Bounds = bounds;
    host::sqlca.Disconnect();
    return host::sqlca.Connect();
  }

  // Runs a statement on host::sqlca and commits it: seeding.
  void exec(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    ASSERT_EQ(host::sqlca.Execute(sql, params), 0) << sql << ": " << host::sqlca.SQLErrText;
    ASSERT_EQ(host::sqlca.Commit(), 0);
  }

  // The rows of a SELECT as texts, one line per row, cells joined by "|"
  // (null shown as "∅"), read on host::sqlca.
  // Decimal columns read as the engine prints them: compare them in SQL or
  // through rt::Decimal where the engines differ in trailing zeros.
  std::vector<std::string> rows(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    std::vector<std::string> out;
    auto cursor = host::sqlca.Query(sql, params);
    EXPECT_TRUE(cursor) << sql << ": " << host::sqlca.SQLErrText;
    if (!cursor) return out;
    while (cursor->next()) {
      std::string line;
      for (int c = 0; c < cursor->column_count(); ++c)
        line += (c ? "|" : "") + (cursor->is_null(c) ? std::string("∅") : cursor->get_text(c));
      out.push_back(std::move(line));
    }
    EXPECT_GE(host::sqlca.SQLCode, 0) << sql << ": " << host::sqlca.SQLErrText;
    return out;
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

  // Runs `act` while another user's open transaction holds its locks
  // (PostgreSQL), and commits that transaction as soon as host::sqlca waits
  // for one of them, or after 30 seconds when it never does. Whether
  // host::sqlca was seen waiting.
  bool while_other_user_holds(rt::Transaction& other, const std::function<void()>& act) {
    return once_program_waits([&] { other.Commit(); }, act);
  }

  // Runs `act`, and on a thread of its own `then` (another user's next
  // step) as soon as host::sqlca waits for a lock another session holds
  // (PostgreSQL), or after 30 seconds when it never does. Whether
  // host::sqlca was seen waiting.
  bool once_program_waits(const std::function<void()>& then, const std::function<void()>& act) {
    const int waiting_pid = dynamic_cast<rt::PostgresDriver*>(host::sqlca.driver())->backend_pid();
    bool seen_waiting = false;
    std::thread other_user([&] {
      auto watcher = database().connect();
      for (int i = 0; watcher && i < 6000 && !seen_waiting; ++i) {
        seen_waiting = count(*watcher, "select count(1) from pg_locks where pid = ? and not granted", {waiting_pid}) > 0;
        watcher->Rollback();
        if (!seen_waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      then();
    });
    act();
    other_user.join();
    return seen_waiting;
  }

 private:
  std::filesystem::path data_folder_;
  std::unique_ptr<rt::Application> app_;
};

}  // namespace fa_test
