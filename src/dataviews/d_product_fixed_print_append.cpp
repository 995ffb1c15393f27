// d_product_fixed_print_append: the asset information sheet of one asset with
// its accessories.
//
// The asset's form is the same as on the sheet without accessories and lies in
// the header band, so it repeats at the top of every page; the detail band
// holds one block per accessory. The join yields one row per accessory with
// the asset's columns repeated, in the order the database returns them, and no
// row at all for an asset without accessories (the print then uses the sheet
// without accessories). Nothing is written through it.
#include "dataviews/dataviews.h"

#include <string>

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_append() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_append";
    parts::asset_sheet_with_accessories(d);
    d.select += " and Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    return d;
  }();
  return def;
}

}  // namespace dataviews
