// Windows: opening with a parameter, the modal response window, closing with
// an answer.
//
// A window class declares its controls in its C++ constructor with
// add_control<T>(name), in the order the runtime creates them (an ancestor
// window's constructor runs first, so its controls come first), and adds its
// event scripts with on(). Open then runs the controls' `constructor` events
// and the window's `open`.
//
// Open order: the Message object receives the parameter, the window and its
// controls are built, every control's `constructor` runs, the window counts as
// open, `open` runs; a response window then stays in the Ui's modal loop until
// it closes, and its answer is in Message.StringParm when Open returns.
//
// Close order: `closequery` (1 refuses), `close`, then the window is taken off
// the open list; it is destroyed after the running scripts have ended.
#pragma once

#include <any>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "runtime/core/application.h"
#include "runtime/core/controls.h"
#include "runtime/core/object.h"

namespace rt {

enum class WindowType { Main, Child, Popup, Response, Sheet };

class Window : public Object {
 public:
  Window();
  ObjectType TypeOf() const override { return ObjectType::Window; }

  Property<std::string> Title{this, "Title"};
  Property<std::string> Tag{this, "Tag"};
  Property<bool> Visible{this, "Visible", true};
  Property<bool> Enabled{this, "Enabled", true};
  Property<long> X{this, "X", 0};
  Property<long> Y{this, "Y", 0};
  Property<long> Width{this, "Width", 0};
  Property<long> Height{this, "Height", 0};
  Property<long> BackColor{this, "BackColor", colour::ButtonFace};
  Property<WindowType> Kind{this, "Kind", WindowType::Main};

  template <class T, class... A>
  T* add_control(std::string name, A&&... args) {
    return add_child<T>(std::move(name), std::forward<A>(args)...);
  }
  template <class T, class... A>
  T* open_user_object(std::string name, A&&... args) {
    T* c = add_control<T>(std::move(name), std::forward<A>(args)...);
    opened(*c);
    return c;
  }
  int close_user_object(Control& control);
  std::vector<Control*> controls() const;

  bool is_open() const { return open_ && !is_closed(); }
  bool is_response() const { return Kind == WindowType::Response; }

  // Pointer position relative to this window, from the current Ui.
  long PointerX() const;
  long PointerY() const;

  // The control holding the focus, or null.
  Control* focused() const;
  void set_focused(Control* c);

  // Presses the enabled, visible button marked Cancel (Esc) or Default
  // (Enter); the event's result, -1 when there is no such button.
  long press_escape();
  long press_enter();

  // The answer CloseWithReturn gave, if it gave one.
  const std::optional<std::string>& return_text() const { return return_text_; }
  const std::any& return_object() const { return return_object_; }

  // Used by Open and Close; not for scripts.
  void set_open(bool open) { open_ = open; }
  void set_return(std::optional<std::string> text, std::any object) {
    return_text_ = std::move(text);
    return_object_ = std::move(object);
  }
  void close_now() { mark_closed(); }
  bool closing() const { return closing_; }
  void set_closing(bool on) { closing_ = on; }

 private:
  void opened(Control& c);
  bool open_ = false;
  bool closing_ = false;  // inside closequery
  ObjectRef<Control> focus_;
  std::optional<std::string> return_text_;
  std::any return_object_;
};

// The parameter of OpenWithParm: a text (StringParm), a number (DoubleParm),
// an object or a structure (PowerObjectParm).
class Parm {
 public:
  Parm() = default;
  Parm(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}  // NOLINT
  Parm(const char* text) : kind_(Kind::Text), text_(text) {}             // NOLINT
  Parm(double number) : kind_(Kind::Number), number_(number) {}          // NOLINT
  Parm(int number) : kind_(Kind::Number), number_(number) {}             // NOLINT
  Parm(long number) : kind_(Kind::Number), number_(static_cast<double>(number)) {}  // NOLINT
  Parm(Object* object) : kind_(Kind::Object), any_(object) {}            // NOLINT
  Parm(Object& object) : kind_(Kind::Object), any_(&object) {}           // NOLINT
  template <class T>
    requires(!std::is_convertible_v<T, std::string> && !std::is_arithmetic_v<std::decay_t<T>> &&
             !std::is_convertible_v<T, Object*> && !std::is_convertible_v<T&, Object&> &&
             !std::is_same_v<std::decay_t<T>, Parm>)
  Parm(T&& structure) : kind_(Kind::Structure), any_(std::forward<T>(structure)) {}  // NOLINT

  // Puts the parameter into the Message object.
  void apply(Message& m) const;

 private:
  enum class Kind { None, Text, Number, Object, Structure };
  Kind kind_ = Kind::None;
  std::string text_;
  double number_ = 0;
  std::any any_;
};

// Opens a window that was built but not yet opened; see the open order
// above. Answers the window while it is open, null when it closed before
// returning (always so for a response window) or could not open.
Window* open_window(std::unique_ptr<Window> window, const Parm& parm, bool raise_open = true);

// The runtime's Open and OpenWithParm. A window class that is already open
// (and not a response window) is brought forward instead of opened again.
template <class W, class... A>
W* OpenWithParm(const Parm& parm, A&&... args) {
  for (Window* w : Application::current().open_windows()) {
    if (typeid(*w) == typeid(W) && !w->is_response()) {
      parm.apply(Application::current().message());
      return static_cast<W*>(w);
    }
  }
  return static_cast<W*>(open_window(std::make_unique<W>(std::forward<A>(args)...), parm));
}
template <class W, class... A>
W* Open(A&&... args) {
  return OpenWithParm<W>(Parm(), std::forward<A>(args)...);
}
// Builds and opens a sheet for the host without raising `open`: the host
// raises the sheet's start-up event (`ue_open`) itself.
template <class W, class... A>
W* OpenSheet(A&&... args) {
  auto w = std::make_unique<W>(std::forward<A>(args)...);
  w->Kind = WindowType::Sheet;
  return static_cast<W*>(open_window(std::move(w), Parm(), false));
}

// 1 when the window closed, -1 when `closequery` refused or it was not open.
int Close(Window& window);
// Closes with an answer for the opener: Message.StringParm (a text) or
// Message.PowerObjectParm (a structure or object) when Open returns.
int CloseWithReturn(Window& window, const std::string& answer);
int CloseWithReturn(Window& window, const char* answer);
int CloseWithReturn(Window& window, std::any answer);
// Closes without asking `closequery`, as the front end does when the program
// ends or a modal driver gave up.
void force_close(Window& window);

}  // namespace rt
