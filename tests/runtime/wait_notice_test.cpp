// A wait on the database is told to the front end once it has lasted a
// moment, and its end; waits inside a told wait add nothing, a wait that
// ends before the moment is not told at all, nor one on another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "runtime/db/wait_notice.h"

namespace {

using rt::WaitNotice;

class WaitNoticeTest : public testing::Test {
 protected:
  void SetUp() override {
    rt::set_wait_hook([this](bool waiting) { told_.push_back(waiting); });
  }
  void TearDown() override { rt::set_wait_hook(nullptr); }
  // The wait goes on until the front end must hear of it.
  static void wait_until_due(WaitNotice& wait) {
    std::this_thread::sleep_until(wait.wake_by(WaitNotice::Clock::time_point::max()));
    wait.still_waiting();
  }
  std::vector<bool> told_;
};

TEST_F(WaitNoticeTest, AWaitIsToldOnceItLastsAndWhenItEnds) {
  {
    WaitNotice wait;
    wait.still_waiting();
    EXPECT_TRUE(told_.empty());
    wait_until_due(wait);
    EXPECT_EQ(told_, std::vector<bool>{true});
    wait.still_waiting();
    EXPECT_EQ(told_, std::vector<bool>{true});
  }
  EXPECT_EQ(told_, (std::vector<bool>{true, false}));
}

TEST_F(WaitNoticeTest, AShortWaitIsNotTold) {
  {
    WaitNotice wait;
    wait.still_waiting();
  }
  EXPECT_TRUE(told_.empty());
}

TEST_F(WaitNoticeTest, WaitsInsideAToldWaitAddNothing) {
  WaitNotice outer;
  wait_until_due(outer);
  {
    WaitNotice inner;
    wait_until_due(inner);
  }
  EXPECT_EQ(told_, std::vector<bool>{true});
  outer.end();
  EXPECT_EQ(told_, (std::vector<bool>{true, false}));
}

TEST_F(WaitNoticeTest, AWaitOnAnotherThreadIsNotTheScreens) {
  std::thread other([] {
    WaitNotice wait;
    const auto deadline = WaitNotice::Clock::now() + rt::kWaitNoticeDelay * 2;
    EXPECT_EQ(wait.wake_by(deadline), deadline);
    std::this_thread::sleep_until(deadline);
    wait.still_waiting();
  });
  other.join();
  EXPECT_TRUE(told_.empty());
}

TEST_F(WaitNoticeTest, WithoutAHookAWaitWakesOnlyForItsDeadline) {
  rt::set_wait_hook(nullptr);
  WaitNotice wait;
  const auto deadline = WaitNotice::Clock::now() + std::chrono::hours(1);
  EXPECT_EQ(wait.wake_by(deadline), deadline);
}

}  // namespace
