// The printed asset information sheet and the QR label show every label
// text whole: each text object is at least as wide as its text in the font
// the painter draws it with, so no caption is cut off on the page or in the
// preview.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QString>

#include <string>

#include "dataviews/dataviews.h"
#include "runtime/dataview/definition.h"
#include "ui/units.h"

namespace {

TEST(PrintedTexts, EveryCaptionOfTheSheetsAndTheLabelFitsItsBox) {
  dataviews::register_all();
  for (const char* name : {"d_product_fixed_print", "d_product_fixed_print_append", "d_product_fixed_print_label_one",
                           "d_product_fixed_print_label_all"}) {
    SCOPED_TRACE(name);
    const rt::dw::Definition* d = rt::dw::find_definition(name);
    ASSERT_NE(d, nullptr);
    const ui::LayoutScale scale = ui::scale_of(*d);
    for (const rt::dw::Object& o : d->objects) {
      if (o.kind != rt::dw::ObjectKind::Text || o.text.empty()) continue;
      const double needed = QFontMetricsF(ui::paint_font(o.font)).horizontalAdvance(QString::fromStdString(o.text));
      EXPECT_LE(needed, scale.sx(o.geometry.width)) << o.name << " \"" << o.text << "\"";
    }
  }
}

}  // namespace
