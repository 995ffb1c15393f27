// What the front end's tests share: a runtime application drawn by the Qt Ui
// on the offscreen platform, a fresh SQLite database with the program's
// schema and the module's definitions, and small helpers to act as a user
// (clicks, keys, a later action while a modal loop runs).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataviews/dataviews.h"
#include "host/frame/schema.h"
#include "runtime/core/application.h"
#include "runtime/db/transaction.h"
#include "runtime/core/window.h"
#include "support/databases.h"
#include "ui/qt_ui.h"

namespace ui_test {

class UiTest : public testing::Test {
 protected:
  void SetUp() override {
    dataviews::register_all();
    ui::install(*qApp, qt_ui_);
    db_ = std::make_unique<fa_test::TestDatabase>(fa_test::Engine::SQLite);
    db_->configure(sqlca_);
    ASSERT_EQ(sqlca_.Connect(), 0);
    ASSERT_EQ(host::create_schema(sqlca_), 0);
  }
  void TearDown() override {
    message_watch_.reset();
    app_.close_all();
    // The closed windows' widgets go now, not in a later test's loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    sqlca_.Disconnect();
  }

  // Runs `action` once Qt's loop (a modal window's or a menu's) is running.
  static void later(std::function<void()> action, int ms = 0) { QTimer::singleShot(ms, qApp, std::move(action)); }

  // A click as the user makes it, at a point of a widget.
  static void press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  static void drag_to(QWidget* w, QPoint pos) {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // Typing, one key event per character (any script, unlike QTest's).
  static void type_text(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &down);
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &up);
    }
  }
  static void click(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    press(w, pos, button);
    release(w, pos, button);
  }
  // A click that comes from the window system: it reaches the widget's
  // window first, and Qt moves the focus before the widget sees it.
  static void click_from_system(QWidget* w, QPoint pos) {
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), pos));
  }

  // Replaces an open editor's text as the user types it and ends with Enter.
  static void retype(QLineEdit* editor, const QString& text) {
    editor->selectAll();
    type_text(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor hands its text over from the loop
  }

  // The cell or label editor open in a view (a closed one may linger until
  // Qt deletes it).
  static QLineEdit* open_editor(QWidget* view) {
    for (auto* e : view->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }

  // From now on every message box is answered with its default button as
  // soon as it shows; its text is kept, in order: what the user was told.
  const QStringList& watch_messages() {
    message_watch_ = std::make_unique<QTimer>();
    message_watch_->setInterval(5);
    QObject::connect(message_watch_.get(), &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      told_ << box->text();
      if (QPushButton* b = box->defaultButton()) b->click();
      else box->done(0);
    });
    message_watch_->start();
    return told_;
  }

  template <class T>
  T* find(QWidget* root, const char* name) {
    return root ? root->findChild<T*>(QString::fromUtf8(name)) : nullptr;
  }

  ui::QtUi qt_ui_;  // outlives the application, which closes its windows through it
  rt::Application app_;
  rt::Transaction sqlca_;
  std::unique_ptr<fa_test::TestDatabase> db_;
  std::unique_ptr<QTimer> message_watch_;
  QStringList told_;
};

// A record of the events a window's controls raised, as "event args...".
using Log = std::vector<std::string>;

inline std::string join(const rt::EventArgs& a) {
  std::string out;
  for (const auto& v : a.values) out += " " + (v.is_null() ? std::string("null") : v.to_text());
  return out;
}

}  // namespace ui_test
