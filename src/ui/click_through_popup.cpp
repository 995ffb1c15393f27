// A completion popup that lets the click that closes it through (see
// click_through_popup.h).
#include "ui/click_through_popup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace ui {

namespace {

// Whether a modal dialog other than `target`'s own window keeps it from input.
bool blocked_by_modal(const QWidget* target) {
  const QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != target->window() && !modal->isAncestorOf(target);
}

// The focus a press gives: the widget under the pointer or the nearest of its
// parents that takes focus by a click, as Qt gives it for a window-system press.
void give_click_focus(QWidget* target) {
  for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
    if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
      w->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (w->isWindow()) return;
  }
}

// Watches the program's presses while the popup shows: wherever Qt would
// send a press outside it, the press closes the popup and goes on.
class ClickThrough : public QObject {
 public:
  explicit ClickThrough(QWidget* popup) : QObject(popup), popup_(popup) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == popup_) {
      if (event->type() == QEvent::Show) qApp->installEventFilter(this);
      if (event->type() == QEvent::Hide) qApp->removeEventFilter(this);
      return false;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    if (!popup_->isVisible()) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPoint global = press->globalPosition().toPoint();
    if (popup_->rect().contains(popup_->mapFromGlobal(global))) return false;
    popup_->hide();
    QPointer<QWidget> target = QApplication::widgetAt(global);
    if (target == nullptr || blocked_by_modal(target)) return true;
    give_click_focus(target);
    if (target == nullptr) return true;  // the focus change may have closed it
    // Through the target's window, as a press from the window system comes:
    // Qt then holds the pressed widget, and the release that follows reaches
    // it (a button is clicked, not left pressed).
    QWidget* window = target->window();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr) return true;
    const QPointF in_window = window->mapFromGlobal(press->globalPosition());
    QMouseEvent replay(QEvent::MouseButtonPress, in_window, in_window, press->globalPosition(), press->button(),
                       press->buttons(), press->modifiers());
    QApplication::sendEvent(handle, &replay);
    return true;
  }

 private:
  QWidget* popup_;
};

}  // namespace

void let_clicks_through(QCompleter& completer) {
  // Asking for the popup makes it, with the completer's own filter on it;
  // a filter installed later runs first.
  QAbstractItemView* popup = completer.popup();
  popup->installEventFilter(new ClickThrough(popup));
}

}  // namespace ui
