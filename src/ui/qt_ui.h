// The Qt front end's Ui: message boxes, file dialogs, popup menus, modal
// windows, print preview and printing, documents opened with the desktop and
// the bell, all with Qt; and the hook that runs the runtime inside Qt's loop.
//
// The program's start (see src/app/):
//
//   QApplication qapp(argc, argv);
//   rt::Application app;
//   ui::QtUi qt_ui;               // owns the renderer of every window
//   ui::install(qapp, qt_ui);     // Ui, posted-event drain, fonts
//   ... open the main window and the sheets through the runtime ...
//   return qapp.exec();
//
// From then on every window the runtime opens is drawn (Renderer), every
// posted event runs from Qt's loop, and a response window's Open returns
// when the runtime has closed it. The QtUi must go before the QApplication.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ui.h"
#include "ui/renderer.h"

class QApplication;
class QWidget;

namespace rt {
class DataView;
}

namespace ui {

// The runtime's filter list as Qt writes it: "Excel文件(*.xls),*.xls" becomes
// "Excel文件(*.xls) (*.xls)"; several patterns are separated by blanks, and
// "*.*" (all files) becomes "*". Entries are joined with ";;".
QString qt_file_filter(const std::vector<rt::FileFilter>& filters);

// The texts of a message box's buttons for the runtime's button set, in the
// order their numbers are answered (1, 2, 3).
std::vector<QString> message_box_buttons(int button_set);

class QtUi : public rt::Ui {
 public:
  QtUi();
  ~QtUi() override;

  Renderer& renderer() { return *renderer_; }

  int message_box(const rt::MessageBoxRequest& request) override;
  rt::FileDialogResult file_dialog(const rt::FileDialogRequest& request) override;
  rt::Menu* popup_menu(rt::Menu& menu, long x, long y) override;
  void run_modal(rt::Window& window) override;
  int print_preview(rt::Object& view, const std::string& file_name) override;
  int print(rt::Object& view) override;
  int open_document(const std::string& path) override;
  void beep(int count) override;
  rt::Point pointer_position(const rt::Object& relative_to) override;
  void window_opened(rt::Window& window) override;
  void window_closed(rt::Window& window) override;

  // Print jobs write this PDF file instead of going to the printer (a
  // machine without one, a test). Empty: the system's default printer.
  void set_print_file(std::string path) { print_file_ = std::move(path); }

  // Called after a window has closed and its widgets have gone (the program
  // ends when its main window closes, for instance).
  std::function<void(rt::Window&)> on_window_closed;

 private:
  QWidget* dialog_parent() const;

  std::unique_ptr<Renderer> renderer_;
  std::string print_file_;
  // The window of the object the pointer was last read against: a script
  // hands PopMenu a position in that window's coordinates.
  std::uint64_t pointer_window_ = 0;
};

// Makes `ui` the runtime's Ui, drains the runtime's posted events from Qt's
// loop whenever one is posted, sets a default font that has the CJK
// characters of the module's texts, and loads the translations.
void install(QApplication& app, QtUi& ui);

// The busy cursor while the program waits on the database longer than a
// moment (runtime/db/wait_notice.h), shown while the thread is still held
// in the wait; install() makes it the runtime's wait hook.
void show_database_wait(bool waiting);

// Qt's own dialogs (file chooser, standard buttons, print preview) speak
// Chinese, their dates and sizes included, whatever the system's language:
// Qt's catalogues, the few texts they lack, and Chinese as the default
// locale. Once per application; install() calls it too.
void load_translations(QApplication& app);

}  // namespace ui
