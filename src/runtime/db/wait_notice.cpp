// Telling a long wait on the database (see wait_notice.h).
#include "runtime/db/wait_notice.h"

#include <algorithm>
#include <utility>

namespace rt {

namespace {

WaitHook& wait_hook() {
  static WaitHook hook;
  return hook;
}

// The waits told and not yet ended.
int g_told_waits = 0;

}  // namespace

void set_wait_hook(WaitHook hook) { wait_hook() = std::move(hook); }

WaitNotice::Clock::time_point WaitNotice::wake_by(Clock::time_point deadline) const {
  if (told_ || !wait_hook()) return deadline;
  return std::min(deadline, due_);
}

void WaitNotice::still_waiting() {
  if (told_ || !wait_hook() || Clock::now() < due_) return;
  told_ = true;
  if (g_told_waits++ == 0) wait_hook()(true);
}

void WaitNotice::end() {
  if (!told_) return;
  told_ = false;
  if (--g_told_waits == 0 && wait_hook()) wait_hook()(false);
}

}  // namespace rt
