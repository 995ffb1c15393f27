// The self-test run (see smoke_run.h).
#include "app/smoke_run.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/window.h"
#include "ui/adapter.h"
#include "ui/qt_ui.h"

namespace app {

namespace {

// Time for a window that is on the screen to finish painting, and the
// longest a whole run may take.
constexpr int kSettleMs = 400;
constexpr int kPollMs = 50;
constexpr int kWatchdogMs = 60000;

QString plain_text(QString text) {
  text.remove(QLatin1Char('&'));
  return text.trimmed();
}

QAction* find_in(const QList<QAction*>& actions, const QString& text) {
  for (QAction* a : actions) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = find_in(sub->actions(), text)) return found;
      continue;
    }
    if (!a->isSeparator() && plain_text(a->text()) == text) return a;
  }
  return nullptr;
}

bool exposed(QWidget* w) {
  return w != nullptr && w->isVisible() && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
}

// Every window the person would see, drawn where it stands, the others
// with a border and a title strip as a desktop would frame them: a picture
// that does not depend on the display letting itself be read back.
constexpr int kTitleStrip = 22;

QImage screen_picture(QWidget* main) {
  QList<QWidget*> shown{main};
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip) shown << w;
  QRect box;
  for (QWidget* w : shown) box |= w == main ? w->geometry() : w->geometry().adjusted(-1, -kTitleStrip, 1, 1);
  QImage picture(box.size(), QImage::Format_RGB32);
  picture.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&picture);
  for (QWidget* w : shown) {
    const QRect at = w->geometry().translated(-box.topLeft());
    if (w != main) {
      const QRect strip(at.left() - 1, at.top() - kTitleStrip, at.width() + 2, kTitleStrip);
      painter.fillRect(strip, QColor(0x3c, 0x5a, 0x8c));
      painter.setPen(Qt::white);
      painter.setFont(w->font());
      painter.drawText(strip.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
      painter.setPen(QColor(0x3c, 0x5a, 0x8c));
      painter.drawRect(at.adjusted(-1, -1, 0, 0));
    }
    painter.drawPixmap(at.topLeft(), w->grab());
  }
  return picture;
}

bool blank(const QImage& image) {
  if (image.isNull()) return true;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixel(x, y) != first) return false;
  return true;
}

}  // namespace

QAction* find_menu_action(QWidget* main, const QString& text) {
  auto* frame = qobject_cast<QMainWindow*>(main);
  if (frame == nullptr || frame->menuWidget() == nullptr) return nullptr;
  return find_in(frame->menuBar()->actions(), plain_text(text));
}

SmokeRun::SmokeRun(ui::QtUi& ui, QWidget* main, QString menu_text, QString picture)
    : ui_(ui), main_(main), menu_text_(std::move(menu_text)), picture_(std::move(picture)) {
  if (main != nullptr) main->installEventFilter(this);
}

bool SmokeRun::eventFilter(QObject* watched, QEvent* event) {
  if (watched == main_ && event->type() == QEvent::Paint) painted_ = true;
  return false;
}

void SmokeRun::start(std::function<bool()> close_main) {
  close_main_ = std::move(close_main);
  // A message box nobody answers would keep the run waiting for ever.
  QTimer::singleShot(kWatchdogMs, this, [] {
    std::fputs("fixed-assets: the smoke test did not finish in time\n", stderr);
    std::fflush(stderr);
    std::_Exit(kSmokeTimedOut);
  });
  QTimer::singleShot(0, this, [this] { wait_for_main(0); });
}

void SmokeRun::wait_for_main(int tries) {
  if (!(exposed(main_) && painted_)) {
    if (tries * kPollMs > kWatchdogMs / 2) return fail(kSmokeNotShown, "the main window was never shown");
    QTimer::singleShot(kPollMs, this, [this, tries] { wait_for_main(tries + 1); });
    return;
  }
  QTimer::singleShot(kSettleMs, this, [this] { menu_text_.isEmpty() ? (take_picture(), finish()) : choose_item(); });
}

void SmokeRun::choose_item() {
  QAction* action = find_menu_action(main_, menu_text_);
  if (action == nullptr || !action->isEnabled()) return fail(kSmokeNoMenuItem, "no such menu item");
  // The item may open a modal window: the rest runs inside its loop.
  QTimer::singleShot(kSettleMs, this, [this] { wait_for_opened(0); });
  action->trigger();
}

void SmokeRun::wait_for_opened(int tries) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && !exposed(modal) && tries * kPollMs < 5000) {
    QTimer::singleShot(kPollMs, this, [this, tries] { wait_for_opened(tries + 1); });
    return;
  }
  QTimer::singleShot(modal != nullptr && tries > 0 ? kSettleMs : 0, this, [this] {
    take_picture();
    // The window the item opened closes as its close button would close it;
    // the main window follows once its loop has ended.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (rt::Window* w = ui_.renderer().window_of(modal)) ui::deliver([w] { rt::Close(*w); });
    }
    QTimer::singleShot(0, this, [this] { finish(); });
  });
}

void SmokeRun::take_picture() {
  if (picture_.isEmpty() || main_ == nullptr) return;
  const QImage picture = screen_picture(main_);
  if (blank(picture)) return fail(kSmokeBlankPicture, "the screen's picture is blank");
  if (!picture.save(picture_, "PNG")) fail(kSmokeBlankPicture, "the screen's picture could not be saved");
}

void SmokeRun::finish() {
  if (finished_) return;
  finished_ = true;
  if (!close_main_ || !close_main_()) fail(kSmokeNotClosed, "the main window did not close");
}

void SmokeRun::fail(int code, const char* why) {
  if (failure_ == 0) failure_ = code;
  std::fprintf(stderr, "fixed-assets: smoke test: %s\n", why);
  QCoreApplication::exit(code);
}

}  // namespace app
