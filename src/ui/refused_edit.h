// A cell whose typed value the runtime refused keeps the user in it.
//
// When a data view refuses what the user typed (the column cannot hold it,
// or an itemchanged script answers 1), the cell's editor stays open with the
// typed text and keeps the focus, and the runtime has told the user why.
// From then until the value is accepted or the user presses Esc, a mouse
// press anywhere else in the program's windows (a button, another cell,
// another control) and a shortcut (a button's Alt+letter) first try the
// editor's text again: accepted, the press or shortcut goes on where it was
// aimed; refused again, it goes nowhere and the focus stays in the editor.
// Presses inside the editor (and its own popup), and anything in a message
// box or other modal dialog, pass untouched.
//
// States: free -> held (hold) -> free (release, or the editor is gone). One
// editor at most is held: the user cannot leave it for another. The adapter
// that owns the editor holds it when a commit was refused and releases it
// when a commit went through or Esc restored the old value.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace ui {

class RefusedEdit : public QObject {
 public:
  // Holds `editor`; `try_again` commits its text once more and answers
  // whether the runtime took it (it releases the hold itself or not).
  static void hold(QWidget* editor, std::function<bool()> try_again);
  // Ends the hold on `editor` (nothing when another one is held).
  static void release(const QWidget* editor);
  // Whether some editor is held, and whether it is `editor`.
  static bool holding();
  static bool holds(const QWidget* editor);
  // Gives the held editor the focus back.
  static void refocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RefusedEdit() = default;
  static RefusedEdit& instance();
  // Whether input aimed at `target` means leaving the held editor.
  bool aimed_elsewhere(const QWidget* target) const;
  // Tries the editor's text again: true when it was accepted.
  bool try_again();

  QPointer<QWidget> editor_;
  std::function<bool()> try_again_;
  bool trying_ = false;
  bool swallow_release_ = false;
  quint64 passed_press_ = 0;  // the time of the last press let through at its window
};

}  // namespace ui
