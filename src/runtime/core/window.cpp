// Windows: the open and close sequences and the modal answer.
#include "runtime/core/window.h"

#include "runtime/core/ui.h"

namespace rt {

namespace {

// The opener reads what the response window answered; a window closed any
// other way answers "" (never the parameter it was opened with).
void hand_back_answer(Window& w, Message& m) {
  // value_or turns a missing text into "", and DoubleParm is zeroed so a number from the open
  // parameter never reaches the opener.
  m.StringParm = w.return_text().value_or(std::string());
  m.PowerObjectParm = w.return_object();
  m.DoubleParm = 0;
}

void finish_close(Window& w) {
  // Makes a second call for an already closed window do nothing.
  if (w.is_closed()) return;
  Application& app = Application::current();
  // Not open, then marked closed, then the Ui told, and only then taken off the application's list
  // and handed to bury.
  w.set_open(false);
  w.close_now();
  app.ui().window_closed(w);
  app.bury(app.take_window(w));
}

// Searches depth first and clicks the first button that passes `pred` and is reachable. -2 means
// nothing was found, so a miss in one branch goes on to the next.
template <class Pred>
long press_button(Object& root, Pred pred) {
  for (const auto& c : root.children()) {
    if (auto* b = dynamic_cast<CommandButton*>(c.get()); b != nullptr && pred(*b) && b->is_reachable())
      return b->click();
    // A child's whole subtree is searched before that child's next sibling.
    if (long r = press_button(*c, pred); r != -2) return r;
  }
  return -2;  // none found in this branch
}

}  // namespace

Window::Window() { set_class_name("window"); }

std::vector<Control*> Window::controls() const { return controls_of(*this); }

void Window::opened(Control& c) {
  run_constructors(c);
  notify_changed("Controls");
}

int Window::close_user_object(Control& control) {
  if (control.GetParent() != this) return -1;
  release_child(control);
  notify_changed("Controls");
  return 1;
}

long Window::PointerX() const { return Application::current().ui().pointer_position(*this).x; }
long Window::PointerY() const { return Application::current().ui().pointer_position(*this).y; }

Control* Window::focused() const { return focus_.get(); }

void Window::set_focused(Control* c) {
  focus_ = ObjectRef<Control>(c);
  notify_changed("Focus");
}

long Window::press_escape() {
  long r = press_button(*this, [](CommandButton& b) { return b.Cancel.get(); });
  // The "none found" -2 becomes the documented -1.
  return r == -2 ? -1 : r;
}

long Window::press_enter() {
  long r = press_button(*this, [](CommandButton& b) { return b.Default.get(); });
  return r == -2 ? -1 : r;
}

// Parm -------------------------------------------------------------------------

void Parm::apply(Message& m) const {
  switch (kind_) {
    case Kind::None:
      break;
    case Kind::Text:
      m.StringParm = text_;
      break;
    case Kind::Number:
      m.DoubleParm = number_;
      break;
    case Kind::Object:
    case Kind::Structure:
      m.PowerObjectParm = any_;
      break;
  }
}

// Open and close -------------------------------------------------------------------

Window* open_window(std::unique_ptr<Window> window, const Parm& parm, bool raise_open) {
  Application& app = Application::current();
  Application::DispatchScope scope;  // the window outlives this call even if it closes
  Window* w = window.get();
  const bool response = w->is_response();
  Message& m = app.message();
  // Only a response window clears the Message, so the answer it hands back cannot mix with values
  // left from earlier calls.
  if (response) m.reset();
  parm.apply(m);
  app.adopt_window(std::move(window));
  run_constructors(*w);
  w->set_open(true);
  app.ui().window_opened(*w);
  if (raise_open) w->TriggerEvent("open");
  if (response) {
    // `open` may have closed the window already, in which case no modal loop runs.
    if (w->is_open()) {
      app.user_turn(UserTurn::ModalWindow);
      app.ui().run_modal(*w);
    }
    if (w->is_open()) force_close(*w);  // a Ui never leaves a modal window open
    // Writes into the same Message the parameter went into, after the window has closed.
    hand_back_answer(*w, m);
    return nullptr;
  }
  return w->is_open() ? w : nullptr;
}

int Close(Window& window) {
  // closing() is set only while closequery runs, so a Close started from closequery answers -1
  // instead of recursing.
  if (!window.is_open() || window.closing()) return -1;
  Application::DispatchScope scope;
  window.set_closing(true);
  const bool refused = window.TriggerEvent("closequery") == 1;
  window.set_closing(false);
  if (refused) {
    // A refused close drops any answer CloseWithReturn stored, so a later plain Close does not
    // hand it back.
    window.set_return(std::nullopt, {});
    return -1;
  }
  if (!window.is_open()) return 1;  // closequery closed it itself
  // No longer open while `close` runs, so a Close from it does nothing.
  window.set_open(false);
  window.TriggerEvent("close");
  finish_close(window);
  return 1;
}

int CloseWithReturn(Window& window, const std::string& answer) {
  if (!window.is_open()) return -1;
  // Stored before Close so it survives into hand_back_answer. If closequery refuses, Close clears
  // it again.
  window.set_return(answer, {});
  return Close(window);
}

int CloseWithReturn(Window& window, const char* answer) { return CloseWithReturn(window, std::string(answer)); }

int CloseWithReturn(Window& window, std::any answer) {
  if (!window.is_open()) return -1;
  window.set_return(std::nullopt, std::move(answer));
  return Close(window);
}

void force_close(Window& window) {
  // Skips closequery, so nothing can refuse, and runs `close` with the window already marked not
  // open.
  if (!window.is_open()) return;
  Application::DispatchScope scope;
  window.set_open(false);
  window.TriggerEvent("close");
  finish_close(window);
}

}  // namespace rt
