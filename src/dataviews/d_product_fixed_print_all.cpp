// d_product_fixed_print_all: the asset information sheets of every asset
// that has accessories.
//
// The same sheet as that of one asset with its accessories, the same texts,
// columns and layout, without an argument or a condition beyond the join:
// one row per accessory of any asset, in the order the database returns them.
// No screen uses it, and nothing is ever written through it.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_all() {
  static const rt::DwDefinition def = [] {
    rt::dw::Definition d;
    d.name = "d_product_fixed_print_all";
    parts::asset_sheet_with_accessories(d);
    return d;
  }();
  return def;
}

}  // namespace dataviews
