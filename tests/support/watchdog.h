// The bound of a test that could hang (one that stops or pauses a server):
// when the test is still running after its bound, the watchdog says so,
// runs its last words (resuming and stopping what the test started) and
// ends the process with a failure, well before the run's own time-out
// would kill it without a word.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fa_test {

class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds bound, std::function<void()> last_words = {})
      : thread_([this, what = std::move(what), bound, last_words = std::move(last_words)] {
          std::unique_lock lock(mutex_);
          if (done_changed_.wait_for(lock, bound, [this] { return done_; })) return;
          std::fprintf(stderr, "watchdog: %s is still running after %lld s; ending the test process\n",
                       what.c_str(), static_cast<long long>(bound.count()));
          if (last_words) last_words();
          std::_Exit(EXIT_FAILURE);
        }) {}

  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the rest is in place
};

}  // namespace fa_test
