// Telling the person at the screen that the program waits on the database.
//
// A call that waits on the database server (postgres_wait.*) or on another
// user's lock of the SQLite file holds the program's one thread: the windows
// neither redraw nor answer until it returns, up to its bound. A wait that
// lasts longer than a moment (kWaitNoticeDelay) is told to the front end
// through the hook it installs (the busy cursor), and told again when it
// ends. Nothing here waits or runs an event loop: a waiting loop keeps a
// WaitNotice, wakes by wake_by() and calls still_waiting().
//
// Waits may nest (a flush inside a wait for an answer): the hook hears
// `true` when the first told wait begins and `false` when the last ends.
#pragma once

#include <chrono>
#include <functional>

namespace rt {

inline constexpr std::chrono::milliseconds kWaitNoticeDelay{300};

// One hook for the program, told of the waits of the thread that installs
// it (the front end's); empty for none.
using WaitHook = std::function<void(bool waiting)>;
void set_wait_hook(WaitHook hook);

class WaitNotice {
 public:
  using Clock = std::chrono::steady_clock;

  WaitNotice() : due_(Clock::now() + kWaitNoticeDelay) {}
  ~WaitNotice() { end(); }
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

  // When a waiting loop must wake at the latest to tell the wait: its own
  // deadline once told, or when no hook listens.
  Clock::time_point wake_by(Clock::time_point deadline) const;
  // The wait goes on: it is told once it has lasted the delay.
  void still_waiting();
  // The wait is over (the destructor ends it too).
  void end();

 private:
  Clock::time_point due_;
  bool told_ = false;
};

}  // namespace rt
