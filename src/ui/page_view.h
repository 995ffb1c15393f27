// The pages of a data view's print on screen: sheets of paper one under the
// other on a grey ground, each showing what the printer puts on that page
// (the same PageLayout, the same painting).
//
// The pages are laid out when relayout() is called, which the owner does
// when the rows or the page set-up change, never per paint; a paint draws
// only the pages it exposes. A list of a hundred thousand rows therefore
// opens and shows any page at the cost of a list of a thousand. The view is
// looked up by id at each use, so a view that has gone leaves a grey ground.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "ui/dw_painter.h"

namespace rt {
class DataView;
}

namespace ui {

class PageView : public QWidget {
 public:
  explicit PageView(std::uint64_t view_id, QWidget* parent = nullptr);

  // Lays the pages out again and takes the size they need.
  void relayout();
  int page_count() const { return pages_.count(); }
  // The sheet page `index` (from 0) is drawn on.
  QRect page_rect(int index) const;

  // A mouse press on the pages (the owner may hand it to the view).
  std::function<void(QMouseEvent*)> on_press;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  rt::DataView* view() const;

  static constexpr int kGap = 16;  // grey around the sheets
  std::uint64_t view_id_;
  QSize paper_;
  QRect printable_;  // within the paper
  PageLayout pages_;
};

}  // namespace ui
