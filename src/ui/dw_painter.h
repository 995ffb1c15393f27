// Painting a data view's layout: the bands of a definition drawn for a row
// with its texts, computed fields, lines, rectangles, pictures, columns and
// nested reports, exactly where the layout places them.
//
// One painter serves the screen (the free-form form paints its static objects
// with it, label and composite views and the print preview paint everything)
// and the printer (pages with the header band repeated, the detail rows, the
// summary after the last row, the footer at each page's foot; label style
// places one label per row, several across and down a page). It reads the view
// as it stands, with every Modify applied, and never changes a value.
//
// Coordinates are 96-dpi pixels (see units.h); a printer is painted through a
// painter scaled to its resolution.
#pragma once

#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

#include "runtime/dataview/dataview.h"
#include "ui/units.h"

class QPainter;
class QPrinter;

namespace ui {

// The pages of a print: which rows each page holds, worked out once for the
// view's rows and a page's printable area (96-dpi pixels) and shared by the
// printer and the screen's preview. Each page repeats the header band, holds
// its detail rows, the last one the summary too (or a page of its own when
// the summary does not fit), and the footer stands at each page's foot; a
// label view places its labels across and down each page.
//
// When every detail row is equally high (no nested report in the detail or
// header band) the pages follow from arithmetic, at the same cost for a
// thousand rows as for a hundred thousand; otherwise the rows' heights are
// walked once.
class PageLayout {
 public:
  struct Page {
    long first = 1;        // the first detail row on the page
    long last = 0;         // the last one (less than first: none)
    bool summary = false;  // the summary follows the rows
  };

  PageLayout() = default;
  PageLayout(rt::DataView& view, QSizeF printable);

  int count() const { return pages_; }
  Page page(int index) const;
  // The printable area in the layout's own pixels (larger than the paper's
  // when the layout is shrunk to fit it).
  QSizeF printable() const { return printable_; }
  // The factor a page is drawn at: below 1 when the layout is wider than the
  // paper, so that no column is cut off at the paper's right edge.
  double fit() const { return fit_; }

 private:
  QSizeF printable_;
  double fit_ = 1.0;
  long rows_ = 0;
  int pages_ = 1;
  long per_page_ = 0;          // rows per page when all rows are equally high
  std::vector<long> firsts_;   // otherwise the first row of each page
  bool summary_alone_ = false;  // the summary has the last page to itself
};

// The page set-up a view's print settings ask for (paper, orientation,
// margins), on A4 where they leave the paper to the printer.
QPageLayout page_layout_of(const rt::DataView& view);

// Where a painter's texts go: the screen, or a document (a print, a PDF),
// whose text must read back as it was drawn (pdf_fonts.h).
enum class TextTarget { Screen, Document };

class LayoutPainter {
 public:
  explicit LayoutPainter(rt::DataView& view, TextTarget target = TextTarget::Screen);

  const LayoutScale& scale() const { return scale_; }
  // The band's height for `row` in pixels; a nested report inside it makes
  // it as tall as the report's rows need.
  double band_height(rt::dw::Band band, long row) const;
  // The width the layout covers, in pixels (the rightmost object's edge).
  double layout_width() const;

  // Paints the band for `row` with its top-left corner at `origin`. Columns
  // are left out when the caller shows them with editors of its own.
  void paint_band(QPainter& p, rt::dw::Band band, long row, QPointF origin, bool with_columns = true) const;
  void paint_object(QPainter& p, const rt::dw::Object& o, long row, QPointF origin) const;
  void paint_column(QPainter& p, const rt::dw::Column& c, long row, QPointF origin) const;

  // Header, every detail row and the summary, one under the other, as the
  // screen shows a label or composite view; label style lays the rows out
  // across. The size that takes, and the painting.
  QSizeF continuous_size() const;
  void paint_continuous(QPainter& p) const;

  // One page of a print, its printable area's top-left corner at `origin`.
  void paint_page(QPainter& p, const PageLayout& pages, int index, QPointF origin) const;

  // Whether the band is equally high for every row (no nested report in it).
  bool fixed_height(rt::dw::Band band) const;

  // The rectangle of a column or object in the band, in pixels, for `row`
  // (expressions on the position evaluated).
  QRectF object_rect(const std::string& name, const rt::dw::Geometry& g, long row) const;
  // Whether the object shows for `row` (its visible flag or expression).
  bool object_visible(const std::string& name, bool visible, long row) const;

 private:
  // The row expressions of the column or object of that name, or null.
  const std::vector<rt::dw::AttributeExpression>* expressions_of(const std::string& name) const;
  double nested_height(const rt::dw::Object& o, long row) const;
  void paint_nested(QPainter& p, const rt::dw::Object& o, long row, QRectF rect) const;
  long colour_attr(const std::string& name, const char* attribute, long fallback, long row,
                   const std::vector<rt::dw::AttributeExpression>& expressions) const;
  void paint_label_grid(QPainter& p) const;
  QFont font_of(const rt::dw::Font& font) const;

  rt::DataView& view_;
  LayoutScale scale_;
  TextTarget target_;
};

// Whether a box of that height (pixels) holds more than one line of the
// font's text. Such a box reads as a box of several lines, and its text
// starts at the top, as the platform's edit boxes start theirs; a box of one
// line centres its text.
bool holds_several_lines(double height, const QFontMetricsF& metrics);

// A picture file, loaded once per path and modification time; a null image
// when the file is missing or unreadable. The path is given the runtime's way.
QImage load_picture(const std::string& runtime_path);
// The same picture as an icon; a null icon when there is none.
QIcon load_icon(const std::string& runtime_path);

// Prints every row of the view on the printer as its layout says: page
// margins, orientation and paper from the definition's print settings. 1 when
// printed, -1 when the printer could not be opened.
int print_view(rt::DataView& view, QPrinter& printer);
// The same print written as a PDF file.
int print_to_pdf(rt::DataView& view, const std::string& path);

}  // namespace ui
