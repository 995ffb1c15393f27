// The runtime context: the one event queue, the open windows, the `Message`
// object, the current Ui, the table of external functions and the report of
// script errors.
//
// One Application is current at a time. Constructing one makes it current
// until it is destroyed (tests make one per test); without any, a default
// one with a ScriptedUi serves, so objects work in any test.
//
// Everything runs on one thread. A dispatch (an event, an open, a drain) is
// counted; objects closed meanwhile wait in the graveyard and are destroyed
// when the outermost dispatch returns, so no script ever runs on a deleted
// object. The turn then goes back to the user (user_turn), as it does when
// the front end has delivered a user's action inside a modal window's loop,
// and when a modal window or a box (UserTurn) is about to wait for input.
// The queue keeps weak references: an event posted to an object that is
// closed or destroyed by the time it is drained is dropped.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/object.h"

namespace rt {

class Ui;
class ScriptedUi;
class Window;
class ExternalFunctions;

// The runtime's global `Message` object: how an opener hands a parameter to
// a window and a response window its answer back.
class Message {
 public:
  std::string StringParm;
  double DoubleParm = 0;
  // A structure (any C++ value) or an Object* passed by OpenWithParm.
  std::any PowerObjectParm;

  // The structure of type T, or null when the parameter holds something else.
  template <class T>
  T* power_object_as() {
    return std::any_cast<T>(&PowerObjectParm);
  }
  // The object passed, or null.
  Object* power_object() const;
  void reset();
};

// What the runtime is about to wait for the user in.
enum class UserTurn {
  CommandEnded,  // a command has ended
  ModalWindow,   // a modal window opened by a command that goes on after it
  // A message box, question, file dialog, popup menu or print preview,
  // shown in the middle of a command: its answer goes back to the command.
  Answer,
};

struct ScriptErrorInfo {
  std::string message;
  std::string object_class;
  std::string object_name;
  std::string event;
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& current();

  // The Ui ------------------------------------------------------------------
  Ui& ui();
  // Non-owning; null goes back to the application's own ScriptedUi.
  void set_ui(Ui* ui) { ui_ = ui; }
  // The application's own ScriptedUi (the Ui unless set_ui chose another).
  ScriptedUi& scripted_ui() { return *own_ui_; }

  Message& message() { return message_; }

  // The event queue ----------------------------------------------------------
  void post(Object& target, std::string_view event, EventArgs args);
  // Runs queued events, oldest first, until the queue is empty (events posted
  // meanwhile included). Answers how many ran.
  int drain();
  std::size_t pending() const { return queue_.size(); }
  // Called when an event is posted to an empty queue: the front end schedules
  // a drain on its own loop.
  void set_wakeup(std::function<void()> wakeup) { wakeup_ = std::move(wakeup); }
  // A user's action as the front end delivers it (a click, a key, an edit):
  // the action now, then the events it posted, then the user's turn, also
  // inside a modal window's loop.
  void deliver(const std::function<void()>& action);
  // The same for one event of one object.
  long user_event(Object& target, std::string_view event, const EventArgs& args = {});

  // The user's turn ----------------------------------------------------------
  // The runtime is about to wait for the person at the screen (UserTurn says
  // how). One hook for the whole program: the host tells what the command
  // left untold and lets the database connect again, or, while a box waits
  // in the middle of a command, only ends a transaction that only read. A
  // turn taken while the hook runs (its message box) does not call it again.
  static void set_user_turn_hook(std::function<void(UserTurn turn)> hook);
  void user_turn(UserTurn turn);
  // Whether a dispatch is under way (a modal window's loop runs inside one).
  bool in_dispatch() const { return depth_ > 0; }

  // Script errors ------------------------------------------------------------
  void report_script_error(const ScriptErrorInfo& info);
  void set_error_hook(std::function<void(const ScriptErrorInfo&)> hook) { error_hook_ = std::move(hook); }
  const std::optional<ScriptErrorInfo>& last_script_error() const { return last_error_; }

  // Windows -----------------------------------------------------------------
  std::vector<Window*> open_windows() const;
  // The first open window of that class (or of a class inheriting it).
  Window* find_window(std::string_view class_name) const;
  template <class W>
  W* find_window() const {
    for (Window* w : open_windows())
      if (auto* t = dynamic_cast<W*>(w)) return t;
    return nullptr;
  }
  // Closes every open window without asking (program end, test teardown).
  void close_all();

  // Used by windows and containers; not for scripts.
  void adopt_window(std::unique_ptr<Window> w);
  std::unique_ptr<Object> take_window(Window& w);
  void bury(std::unique_ptr<Object> obj);

  // External functions -----------------------------------------------------
  ExternalFunctions& externals() { return *externals_; }

  // Counts a dispatch; the graveyard is emptied when the outermost one ends.
  class DispatchScope {
   public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

   private:
    Application& app_;
  };

 private:
  struct Posted {
    std::uint64_t target;
    std::string event;
    EventArgs args;
  };
  void flush_graveyard();

  Application* previous_ = nullptr;
  std::unique_ptr<ScriptedUi> own_ui_;
  Ui* ui_ = nullptr;
  Message message_;
  std::deque<Posted> queue_;
  std::function<void()> wakeup_;
  std::function<void(const ScriptErrorInfo&)> error_hook_;
  std::optional<ScriptErrorInfo> last_error_;
  std::vector<std::unique_ptr<Object>> windows_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::unique_ptr<ExternalFunctions> externals_;
  int depth_ = 0;
};

// The current application's Message object.
inline Message& message() { return Application::current().message(); }

}  // namespace rt
