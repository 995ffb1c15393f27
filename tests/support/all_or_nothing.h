// The all-or-nothing check of a command that writes more than one statement.
//
// The one transaction is shared by every command, so a failure path that
// forgets its rollback leaves half a change behind for whatever commits next.
// The check therefore runs the command once without faults, then once with
// each of its statements failing in turn, then once with its commit failing;
// after every run the next, unrelated command commits, and only then is the
// stored data read. The clean run must leave exactly what the caller says it
// must (a change that forgets a table is no change "after"); every other run
// must leave the data wholly as before or wholly as after the clean run (as
// before when the commit failed), never half of either.
//
// What the user was told is the caller's to check: `after_run` is called
// after each faulty run, before the next command's commit, with what failed.
// The faults apply from the start of `command`; a command that first brings a
// window to where the user starts it holds them back that long with
// FaultsHeldBack.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/frame/globals.h"

namespace fa_test {

struct AllOrNothing {
  // Brings the database to the starting state and commits it.
  std::function<void()> reset;
  // The stored data the command changes, as comparable lines.
  std::function<std::vector<std::string>()> stored;
  // What `stored` must give after the clean run; called after `reset`.
  std::function<std::vector<std::string>()> must_leave;
  // The command as the user runs it (opening windows, answering questions).
  std::function<void()> command;
  // Called after a faulty run; `what` is "statement N" or "commit".
  std::function<void(const std::string& what)> after_run;
  // An upper bound on the statements the command runs.
  long max_statements = 60;
};

// Holds back the statement and commit faults set on host::sqlca while a
// test opens a window and prepares it, and lets them loose, as they were, for
// the command itself (on release(), or when it goes).
class FaultsHeldBack {
 public:
  FaultsHeldBack()
      : statement_(host::sqlca.faults().fail_statement), commit_(host::sqlca.faults().fail_commit) {
    host::sqlca.faults().fail_statement = 0;
    host::sqlca.faults().fail_commit = false;
  }
  ~FaultsHeldBack() { release(); }
  FaultsHeldBack(const FaultsHeldBack&) = delete;
  FaultsHeldBack& operator=(const FaultsHeldBack&) = delete;

  void release() {
    if (released_) return;
    released_ = true;
    host::sqlca.faults().fail_statement = statement_;
    host::sqlca.faults().fail_commit = commit_;
  }

 private:
  long statement_;
  bool commit_;
  bool released_ = false;
};

inline void expect_all_or_nothing(const AllOrNothing& check) {
  auto next_command_commits = [] { host::sqlca.Commit(); };

  ASSERT_TRUE(check.must_leave) << "say what the clean run must leave";
  check.reset();
  const std::vector<std::string> before = check.stored();
  const std::vector<std::string> expected = check.must_leave();
  check.command();
  next_command_commits();
  const std::vector<std::string> after = check.stored();
  ASSERT_NE(after, before) << "the command changed nothing without faults";
  ASSERT_EQ(after, expected) << "what the clean run left";

  bool ran_out = false;
  for (long n = 1; n <= check.max_statements && !ran_out; ++n) {
    const std::string what = "statement " + std::to_string(n);
    SCOPED_TRACE(what + " fails");
    check.reset();
    host::sqlca.faults().fail_statement = n;
    check.command();
    ran_out = host::sqlca.faults().fail_statement > 0;  // the command ran fewer statements
    host::sqlca.faults().fail_statement = 0;
    if (!ran_out && check.after_run) check.after_run(what);
    next_command_commits();
    const std::vector<std::string> now = check.stored();
    if (ran_out) {
      EXPECT_EQ(now, after);
    } else {
      EXPECT_TRUE(now == before || now == after) << "half a change: " << testing::PrintToString(now);
    }
  }
  EXPECT_TRUE(ran_out) << "the command ran more than " << check.max_statements << " statements";

  SCOPED_TRACE("the commit fails");
  check.reset();
  host::sqlca.faults().fail_commit = true;
  check.command();
  const bool committed = !host::sqlca.faults().fail_commit;
  host::sqlca.faults().fail_commit = false;
  EXPECT_TRUE(committed) << "the command never committed";
  if (check.after_run) check.after_run("commit");
  next_command_commits();
  EXPECT_EQ(check.stored(), before);
}

}  // namespace fa_test
