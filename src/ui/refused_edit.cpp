// Keeping the user in a cell whose value was refused (see refused_edit.h).
#include "ui/refused_edit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace ui {

namespace {

// Whether `inner` lies inside `outer`, across window borders too: a
// drop-down's list is a window of its own, yet part of its editor.
bool lies_in(const QWidget* inner, const QWidget* outer) {
  for (const QWidget* w = inner; w != nullptr; w = w->parentWidget())
    if (w == outer) return true;
  return false;
}

// The widget of the program under a point of one of its windows.
QWidget* widget_under(const QWindow* window, QPoint local) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) {
      QWidget* child = top->childAt(local);
      return child != nullptr ? child : top;
    }
  return nullptr;
}

}  // namespace

RefusedEdit& RefusedEdit::instance() {
  // Lives as long as the application; made when first needed.
  static QPointer<RefusedEdit> self;
  if (!self) {
    self = new RefusedEdit();
    self->setParent(qApp);
    qApp->installEventFilter(self);
  }
  return *self;
}

void RefusedEdit::hold(QWidget* editor, std::function<bool()> try_again) {
  RefusedEdit& self = instance();
  self.editor_ = editor;
  self.try_again_ = std::move(try_again);
}

void RefusedEdit::release(const QWidget* editor) {
  RefusedEdit& self = instance();
  if (self.editor_ != editor) return;
  self.editor_ = nullptr;
  self.try_again_ = nullptr;
}

bool RefusedEdit::holding() { return instance().editor_ != nullptr; }

bool RefusedEdit::holds(const QWidget* editor) { return editor != nullptr && instance().editor_ == editor; }

void RefusedEdit::refocus() {
  if (QWidget* editor = instance().editor_) editor->setFocus(Qt::OtherFocusReason);
}

bool RefusedEdit::aimed_elsewhere(const QWidget* target) const {
  if (target == nullptr || editor_ == nullptr || lies_in(target, editor_)) return false;
  // The message that tells the user why, or any other modal dialog, works
  // as always; so do popups (a menu, a drop-down's list).
  const QWidget* window = target->window();
  if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) return false;
  if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != editor_->window())
    return false;
  return true;
}

bool RefusedEdit::try_again() {
  if (trying_ || !try_again_) return false;
  trying_ = true;
  // A copy: the attempt may release the hold, which drops the function.
  const std::function<bool()> attempt = try_again_;
  const bool accepted = attempt();
  trying_ = false;
  if (accepted) {
    editor_ = nullptr;
    try_again_ = nullptr;
  } else {
    refocus();
  }
  return accepted;
}

bool RefusedEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && editor_ == nullptr && qobject_cast<QWindow*>(watched) != nullptr)
    passed_press_ = static_cast<QMouseEvent*>(event)->timestamp();
  if (editor_ == nullptr) {
    swallow_release_ = false;
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // A press from the window system reaches its window first and is
      // judged there, before Qt moves the focus; one sent to a widget
      // directly is judged at the widget.
      const auto* press = static_cast<QMouseEvent*>(event);
      const QWidget* target = nullptr;
      const auto* window = qobject_cast<QWindow*>(watched);
      if (window != nullptr) target = widget_under(window, press->position().toPoint());
      else if (watched->isWidgetType()) target = static_cast<QWidget*>(watched);
      if (!aimed_elsewhere(target)) {
        if (window != nullptr) passed_press_ = press->timestamp();
        return false;
      }
      // The same press at its widget, having passed its window before the
      // hold began: the focus leaving the editor for it caused the refusal,
      // and the user has been told.
      const bool told_already = window == nullptr && event->spontaneous() && press->timestamp() == passed_press_;
      if (!told_already && try_again()) return false;
      swallow_release_ = true;
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!swallow_release_) return false;
      swallow_release_ = false;
      return true;
    case QEvent::Shortcut: {
      const QWidget* target = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
      if (!aimed_elsewhere(target) || try_again()) return false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ui
