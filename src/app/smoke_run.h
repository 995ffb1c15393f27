// The program's self-test run (--smoke-test): drives the started program as a
// person would look at it and leaves, so that a test can start the real
// program on a real display and see it work.
//
// Once the main window is on the screen and painted, it optionally chooses a
// menu item by its text (the window it opens is waited for), takes a picture
// of what is on the screen, closes the window the item opened and then the
// main window, both through the runtime as the user's close would. The
// program then ends as it always does when its main window closes. A run that
// hangs (a message box nobody answers) is ended by a watchdog.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace ui {
class QtUi;
}

namespace app {

// Exit codes of a failed run, besides the program's own.
inline constexpr int kSmokeNoMenuItem = 3;
inline constexpr int kSmokeBlankPicture = 4;
inline constexpr int kSmokeNotClosed = 5;
inline constexpr int kSmokeTimedOut = 6;
inline constexpr int kSmokeNotShown = 7;

class SmokeRun : public QObject {
 public:
  // `main` is the main window's widget; `menu_text` the item to choose ("":
  // none); `picture` where the screen's picture goes ("": none).
  SmokeRun(ui::QtUi& ui, QWidget* main, QString menu_text, QString picture);

  // Starts once Qt's loop runs. `close_main` closes the main window through
  // the runtime and answers whether it closed.
  void start(std::function<bool()> close_main);

  // 0, or the exit code of the first failure.
  int failure() const { return failure_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wait_for_main(int tries);
  void choose_item();
  void wait_for_opened(int tries);
  void take_picture();
  void finish();
  void fail(int code, const char* why);

  ui::QtUi& ui_;
  QPointer<QWidget> main_;
  QString menu_text_;
  QString picture_;
  std::function<bool()> close_main_;
  bool painted_ = false;
  bool finished_ = false;
  int failure_ = 0;
};

// The menu bar item whose text, without its "&" marks, is `text`; null when
// there is none.
QAction* find_menu_action(QWidget* main, const QString& text);

}  // namespace app
