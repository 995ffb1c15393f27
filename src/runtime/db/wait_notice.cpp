// Telling a long wait on the database (see wait_notice.h).
#include "runtime/db/wait_notice.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace rt {

namespace {

WaitHook& wait_hook() {
  static WaitHook hook;
  return hook;
}

// The thread that installed the hook: the front end's. A wait on another
// thread (a test's second user) is nothing the screen shows.
std::thread::id& hook_thread() {
  static std::thread::id id;
  return id;
}

bool listened() { return wait_hook() && std::this_thread::get_id() == hook_thread(); }

// The waits told and not yet ended.
int g_told_waits = 0;

}  // namespace

void set_wait_hook(WaitHook hook) {
  wait_hook() = std::move(hook);
  hook_thread() = std::this_thread::get_id();
}

WaitNotice::Clock::time_point WaitNotice::wake_by(Clock::time_point deadline) const {
  if (told_ || !listened()) return deadline;
  return std::min(deadline, due_);
}

void WaitNotice::still_waiting() {
  if (told_ || !listened() || Clock::now() < due_) return;
  told_ = true;
  if (g_told_waits++ == 0) wait_hook()(true);
}

void WaitNotice::end() {
  if (!told_) return;
  told_ = false;
  if (--g_told_waits == 0 && wait_hook()) wait_hook()(false);
}

}  // namespace rt
