// The title bar of a control drawn as a child window (see child_title_bar.h).
#include "ui/child_title_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

#include "runtime/core/controls.h"
#include "ui/adapter.h"
#include "ui/units.h"

namespace ui {

namespace {

// One colour pair serves the painted bar, the glyphs and the buttons' hover and pressed shades.
const QColor kTitleBack(0, 84, 227);
const QColor kTitleText(Qt::white);
// A minimised control's bar is as wide as the platform's minimised windows.
constexpr int kMinimisedWidth = 160;
// The property that marks a minimised control's widget among its window's.
constexpr const char* kMinimisedMark = "minimised_child";

enum class Glyph { Menu, Minimise, Restore, Close };

// The buttons' pictures, drawn in the title's colour.
QIcon glyph_icon(Glyph glyph) {
  // The transparent 12×12 pixmap leaves only the strokes, so each button's background shows
  // through around the glyph.
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kTitleText, 1.5));
  switch (glyph) {
    case Glyph::Menu: {
      QPainterPath arrow;
      arrow.moveTo(2, 4);
      arrow.lineTo(10, 4);
      arrow.lineTo(6, 9);
      arrow.closeSubpath();
      p.fillPath(arrow, kTitleText);
      break;
    }
    case Glyph::Minimise:
      p.drawLine(QPointF(2, 9.5), QPointF(10, 9.5));
      break;
    case Glyph::Restore:
      // The front square spans x 1.5 to 7.5 and y 4.5 to 10.5; the polyline starts on its top edge
      // at x 4.5 and ends on its right edge at y 7.5, so only the back square's uncovered edges
      // are drawn.
      p.drawRect(QRectF(1.5, 4.5, 6, 6));
      p.drawPolyline(QPolygonF({QPointF(4.5, 4.5), QPointF(4.5, 1.5), QPointF(10.5, 1.5), QPointF(10.5, 7.5),
                                QPointF(7.5, 7.5)}));
      break;
    case Glyph::Close:
      p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
      p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
      break;
  }
  return QIcon(pixmap);
}

// The buttons stay in the bar's colours: the style's own raised or pressed
// panel is light, and the white glyph on it would vanish (a minimised bar's
// restore button comes up under the pointer, already raised).
QString title_button_style() {
  // lighter(130) and darker(130) scale the bar colour's brightness up and down by 30%, keeping the
  // hue.
  const QColor hover = kTitleBack.lighter(130);
  const QColor pressed = kTitleBack.darker(130);
  return QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px; }"
                        "QToolButton:hover { background: %1; }"
                        "QToolButton:pressed { background: %2; }")
      .arg(hover.name(), pressed.name());
}

QToolButton* title_button(QWidget* parent, Glyph glyph, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(glyph_icon(glyph));
  b->setAutoRaise(true);
  // NoFocus means a click on a title button leaves the keyboard focus where it was in the control.
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(title_button_style());
  return b;
}

}  // namespace

ChildTitleBar::ChildTitleBar(QWidget* frame, std::uint64_t control_id)
    : QWidget(frame), frame_(frame), control_id_(control_id) {
  setObjectName(frame->objectName() + QStringLiteral("_title"));
  // paintEvent fills the whole rectangle, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* row = new QHBoxLayout(this);
  // The 1-pixel margins on each side are the +2 that sizeHint adds to a button's height.
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  menu_button_ = title_button(this, Glyph::Menu, "control_menu");
  minimise_button_ = title_button(this, Glyph::Minimise, "minimise");
  restore_button_ = title_button(this, Glyph::Restore, "restore");
  close_button_ = title_button(this, Glyph::Close, "close");
  row->addWidget(menu_button_);
  // The stretch pushes the three state buttons to the right edge while the menu button stays at
  // the left.
  row->addStretch(1);
  row->addWidget(minimise_button_);
  row->addWidget(restore_button_);
  row->addWidget(close_button_);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("control_menu"));
  // The menu actions call the same methods as the buttons, so both paths change state the same
  // way.
  restore_action_ = menu_->addAction(QString::fromUtf8(kRestoreText), this, [this] { restore(); });
  restore_action_->setObjectName(QStringLiteral("restore"));
  minimise_action_ = menu_->addAction(QString::fromUtf8(kMinimiseText), this, [this] { minimise(); });
  minimise_action_->setObjectName(QStringLiteral("minimise"));
  menu_->addSeparator();
  menu_->addAction(QString::fromUtf8(kCloseText), this, [this] { close(); })->setObjectName(QStringLiteral("close"));

  QObject::connect(menu_button_, &QToolButton::clicked, this,
                   [this] { show_menu(menu_button_->mapToGlobal(QPoint(0, menu_button_->height()))); });
  QObject::connect(minimise_button_, &QToolButton::clicked, this, [this] { minimise(); });
  QObject::connect(restore_button_, &QToolButton::clicked, this, [this] { restore(); });
  QObject::connect(close_button_, &QToolButton::clicked, this, [this] { close(); });
  menu_button_->installEventFilter(this);
  // With no area yet, no resize filter is installed and a minimised bar is not re-placed on
  // resize.
  if (QWidget* a = area()) a->installEventFilter(this);
  // control_menu_ starts false, so every button begins hidden until set_control_menu(true).
  update_buttons();
}

void ChildTitleBar::set_title(const QString& title) {
  title_ = title;
  update();
}

void ChildTitleBar::set_control_menu(bool on) {
  control_menu_ = on;
  update_buttons();
}

QSize ChildTitleBar::sizeHint() const {
  const int buttons = menu_button_->sizeHint().height() + 2;
  // The height is the larger of the text height plus 4 and, with a menu, the button height plus 2;
  // e.g. text 16 and button 22 give max(20, 24) = 24.
  return QSize(kMinimisedWidth, std::max(fontMetrics().height() + 4, control_menu_ ? buttons : 0));
}

void ChildTitleBar::update_buttons() {
  // The menu offers what fits the state, as the buttons do.
  restore_action_->setEnabled(minimised_);
  minimise_action_->setEnabled(!minimised_);
  menu_button_->setVisible(control_menu_);
  minimise_button_->setVisible(control_menu_ && !minimised_);
  restore_button_->setVisible(control_menu_ && minimised_);
  close_button_->setVisible(control_menu_);
  // updateGeometry is needed because the height hint depends on whether the menu buttons show.
  updateGeometry();
}

void ChildTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kTitleBack);
  p.setPen(kTitleText);
  // The title fits between the menu button and the leftmost visible right-hand button, with 4
  // pixels of gap on each side.
  const int left = menu_button_->isVisible() ? menu_button_->geometry().right() + 4 : 4;
  int right = width() - 4;
  for (const QToolButton* b : {minimise_button_, restore_button_, close_button_})
    if (b->isVisible()) right = std::min(right, b->geometry().left() - 4);
  // std::max keeps the text width at 0 when the bar is narrower than its buttons, and the title is
  // then elided to nothing.
  const QRect text(left, 0, std::max(0, right - left), height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
}

QWidget* ChildTitleBar::area() const { return frame_->parentWidget(); }

QRect ChildTitleBar::clamped(QRect place) const {
  const QWidget* a = area();
  if (a == nullptr) return place;
  // The inner min keeps the right edge inside the area and the outer max keeps the left edge at or
  // past 0; e.g. area 500 wide, place 200 wide at 400 gives min(400, 300) = 300.
  place.moveLeft(std::max(0, std::min(place.left(), a->width() - place.width())));
  place.moveTop(std::max(0, std::min(place.top(), a->height() - place.height())));
  return place;
}

QRect ChildTitleBar::minimised_place() const {
  const QWidget* a = area();
  const int height = sizeHint().height();
  // The width is capped at the area's width, so in an area 100 wide the bar is 100 wide, not 160.
  const int width = a != nullptr ? std::min(kMinimisedWidth, a->width()) : kMinimisedWidth;
  if (minimised_at_) return clamped(QRect(*minimised_at_, QSize(width, height)));
  QRect place(0, a != nullptr ? a->height() - height : 0, width, height);
  // Side by side with other minimised controls along the lower edge.
  if (a != nullptr)
    for (bool moved = true; moved;) {
      moved = false;
      for (const QWidget* other : a->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != frame_ && other->property(kMinimisedMark).toBool() && other->isVisible() &&
            other->geometry().intersects(place)) {
          place.moveLeft(other->geometry().right() + 1);
          moved = true;
        }
    }
  return place;
}

QRect ChildTitleBar::frame_place(const QRect& normal) const { return minimised_ ? minimised_place() : normal; }

void ChildTitleBar::set_state(bool minimised) {
  // An unchanged state returns early, so state_changed is not fired twice.
  if (minimised == minimised_) return;
  minimised_ = minimised;
  frame_->setProperty(kMinimisedMark, minimised);
  // Dropping the grab ends any drag in progress, since the frame's size and place change with the
  // state.
  grab_.reset();
  update_buttons();
  if (state_changed) state_changed();
}

void ChildTitleBar::minimise() { set_state(true); }

void ChildTitleBar::restore() { set_state(false); }

void ChildTitleBar::close() {
  // The control is set back to normal first, so when a script shows it again it shows in its
  // normal state.
  set_state(false);
  // The control is looked up by id because a script may have closed it; deliver runs the change as
  // a user action.
  if (auto* c = dynamic_cast<rt::Control*>(rt::Object::lookup(control_id_)); c != nullptr && !c->is_closed())
    deliver([c] { c->Visible = false; });
}

void ChildTitleBar::show_menu(QPoint global) {
  if (control_menu_) menu_->popup(global);
}

void ChildTitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    show_menu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // The frame is raised above its siblings, and the grab point is kept in frame coordinates so the
  // frame follows the pointer without jumping.
  frame_->raise();
  grab_ = mapTo(frame_, event->position().toPoint());
  // dragged_ stays false until the pointer actually moves the frame, so a plain click changes
  // nothing on release.
  dragged_ = false;
}

void ChildTitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (!grab_ || !(event->buttons() & Qt::LeftButton) || area() == nullptr) return;
  const QPoint pointer = area()->mapFromGlobal(event->globalPosition().toPoint());
  const QRect place = clamped(QRect(pointer - *grab_, frame_->size()));
  // A move that clamping leaves in place does not count as a drag.
  if (place.topLeft() == frame_->pos()) return;
  frame_->move(place.topLeft());
  dragged_ = true;
}

void ChildTitleBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !grab_) return;
  grab_.reset();
  if (!dragged_) return;
  dragged_ = false;
  if (minimised_) {
    // A minimised bar's drop point is kept only in the bar, since the control's X and Y remain its
    // restore place.
    minimised_at_ = frame_->pos();
    return;
  }
  // Where the control was let go is its place from now on.
  auto* c = dynamic_cast<rt::Control*>(rt::Object::lookup(control_id_));
  if (c == nullptr || c->is_closed()) return;
  const QPoint at = frame_->pos();
  // Pixels are turned back into the control's units before Move, and deliver runs the move as a
  // user action.
  deliver([c, at] { c->Move(units_x(at.x()), units_y(at.y())); });
}

void ChildTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && minimised_) restore();
}

bool ChildTitleBar::eventFilter(QObject* watched, QEvent* event) {
  // The double click is used up here, so the menu button does not also handle it.
  if (watched == menu_button_ && event->type() == QEvent::MouseButtonDblClick) {
    close();
    return true;
  }
  // The window's area changed size: a minimised bar stays at its edge.
  if (watched == area() && event->type() == QEvent::Resize && minimised_) frame_->setGeometry(minimised_place());
  return QWidget::eventFilter(watched, event);
}

}  // namespace ui
