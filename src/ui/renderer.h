// The renderer: a widget tree for every open runtime window, kept in step
// with the window for as long as it is open.
//
// A window is drawn by its kind: a response window is a dialog that
// run_modal drives; a sheet is a page of the sheet tab strip; a main window
// is a frame whose central area holds the sheet tab strip under the window's
// own controls, with the window's menu as its menu bar (menu_bar.h); any
// other window is a top-level widget. A window's "BringToTop" change brings
// it (a sheet: its tab) to the front. The controls inside
// are drawn by their adapters (adapter.h). Closing from the title bar or a
// sheet's tab asks the runtime (closequery may refuse); the widgets go when
// the runtime reports the window closed.
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>

#include "runtime/core/window.h"

class QMainWindow;
class QTabWidget;

namespace ui {

class WindowView;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Called by the Ui when the runtime opened or closed a window.
  void window_opened(rt::Window& window);
  void window_closed(rt::Window& window);

  // Shows a response window and returns once the runtime has closed it; the
  // program's other windows take no input meanwhile.
  void run_modal(rt::Window& window);

  // The widget that draws a runtime object (a window or a control); null
  // when nothing draws it.
  QWidget* widget_for(const rt::Object& object) const;
  QWidget* widget_for(std::uint64_t object_id) const;
  // The top-level widget of an open window (a dialog, a frame, a sheet page).
  QWidget* window_widget(const rt::Window& window) const;
  // The widget whose top-left corner is the window's (0, 0): where its
  // controls stand and what its coordinates (PointerX, PopMenu) count from.
  QWidget* window_area(const rt::Window& window) const;
  // The open window a widget belongs to, or null.
  rt::Window* window_of(const QWidget* widget) const;

  // Where sheets go. The program may hand over the tab strip of its own
  // frame; otherwise the first main window, or else a frame the renderer
  // makes itself, holds it.
  void set_sheet_tabs(QTabWidget* tabs);
  QTabWidget* sheet_tabs();

  // Used by the adapters.
  void register_widget(std::uint64_t object_id, QWidget* widget);

 private:
  friend class WindowView;
  void sheet_tab_close(int index);

  std::map<std::uint64_t, std::unique_ptr<WindowView>> windows_;
  QHash<std::uint64_t, QPointer<QWidget>> widgets_;
  QPointer<QTabWidget> sheet_tabs_;
  QPointer<QMainWindow> own_frame_;
};

}  // namespace ui
