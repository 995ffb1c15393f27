// The pages of a print on screen (see page_view.h).
#include "ui/page_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "runtime/core/object.h"
#include "runtime/dataview/dataview.h"

namespace ui {

PageView::PageView(std::uint64_t view_id, QWidget* parent) : QWidget(parent), view_id_(view_id) {}

rt::DataView* PageView::view() const { return dynamic_cast<rt::DataView*>(rt::Object::lookup(view_id_)); }

void PageView::relayout() {
  rt::DataView* v = view();
  if (v == nullptr) return;
  const QPageLayout page = page_layout_of(*v);
  paper_ = page.fullRectPixels(static_cast<int>(kScreenDpi)).size();
  printable_ = page.paintRectPixels(static_cast<int>(kScreenDpi));
  pages_ = PageLayout(*v, printable_.size());
  // One sheet wide with a gap on each side; the sheets are stacked with a gap above each one and
  // one below the last, e.g. 3 pages 1123 high give 3*1139+16 = 3433.
  const QSize size(paper_.width() + 2 * kGap, pages_.count() * (paper_.height() + kGap) + kGap);
  setMinimumSize(size);
  resize(size);
  update();
}

QRect PageView::page_rect(int index) const {
  return QRect(QPoint(kGap, kGap + index * (paper_.height() + kGap)), paper_);
}

void PageView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), QColor(128, 128, 128));
  rt::DataView* v = view();
  if (v == nullptr || paper_.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  const int stride = paper_.height() + kGap;
  // Only the sheets the exposed rect touches are painted: with a stride of 1139, a rect from y
  // 1200 to 2400 gives first (1200-16)/1139 = 1 and last 2400/1139 = 2.
  const int first = std::max(0, (event->rect().top() - kGap) / stride);
  const int last = std::min(pages_.count() - 1, event->rect().bottom() / stride);
  const LayoutPainter lp(*v);
  for (int i = first; i <= last; ++i) {
    const QRect sheet = page_rect(i);
    p.fillRect(sheet, Qt::white);
    p.save();
    // The clip keeps each page's painting inside its sheet; save/restore drops that clip before
    // the next sheet.
    p.setClipRect(sheet);
    lp.paint_page(p, pages_, i, QPointF(sheet.topLeft() + printable_.topLeft()));
    p.restore();
  }
}

void PageView::mousePressEvent(QMouseEvent* event) {
  if (on_press) on_press(event);
}

}  // namespace ui
