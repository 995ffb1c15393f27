// Painting and printing a data view's layout (see dw_painter.h).
#include "ui/dw_painter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <utility>

#include "runtime/dataview/expression.h"
#include "ui/pdf_fonts.h"

namespace ui {

namespace {

using rt::dw::Align;
using rt::dw::Band;
using rt::dw::ObjectKind;

// The same lookup as the model's has_expression, but answering the expression itself.
const rt::dw::AttributeExpression* find_expr(const std::vector<rt::dw::AttributeExpression>& exprs,
                                             std::string_view attribute) {
  for (const auto& e : exprs)
    if (e.attribute == attribute) return &e;
  return nullptr;
}

// Top alignment is for text that wraps or spans several lines, centring for the rest. Justify is
// kept here, unlike the grid's single-argument qt_align.
Qt::Alignment qt_align(Align a, bool from_top) {
  Qt::Alignment v = from_top ? Qt::AlignTop : Qt::AlignVCenter;
  switch (a) {
    case Align::Right: return v | Qt::AlignRight;
    case Align::Center: return v | Qt::AlignHCenter;
    case Align::Justify: return v | Qt::AlignJustify;
    case Align::Left: break;
  }
  return v | Qt::AlignLeft;
}

// A border of 0 or less draws nothing, and 4 draws only a line along the bottom. Any other
// positive value draws the full frame, inset by one on the right and bottom so it stays inside r.
void paint_border(QPainter& p, const QRectF& r, int border, const QColor& colour) {
  if (border <= 0) return;
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, 1));
  if (border == 4) {
    p.drawLine(r.bottomLeft(), r.bottomRight());
  } else {
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  p.restore();
}

}  // namespace

// There must be room for at least two lines of the font. With a 14-pixel line height, a 30-pixel
// box qualifies (30 >= 28) and a 26-pixel one does not.
bool holds_several_lines(double height, const QFontMetricsF& metrics) { return height >= 2 * metrics.height(); }

// An empty path, or one that does not name a regular file, gives a null image.
QImage load_picture(const std::string& runtime_path) {
  if (runtime_path.empty()) return {};
  const QString path = file_path(runtime_path);
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  // A label print rewrites the same file for each asset: the cache key
  // carries the file's time and size so a new picture is read again.
  struct Cached {
    QDateTime modified;
    qint64 size = 0;
    QImage image;
  };
  // One function-static cache, keyed by absolute path, serves every painter.
  static QHash<QString, Cached> cache;
  auto it = cache.find(info.absoluteFilePath());
  // A cache hit needs both the modification time and the size to match; otherwise the file is read
  // again.
  if (it != cache.end() && it->modified == info.lastModified() && it->size == info.size()) return it->image;
  QImage image(path);
  // Once the cache holds more than 64 entries it is emptied wholesale before the new entry goes
  // in.
  if (cache.size() > 64) cache.clear();
  cache.insert(info.absoluteFilePath(), Cached{info.lastModified(), info.size(), image});
  return image;
}

QIcon load_icon(const std::string& runtime_path) {
  const QImage image = load_picture(runtime_path);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The layout scale is taken once, at construction.
LayoutPainter::LayoutPainter(rt::DataView& view, TextTarget target)
    : view_(view), scale_(scale_of(view.layout())), target_(target) {}

// For the Document target the paint font goes through document_font; for the screen, paint_font is
// used as it is.
QFont LayoutPainter::font_of(const rt::dw::Font& font) const {
  return target_ == TextTarget::Document ? document_font(paint_font(font)) : paint_font(font);
}

// Columns are searched before objects, so a column and an object with the same name resolve to the
// column.
const std::vector<rt::dw::AttributeExpression>* LayoutPainter::expressions_of(const std::string& name) const {
  const auto& def = view_.layout();
  if (const auto* c = def.find_column(name)) return &c->expressions;
  if (const auto* o = def.find_object(name)) return &o->expressions;
  return nullptr;
}

// A visible expression overrides the layout flag, row by row.
bool LayoutPainter::object_visible(const std::string& name, bool visible, long row) const {
  const auto* exprs = expressions_of(name);
  if (exprs != nullptr && find_expr(*exprs, "visible") != nullptr)
    return rt::dw::is_true(view_.attribute_value(name, "visible", row));
  return visible;
}

// Each of x, y, width and height comes from a numeric per-row expression if there is one,
// otherwise from the layout. The values are in layout units, scaled to pixels here.
QRectF LayoutPainter::object_rect(const std::string& name, const rt::dw::Geometry& g, long row) const {
  const auto* exprs = expressions_of(name);
  auto value = [&](const char* attr, int fallback) -> double {
    if (exprs != nullptr && find_expr(*exprs, attr) != nullptr) {
      rt::Value v = view_.attribute_value(name, attr, row);
      if (v.is_number()) return static_cast<double>(v.to_long());
    }
    return fallback;
  };
  return QRectF(scale_.sx(value("x", g.x)), scale_.sy(value("y", g.y)), scale_.sx(value("width", g.width)),
                scale_.sy(value("height", g.height)));
}

long LayoutPainter::colour_attr(const std::string& name, const char* attribute, long fallback, long row,
                                const std::vector<rt::dw::AttributeExpression>& expressions) const {
  if (find_expr(expressions, attribute) == nullptr) return fallback;
  rt::Value v = view_.attribute_value(name, attribute, row);
  return v.is_number() ? static_cast<long>(v.to_long()) : fallback;
}

// Measures a nested report for one row: its header, its summary at its last row, and each of its
// detail rows, never less than the object's own scaled height. With no nested view, only that
// layout height counts.
double LayoutPainter::nested_height(const rt::dw::Object& o, long row) const {
  rt::DataView* nested = view_.nested_report(o.name, row);
  if (nested == nullptr) return scale_.sy(o.geometry.height);
  LayoutPainter inner(*nested, target_);
  double h = inner.band_height(Band::Header, 1) + inner.band_height(Band::Summary, nested->RowCount());
  for (long r = 1; r <= nested->RowCount(); ++r) h += inner.band_height(Band::Detail, r);
  return std::max(h, scale_.sy(o.geometry.height));
}

// A band grows to fit any visible nested report in it. A 100-pixel detail band holding a report at
// y 20 whose content measures 150 comes out 170.
double LayoutPainter::band_height(Band band, long row) const {
  const auto& def = view_.layout();
  int units = 0;
  switch (band) {
    case Band::Header: units = def.bands.header; break;
    case Band::Detail: units = def.bands.detail; break;
    case Band::Summary: units = def.bands.summary; break;
    case Band::Footer: units = def.bands.footer; break;
  }
  double h = scale_.sy(units);
  for (const auto& o : def.objects) {
    if (o.kind != ObjectKind::Report || o.geometry.band != band || !o.visible) continue;
    h = std::max(h, scale_.sy(o.geometry.y) + nested_height(o, row));
  }
  return h;
}

// The right edge covers placed columns, objects and line end points; for labels it also covers the
// labels across plus their gaps. Three labels of width 200 with a gap of 10 need 620 units.
double LayoutPainter::layout_width() const {
  const auto& def = view_.layout();
  // What is never shown (a hidden column that only carries a value) takes
  // no room: it would only add an empty stretch to scroll to or print.
  auto shown = [](const auto& element) {
    return element.visible || find_expr(element.expressions, "visible") != nullptr;
  };
  int right = 0;
  for (const auto& c : def.columns)
    if (c.placed() && shown(c)) right = std::max(right, c.geometry.x + c.geometry.width);
  for (const auto& o : def.objects)
    if (shown(o))
      right = std::max(right, std::max(o.geometry.x + o.geometry.width, o.kind == ObjectKind::Line ? o.x2 : 0));
  if (def.style == rt::dw::Style::Label && def.label.width > 0)
    right = std::max(right, def.label.width * std::max(1, def.label.across) +
                                def.label.gap_x * std::max(0, def.label.across - 1));
  return scale_.sx(right);
}

// Skipped when hidden for the row; object_rect gives the row's geometry, moved by origin. The save
// and restore keep the pen, brush and font changes local.
void LayoutPainter::paint_object(QPainter& p, const rt::dw::Object& o, long row, QPointF origin) const {
  if (!object_visible(o.name, o.visible, row)) return;
  QRectF r = object_rect(o.name, o.geometry, row).translated(origin);
  const long fg = colour_attr(o.name, "color", o.color, row, o.expressions);
  const long bg = colour_attr(o.name, "background.color", o.background_color, row, o.expressions);
  p.save();
  switch (o.kind) {
    case ObjectKind::Line: {
      const long pen = colour_attr(o.name, "pen.color", o.pen_color, row, o.expressions);
      // The pen width scales with the vertical factor and stays at least one pixel.
      p.setPen(QPen(to_qcolor(pen), std::max(1.0, o.pen_width * scale_.y)));
      // The line ends use the layout geometry directly, not object_rect, so x and y expressions do
      // not move a line.
      p.drawLine(QPointF(origin.x() + scale_.sx(o.geometry.x), origin.y() + scale_.sy(o.geometry.y)),
                 QPointF(origin.x() + scale_.sx(o.x2), origin.y() + scale_.sy(o.y2)));
      break;
    }
    case ObjectKind::Rectangle:
    case ObjectKind::Ellipse: {
      const long pen = colour_attr(o.name, "pen.color", o.pen_color, row, o.expressions);
      const long brush = colour_attr(o.name, "brush.color", o.brush_color, row, o.expressions);
      p.setPen(QPen(to_qcolor(pen), std::max(1.0, o.pen_width * scale_.y)));
      p.setBrush(is_transparent(brush) ? QBrush(Qt::NoBrush) : QBrush(to_qcolor(brush)));
      if (o.kind == ObjectKind::Rectangle) p.drawRect(r);
      else p.drawEllipse(r);
      break;
    }
    case ObjectKind::Picture: {
      QImage image = load_picture(o.text);
      if (!image.isNull()) p.drawImage(r, image);
      break;
    }
    case ObjectKind::Report:
      paint_nested(p, o, row, r);
      break;
    case ObjectKind::GroupBox: {
      // The frame uses the button-face colour in place of kWindowText, darkened. It starts half a
      // line down, so the caption sits across its top edge.
      p.setPen(QPen(to_qcolor(o.pen_color == rt::dw::kWindowText ? kSysButtonFace : o.pen_color).darker(150)));
      QFont f = font_of(o.font);
      QFontMetricsF fm(f);
      p.drawRect(r.adjusted(0, fm.height() / 2, -1, -1));
      p.setFont(f);
      p.setPen(to_qcolor(fg));
      const QString caption = qs(o.text);
      // The caption box starts 8 pixels in and is filled with button face, so the frame line does
      // not run through the text.
      QRectF cap(r.left() + 8, r.top(), fm.horizontalAdvance(caption) + 4, fm.height());
      p.fillRect(cap, to_qcolor(kSysButtonFace));
      p.drawText(cap, Qt::AlignCenter, caption);
      break;
    }
    case ObjectKind::Text:
    case ObjectKind::Compute: {
      if (!is_transparent(bg)) p.fillRect(r, to_qcolor(bg));
      p.setFont(font_of(o.font));
      p.setPen(to_qcolor(fg));
      // Text objects draw their literal text; computed fields ask the engine for the row's display
      // text.
      const std::string text = o.kind == ObjectKind::Text ? o.text : view_.display_text(row, rt::ColumnRef(o.name));
      p.drawText(r, static_cast<int>(qt_align(o.alignment, false)) | Qt::TextSingleLine, qs(text));
      paint_border(p, r, o.border, to_qcolor(fg));
      break;
    }
  }
  p.restore();
}

// A column that is not placed, or is hidden for this row, draws nothing. Colours come from per-row
// expressions where there are any.
void LayoutPainter::paint_column(QPainter& p, const rt::dw::Column& c, long row, QPointF origin) const {
  if (!c.placed() || !object_visible(c.name, c.visible, row)) return;
  QRectF r = object_rect(c.name, c.geometry, row).translated(origin);
  const long fg = colour_attr(c.name, "color", c.color, row, c.expressions);
  const long bg = colour_attr(c.name, "background.color", c.background_color, row, c.expressions);
  p.save();
  if (!is_transparent(bg)) p.fillRect(r, to_qcolor(bg));
  QFont font = font_of(c.font);
  p.setFont(font);
  p.setPen(to_qcolor(fg));
  const rt::dw::EditStyle& e = c.edit;
  const rt::Value value = view_.GetItem(row, rt::ColumnRef(c.name));
  const QFontMetricsF fm(font);
  // Check and radio marks are 90% of the line height, but never taller than the cell.
  const double box = std::min(r.height(), fm.height() * 0.9);
  if (e.kind == rt::dw::EditKind::CheckBox) {
    const bool on = !value.is_null() && value.to_text() == e.on_value;
    QRectF b(r.left() + 2, r.center().y() - box / 2, box, box);
    // A check box without label text in a centred column is drawn in the middle of the cell.
    if (e.checkbox_text.empty() && c.alignment == Align::Center) b.moveLeft(r.center().x() - box / 2);
    p.drawRect(b);
    if (on) {
      QPainterPath tick;
      // The tick's points are fractions of the box, so it scales with the font.
      tick.moveTo(b.left() + box * 0.2, b.top() + box * 0.5);
      tick.lineTo(b.left() + box * 0.42, b.top() + box * 0.75);
      tick.lineTo(b.left() + box * 0.8, b.top() + box * 0.25);
      p.drawPath(tick);
    }
    if (!e.checkbox_text.empty())
      p.drawText(QRectF(b.right() + 4, r.top(), r.right() - b.right() - 4, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                 qs(e.checkbox_text));
  } else if (e.kind == rt::dw::EditKind::RadioButtons && !e.codes.empty()) {
    const int across = std::max(1, e.radio_columns);
    const int lines = static_cast<int>((e.codes.size() + across - 1) / across);
    const double cell_w = r.width() / across;
    const double cell_h = r.height() / lines;
    const std::string data = value.is_null() ? std::string() : value.to_text();
    for (std::size_t i = 0; i < e.codes.size(); ++i) {
      const double x = r.left() + cell_w * static_cast<double>(i % across);
      const double y = r.top() + cell_h * static_cast<double>(i / across);
      QRectF dot(x + 2, y + cell_h / 2 - box / 2, box, box);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(dot);
      // The dot is filled when the stored value's text equals the code's data; a null value fills
      // none.
      if (!value.is_null() && e.codes[i].data == data) {
        p.setBrush(to_qcolor(fg));
        p.drawEllipse(dot.adjusted(box * 0.28, box * 0.28, -box * 0.28, -box * 0.28));
      }
      p.drawText(QRectF(dot.right() + 4, y, cell_w - box - 6, cell_h), Qt::AlignVCenter | Qt::AlignLeft,
                 qs(e.codes[i].display));
    }
  } else {
    const QString text = qs(view_.display_text(row, rt::ColumnRef(c.name)));
    // The text is top-aligned when it is multiline or the box is tall enough for two lines.
    int flags = static_cast<int>(qt_align(c.alignment, e.multiline || holds_several_lines(r.height(), fm)));
    flags |= e.multiline ? Qt::TextWordWrap : Qt::TextSingleLine;
    // A one-pixel inset on each side keeps the text off a border.
    p.drawText(r.adjusted(1, 0, -1, 0), flags, text);
  }
  paint_border(p, r, c.border, to_qcolor(fg));
  p.restore();
}

// Stacks the nested report's header, detail rows and summary from the rect's top-left, in the
// order nested_height measures them; its footer is not painted.
void LayoutPainter::paint_nested(QPainter& p, const rt::dw::Object& o, long row, QRectF rect) const {
  rt::DataView* nested = view_.nested_report(o.name, row);
  if (nested == nullptr) return;
  LayoutPainter inner(*nested, target_);
  double y = rect.top();
  // The nested header is evaluated at its row 1, and its summary at its last row.
  inner.paint_band(p, Band::Header, 1, QPointF(rect.left(), y));
  y += inner.band_height(Band::Header, 1);
  for (long r = 1; r <= nested->RowCount(); ++r) {
    inner.paint_band(p, Band::Detail, r, QPointF(rect.left(), y));
    y += inner.band_height(Band::Detail, r);
  }
  inner.paint_band(p, Band::Summary, nested->RowCount(), QPointF(rect.left(), y));
}

// Columns are drawn after both object passes, so they sit above everything in the band.
void LayoutPainter::paint_band(QPainter& p, Band band, long row, QPointF origin, bool with_columns) const {
  const auto& def = view_.layout();
  // Drawn in the layout's order: rectangles and pictures first so that the
  // texts and columns on top of them stay readable.
  auto background_kind = [](ObjectKind k) {
    return k == ObjectKind::Rectangle || k == ObjectKind::Ellipse || k == ObjectKind::Picture ||
           k == ObjectKind::GroupBox;
  };
  for (const auto& o : def.objects)
    if (o.geometry.band == band && background_kind(o.kind)) paint_object(p, o, row, origin);
  for (const auto& o : def.objects)
    if (o.geometry.band == band && !background_kind(o.kind)) paint_object(p, o, row, origin);
  // With with_columns false, only the band's objects are drawn.
  if (!with_columns) return;
  for (const auto& c : def.columns)
    if (c.geometry.band == band) paint_column(p, c, row, origin);
}

// The size of the whole view as one scroll: header, summary and footer once each, plus every
// detail row. Labels count grid lines instead: 7 rows at 3 across take 3 lines.
QSizeF LayoutPainter::continuous_size() const {
  const auto& def = view_.layout();
  const long rows = view_.RowCount();
  double h = band_height(Band::Header, 1) + band_height(Band::Summary, rows) + band_height(Band::Footer, rows);
  if (def.style == rt::dw::Style::Label && def.label.height > 0) {
    const int across = std::max(1, def.label.across);
    const long lines = (rows + across - 1) / across;
    h += static_cast<double>(lines) * scale_.sy(def.label.height + def.label.gap_y);
  } else {
    for (long r = 1; r <= rows; ++r) h += band_height(Band::Detail, r);
  }
  return QSizeF(layout_width(), h);
}

void LayoutPainter::paint_label_grid(QPainter& p) const {
  const auto& def = view_.layout();
  const int across = std::max(1, def.label.across);
  const double w = scale_.sx(def.label.width + def.label.gap_x);
  const double h = scale_.sy(def.label.height + def.label.gap_y);
  const double top = band_height(Band::Header, 1);
  for (long r = 1; r <= view_.RowCount(); ++r) {
    const long i = r - 1;
    paint_band(p, Band::Detail, r, QPointF(w * static_cast<double>(i % across), top + h * static_cast<double>(i / across)));
  }
}

void LayoutPainter::paint_continuous(QPainter& p) const {
  const auto& def = view_.layout();
  const long rows = view_.RowCount();
  double y = 0;
  // With no rows, the header is evaluated at row 0.
  paint_band(p, Band::Header, std::min(1L, rows), QPointF(0, y));
  y += band_height(Band::Header, 1);
  if (def.style == rt::dw::Style::Label && def.label.height > 0) {
    paint_label_grid(p);
    const int across = std::max(1, def.label.across);
    y += static_cast<double>((rows + across - 1) / across) * scale_.sy(def.label.height + def.label.gap_y);
  } else {
    for (long r = 1; r <= rows; ++r) {
      paint_band(p, Band::Detail, r, QPointF(0, y));
      y += band_height(Band::Detail, r);
    }
  }
  paint_band(p, Band::Summary, rows, QPointF(0, y));
  y += band_height(Band::Summary, rows);
  paint_band(p, Band::Footer, rows, QPointF(0, y));
}

// Pages ------------------------------------------------------------------------------

bool LayoutPainter::fixed_height(Band band) const {
  // A band's height can vary by row only when it holds a visible nested report.
  for (const auto& o : view_.layout().objects)
    if (o.kind == ObjectKind::Report && o.geometry.band == band && o.visible) return false;
  return true;
}

// Splits the rows into pages in one of three ways: a label grid with a fixed count per page, fixed
// heights measured on one page, or heights that vary, walked row by row into firsts_. Everything
// is measured in screen pixels before the fit is applied.
PageLayout::PageLayout(rt::DataView& view, QSizeF printable) : printable_(printable), rows_(view.RowCount()) {
  const LayoutPainter lp(view);
  const auto& def = view.layout();
  // A layout wider than the paper is shrunk to its width: the pages hold
  // more of it, drawn smaller.
  const double width = lp.layout_width();
  // A layout 1200 wide on 800 printable gives a fit of 2/3, and printable_ grows to 1200 wide with
  // its height scaled the same way.
  if (width > printable.width() && printable.width() > 0) {
    fit_ = printable.width() / width;
    printable_ = printable / fit_;
  }
  const double footer_h = lp.band_height(Band::Footer, rows_);
  // The room left for the header and rows above the footer, at least 1.
  const double bottom = std::max(1.0, printable_.height() - footer_h);

  if (def.style == rt::dw::Style::Label && def.label.height > 0) {
    const int across = std::max(1, def.label.across);
    const double h = lp.scale().sy(def.label.height + def.label.gap_y);
    // The number of labels down a page comes from the layout, or else as many as fit: a bottom of
    // 1000 with labels 240 high gives 4.
    const int down = std::max(1, def.label.down > 0 ? def.label.down : static_cast<int>(bottom / std::max(1.0, h)));
    per_page_ = static_cast<long>(across) * down;
    // There is at least one page, even with no rows.
    pages_ = static_cast<int>(std::max(1L, (rows_ + per_page_ - 1) / per_page_));
    return;
  }

  // The rows of one page: placed while they fit under the header, at least
  // one (a row taller than a page gets a page of its own). Answers the height
  // the page then holds.
  auto fill = [&](long& row, auto&& detail_h) {
    // The header is measured at the page's first row, or at row 1 when there are no rows.
    const long page_first = std::min(row, std::max(1L, rows_));
    double y = lp.band_height(Band::Header, page_first);
    bool placed_any = false;
    while (row <= rows_) {
      const double h = detail_h(row);
      // A row goes on when it fits, or when the page holds none yet. With a bottom of 1000, a
      // header of 100 and rows of 300, three rows fit exactly.
      if (y + h > bottom && placed_any) break;
      y += h;
      ++row;
      placed_any = true;
    }
    return std::pair(y, placed_any);
  };
  const double summary_h = lp.band_height(Band::Summary, rows_);
  // The summary can follow the last row when it has no height, when it fits above the bottom, or
  // when that page holds no rows at all.
  auto summary_fits = [&](double y, bool placed_any) { return summary_h <= 0 || y + summary_h <= bottom || !placed_any; };

  if (lp.fixed_height(Band::Detail) && lp.fixed_height(Band::Header)) {
    // One page worked out shows them all.
    const double detail_h = lp.band_height(Band::Detail, 1);
    long row = 1;
    // Filling page one gives the rows per page.
    fill(row, [&](long) { return detail_h; });
    per_page_ = std::max(1L, row - 1);
    const long full_pages = rows_ == 0 ? 1 : (rows_ + per_page_ - 1) / per_page_;
    // The last page is filled again to test the summary. With 25 rows at 10 per page there are 3
    // pages, and the last starts at row 21.
    long last_first = (full_pages - 1) * per_page_ + 1;
    const auto [y, placed_any] = fill(last_first, [&](long) { return detail_h; });
    // A summary that does not fit gets a page of its own.
    summary_alone_ = !summary_fits(y, placed_any);
    pages_ = static_cast<int>(full_pages) + (summary_alone_ ? 1 : 0);
    return;
  }
  // Heights differ by row: walked once.
  long row = 1;
  // Each pass records a page's first row and fills it; the loop ends once every row is placed.
  for (;;) {
    firsts_.push_back(row);
    const auto [y, placed_any] = fill(row, [&](long r) { return lp.band_height(Band::Detail, r); });
    if (row > rows_) {
      summary_alone_ = !summary_fits(y, placed_any);
      // The summary's own page starts at rows_ + 1, so page() gives it no rows.
      if (summary_alone_) firsts_.push_back(rows_ + 1);
      break;
    }
  }
  pages_ = static_cast<int>(firsts_.size());
}

// A page covers rows first..last inclusive, and first > last means none. Only the last page
// carries the summary.
PageLayout::Page PageLayout::page(int index) const {
  Page p;
  const bool last = index == pages_ - 1;
  if (!firsts_.empty()) {
    p.first = firsts_[static_cast<std::size_t>(index)];
    p.last = last ? rows_ : firsts_[static_cast<std::size_t>(index) + 1] - 1;
    // In the walked form, the summary's page ends one row before its first, so it holds no rows.
    if (summary_alone_ && last) p.last = p.first - 1;
  } else if (summary_alone_ && last) {
    p.first = rows_ + 1;
    p.last = rows_;
  } else {
    p.first = static_cast<long>(index) * per_page_ + 1;
    p.last = std::min(rows_, p.first + per_page_ - 1);
  }
  p.summary = last;
  return p;
}

// An A4 page with the layout's margins converted from screen pixels to points at px × 72 /
// kScreenDpi. Orientation 1 is landscape, any other value portrait.
QPageLayout page_layout_of(const rt::DataView& view) {
  const auto& def = view.layout();
  const LayoutScale s = scale_of(def);
  const auto& m = def.print.margins;
  auto pt = [](double px) { return px * 72.0 / kScreenDpi; };
  const QPageLayout::Orientation orientation =
      def.print.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
  return QPageLayout(QPageSize(QPageSize::A4), orientation,
                     QMarginsF(pt(s.sx(m.left)), pt(s.sy(m.top)), pt(s.sx(m.right)), pt(s.sy(m.bottom))),
                     QPageLayout::Point);
}

// Inside the scaled painter, coordinates are unshrunk layout pixels, which is why the footer is
// anchored to printable_, already divided by the fit.
void LayoutPainter::paint_page(QPainter& p, const PageLayout& pages, int index, QPointF page_origin) const {
  // Drawn at the page's fit: a layout wider than the paper comes out smaller
  // and whole.
  p.save();
  p.translate(page_origin);
  p.scale(pages.fit(), pages.fit());
  const auto& def = view_.layout();
  const PageLayout::Page page = pages.page(index);
  const long rows = view_.RowCount();
  const double footer_h = band_height(Band::Footer, rows);
  if (def.style == rt::dw::Style::Label && def.label.height > 0) {
    const int across = std::max(1, def.label.across);
    const double w = scale_.sx(def.label.width + def.label.gap_x);
    const double h = scale_.sy(def.label.height + def.label.gap_y);
    for (long r = page.first; r <= page.last; ++r) {
      // The index counts from the page's first row, so each page's labels start at its top-left.
      const long i = r - page.first;
      paint_band(p, Band::Detail, r, QPointF(w * static_cast<double>(i % across), h * static_cast<double>(i / across)));
    }
  } else {
    // The header is evaluated at the page's first row, clamped to a row that exists.
    const long page_first = std::min(page.first, std::max(1L, rows));
    double y = 0;
    paint_band(p, Band::Header, page_first, QPointF(0, y));
    y += band_height(Band::Header, page_first);
    for (long r = page.first; r <= page.last; ++r) {
      paint_band(p, Band::Detail, r, QPointF(0, y));
      y += band_height(Band::Detail, r);
    }
    if (page.summary) paint_band(p, Band::Summary, rows, QPointF(0, y));
  }
  if (footer_h > 0)
    paint_band(p, Band::Footer, std::max(1L, page.last), QPointF(0, pages.printable().height() - footer_h));
  p.restore();
}

// Printing --------------------------------------------------------------------------

namespace {

// The page set-up the definition asks for, in points.
void apply_print_settings(const rt::DataView& view, QPrinter& printer) {
  // Margins always come from the layout. Orientation 1 sets landscape, 2 sets portrait, and any
  // other value leaves the printer's own.
  const auto& def = view.layout();
  const QPageLayout wanted = page_layout_of(view);
  printer.setPageMargins(wanted.margins(QPageLayout::Point), QPageLayout::Point);
  if (def.print.orientation == 1) printer.setPageOrientation(QPageLayout::Landscape);
  else if (def.print.orientation == 2) printer.setPageOrientation(QPageLayout::Portrait);
  if (!def.print.document_name.empty()) printer.setDocName(qs(def.print.document_name));
}

}  // namespace

// Answers -1 when painting cannot begin, and 1 otherwise. The painter is scaled so that one unit
// is one pixel at kScreenDpi, and the paint rect is measured at the same resolution, so PageLayout
// and the painter work in the same pixels.
int print_view(rt::DataView& view, QPrinter& printer) {
  apply_print_settings(view, printer);
  QPainter p;
  if (!p.begin(&printer)) return -1;
  const double device_scale = printer.resolution() / kScreenDpi;
  p.scale(device_scale, device_scale);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRect printable = printer.pageLayout().paintRectPixels(static_cast<int>(kScreenDpi));
  const PageLayout pages(view, printable.size());
  const LayoutPainter lp(view, TextTarget::Document);
  for (int i = 0; i < pages.count(); ++i) {
    // Every page after the first starts with newPage.
    if (i > 0) printer.newPage();
    lp.paint_page(p, pages, i, QPointF(0, 0));
  }
  p.end();
  return 1;
}

// A high-resolution A4 PDF; print_view then applies the layout's margins, orientation and document
// name.
int print_to_pdf(rt::DataView& view, const std::string& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(qs(path));
  printer.setPageSize(QPageSize(QPageSize::A4));
  return print_view(view, printer);
}

}  // namespace ui
