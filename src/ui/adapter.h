// Adapters: one per kind of runtime control, each drawing its control with a
// Qt widget and handing the user's input back to the runtime.
//
// An adapter watches its control (Object::watch) and redraws the property that
// changed; it keeps no state of the control's own, and it never holds the
// control by pointer across a user's action: scripts may close a window or a
// user object meanwhile, so the control is looked up by id each time and an
// adapter whose control is gone does nothing. An adapter is a QObject child of
// its widget and ends with it.
//
// Controls are chosen by their runtime type (TypeOf), never by class or name,
// so a host or module class derived from a runtime control is drawn by its
// base kind's adapter and a new screen needs nothing here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "runtime/core/application.h"
#include "runtime/core/controls.h"

namespace ui {

class Renderer;

// Runs the user's action as the runtime runs one (Application::deliver): a
// dispatch (objects closed by it are destroyed when it ends), then the events
// it posted, then the user's turn. A failure that escapes a script boundary
// is reported as a script error, never thrown through Qt's event loop.
template <class F>
void deliver(F&& action) {
  rt::Application& app = rt::Application::current();
  try {
    app.deliver(action);
  } catch (const std::exception& e) {
    app.report_script_error({e.what(), "", "", "user input"});
  }
}

// A keystroke that took a text box over its limit is taken back: the text
// before it, the cursor where it was, and the bell.
void take_back_keystroke(QLineEdit& edit, const QString& before);

class ControlAdapter : public QObject {
 public:
  ControlAdapter(rt::Control& control, QWidget* widget, Renderer& renderer);
  ~ControlAdapter() override;

  // The control while it exists and is not closed; null afterwards.
  rt::Control* control() const;
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(control());
  }
  QWidget* widget() const { return widget_; }
  std::uint64_t object_id() const { return id_; }

  // Stops watching now (the window is closing); the widget stays until Qt
  // deletes it.
  virtual void detach();
  // Draws every property once.
  virtual void sync_all();

  // Positions follow X, Y, Width, Height unless a tab widget places the page.
  void set_geometry_managed(bool managed) { geometry_managed_ = managed; }

 protected:
  // A property of the control changed; the base draws the common ones.
  // changed_item() tells which tree item or list entry, where it matters.
  virtual void changed(std::string_view property);
  long changed_item() const { return changed_item_; }
  virtual void apply_geometry();
  virtual void apply_colours();
  void apply_font();
  // The size used when the control gives none (a button without a width).
  virtual QSize default_size() const { return QSize(0, 0); }

  bool eventFilter(QObject* watched, QEvent* event) override;
  // A key pressed in the control: raises its `key` / `ue_keydown` events.
  // True when the key was used up and Qt should not see it.
  virtual bool key_pressed(QKeyEvent* event);
  // A mouse button pressed or double-clicked on the control's own area.
  virtual bool mouse_pressed(QMouseEvent* event, bool double_click);
  // Watches the mouse, focus and keys of an inner widget too.
  void watch_input(QWidget* w);

  Renderer& renderer_;

 private:
  std::uint64_t id_ = 0;
  int token_ = 0;
  long changed_item_ = 0;
  QWidget* widget_;
  bool geometry_managed_ = false;
};

// Builds the widget and adapter of a control of any kind inside `parent`.
ControlAdapter* build_control(rt::Control& control, QWidget* parent, Renderer& renderer);

// The kinds with files of their own.
ControlAdapter* build_tree_view(rt::Control& tree, QWidget* parent, Renderer& renderer);
ControlAdapter* build_data_window(rt::Control& data_window, QWidget* parent, Renderer& renderer);

// The controls of a container (window, user object, tab page) drawn inside a
// widget, kept in step with the container's list of controls.
class ChildControls {
 public:
  ChildControls(rt::Object& container, QWidget* parent, Renderer& renderer);
  // Builds adapters for controls added since, removes those of controls gone.
  void sync();
  void detach();
  void sync_all();

 private:
  std::uint64_t container_id_;
  QPointer<QWidget> parent_;
  Renderer& renderer_;
  std::map<std::uint64_t, QPointer<ControlAdapter>> children_;
};

}  // namespace ui
