// The runtime context: queue, windows, graveyard, errors.
//
// The default application (used when no test or program made one) is never
// destroyed, so objects that live until the process ends need no order of
// static destruction.
#include "runtime/core/application.h"

#include <algorithm>
#include <exception>

#include "runtime/core/external_functions.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/core/window.h"

namespace rt {

namespace {
// The current application. Each constructor makes itself current, and its destructor hands back to
// the one it replaced.
Application* g_current = nullptr;
}  // namespace

// Message --------------------------------------------------------------------

Object* Message::power_object() const {
  if (auto* p = std::any_cast<Object*>(&PowerObjectParm)) return *p;
  return nullptr;
}

void Message::reset() {
  StringParm.clear();
  DoubleParm = 0;
  PowerObjectParm.reset();
}

// Application ----------------------------------------------------------------

Application::Application()
    : own_ui_(std::make_unique<ScriptedUi>()), externals_(std::make_unique<ExternalFunctions>()) {
  // Applications nest like a stack. previous_ is restored only if this one is still current when
  // destroyed.
  previous_ = g_current;
  g_current = this;
}

Application::~Application() {
  // With ui_ cleared, the window_closed calls in close_all go to the application's own Ui.
  ui_ = nullptr;  // a Ui set from outside may already be gone
  // Queued events are dropped before the windows close, so none runs against a closing window.
  queue_.clear();
  close_all();
  flush_graveyard();
  if (g_current == this) g_current = previous_;
}

// The fallback is made once, on first need. It then clears g_current again, so any Application
// built later becomes current with no previous_ to return to.
Application& Application::current() {
  if (g_current != nullptr) return *g_current;
  static Application* fallback = [] {
    auto* app = new Application();
    g_current = nullptr;  // serves only while no other application is current
    return app;
  }();
  return *fallback;
}

Ui& Application::ui() { return ui_ != nullptr ? *ui_ : *own_ui_; }

// Events -----------------------------------------------------------------------

void Application::post(Object& target, std::string_view event, EventArgs args) {
  queue_.push_back(Posted{target.id(), std::string(event), std::move(args)});
  // The wakeup fires only when the queue goes from empty to one event. Later posts are run by the
  // same drain.
  if (queue_.size() == 1 && wakeup_) wakeup_();
}

// Targets are looked up by id, so a destroyed or closed target's event is skipped. Events posted
// while draining run in the same loop. Objects buried meanwhile wait for the scope to end. Returns
// how many events ran.
int Application::drain() {
  DispatchScope scope;
  int ran = 0;
  while (!queue_.empty()) {
    Posted p = std::move(queue_.front());
    queue_.pop_front();
    Object* target = Object::lookup(p.target);
    if (target == nullptr || target->is_closed()) continue;
    target->TriggerEvent(p.event, p.args);
    ++ran;
  }
  return ran;
}

void Application::deliver(const std::function<void()>& action) {
  {
    DispatchScope scope;
    action();
    drain();
  }
  // When an outer scope is still open, this scope's end did not announce CommandEnded, so it is
  // announced here.
  if (in_dispatch()) user_turn(UserTurn::CommandEnded);  // inside a modal window's loop; else the scope took it
}

long Application::user_event(Object& target, std::string_view event, const EventArgs& args) {
  long result = 0;
  deliver([&] { result = target.TriggerEvent(event, args); });
  return result;
}

namespace {
std::function<void(UserTurn)>& user_turn_hook() {
  static std::function<void(UserTurn)> hook;
  return hook;
}
}  // namespace

void Application::set_user_turn_hook(std::function<void(UserTurn turn)> hook) {
  user_turn_hook() = std::move(hook);
}

void Application::user_turn(UserTurn turn) {
  // While the hook runs, further calls are ignored, even ones it makes itself. The Taking object
  // clears the flag even if the hook throws.
  static bool taking = false;
  if (taking || !user_turn_hook()) return;
  struct Taking {
    Taking() { taking = true; }
    ~Taking() { taking = false; }
  } now;
  user_turn_hook()(turn);
}

void Application::report_script_error(const ScriptErrorInfo& info) {
  last_error_ = info;
  if (error_hook_) error_hook_(info);
}

// Windows ------------------------------------------------------------------------

std::vector<Window*> Application::open_windows() const {
  // Casts each object in windows_ to Window and keeps the open ones.
  std::vector<Window*> open;
  for (const auto& o : windows_) {
    auto* w = static_cast<Window*>(o.get());
    if (w->is_open()) open.push_back(w);
  }
  return open;
}

Window* Application::find_window(std::string_view class_name) const {
  for (Window* w : open_windows())
    if (w->inherits_from(class_name)) return w;
  return nullptr;
}

// Windows close from the last adopted to the first. An open one is marked closed before close_now,
// and the Ui is told afterwards. Each goes to the graveyard, which this scope flushes when it is
// the outermost.
void Application::close_all() {
  DispatchScope scope;
  while (!windows_.empty()) {
    std::unique_ptr<Object> o = std::move(windows_.back());
    windows_.pop_back();
    auto* w = static_cast<Window*>(o.get());
    if (w->is_open()) {
      w->set_open(false);
      w->close_now();
      ui().window_closed(*w);
    }
    graveyard_.push_back(std::move(o));
  }
}

void Application::adopt_window(std::unique_ptr<Window> w) { windows_.push_back(std::move(w)); }

// Gives ownership back to the caller, or nullptr when this application does not hold w.
std::unique_ptr<Object> Application::take_window(Window& w) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& o) { return o.get() == &w; });
  if (it == windows_.end()) return nullptr;
  std::unique_ptr<Object> owned = std::move(*it);
  windows_.erase(it);
  return owned;
}

// Destroyed at once when no dispatch is running, otherwise when the outermost DispatchScope ends.
void Application::bury(std::unique_ptr<Object> obj) {
  if (!obj) return;
  graveyard_.push_back(std::move(obj));
  if (depth_ == 0) flush_graveyard();
}

void Application::flush_graveyard() {
  while (!graveyard_.empty()) {
    // The graveyard is moved out first, so objects buried while the dead ones are destroyed land
    // in a fresh graveyard_. The loop repeats until nothing new arrives.
    std::vector<std::unique_ptr<Object>> dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
}

// Binds to whichever application is current when the scope opens.
Application::DispatchScope::DispatchScope() : app_(Application::current()) { ++app_.depth_; }

Application::DispatchScope::~DispatchScope() {
  // Only the outermost scope flushes the graveyard and ends the user's command.
  if (--app_.depth_ > 0) return;
  app_.flush_graveyard();
  // Nothing may leave a destructor: a failure of the hook is reported.
  try {
    app_.user_turn(UserTurn::CommandEnded);
  } catch (const std::exception& e) {
    app_.report_script_error({e.what(), "", "", "user's turn"});
  }
}

}  // namespace rt
