// The title bar of a control that shows one (a data view with TitleBar set):
// the control then behaves as a child window of its window does.
//
// - The bar shows the control's title. With a control menu it also has the
//   menu's button at its left, and the minimise (or restore) and close
//   buttons at its right.
// - Dragged by its title bar, the control moves within its window's area and
//   never past its edges, so its title bar can always be reached again; where
//   it is let go becomes the control's X and Y.
// - The control menu (its button, or a right click on the title) offers
//   还原, 最小化 and 关闭. Minimised, only the title bar shows, at the lower
//   left corner of the window's area, where it can be dragged too; the
//   control keeps X, Y, Width and Height as the place it is restored to.
//   Closed, the control is hidden (Visible false), as a script hides it, and
//   shows in its normal state when a script shows it again. A double click
//   restores a minimised control; one on the menu's button closes it.
//
// States: normal and minimised; minimise() and restore() move between them,
// close() leaves the control normal and hidden.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolButton;

namespace ui {

// The texts of the control menu.
inline constexpr const char* kRestoreText = "还原(&R)";
inline constexpr const char* kMinimiseText = "最小化(&N)";
inline constexpr const char* kCloseText = "关闭(&C)";

class ChildTitleBar : public QWidget {
 public:
  // `frame` is the control's widget, the bar's parent; `control_id` the
  // runtime control it draws.
  ChildTitleBar(QWidget* frame, std::uint64_t control_id);

  void set_title(const QString& title);
  void set_control_menu(bool on);
  bool minimised() const { return minimised_; }

  void minimise();
  void restore();
  void close();

  // Where the control's widget stands: its normal place, or the minimised
  // bar's.
  QRect frame_place(const QRect& normal) const;

  // Called when the state changed: the owner shows or hides what lies under
  // the bar and places its widget again.
  std::function<void()> state_changed;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* area() const;  // the window's area the control lies in
  QRect clamped(QRect place) const;
  QRect minimised_place() const;
  void update_buttons();
  void show_menu(QPoint global);
  void set_state(bool minimised);

  QWidget* frame_;
  std::uint64_t control_id_;
  QString title_;
  bool control_menu_ = false;
  bool minimised_ = false;
  std::optional<QPoint> minimised_at_;  // where the user dragged the minimised bar
  std::optional<QPoint> grab_;          // the press's point in the frame while dragging
  bool dragged_ = false;
  QMenu* menu_;
  QAction* restore_action_;
  QAction* minimise_action_;
  QToolButton* menu_button_;
  QToolButton* minimise_button_;
  QToolButton* restore_button_;
  QToolButton* close_button_;
};

}  // namespace ui
