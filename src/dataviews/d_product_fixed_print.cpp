// d_product_fixed_print: the asset information sheet of one asset, without
// accessories.
//
// The whole form lies in the header band, so it prints once per page with the
// values of the page's first row; the detail band is empty. Every field prints
// its stored text: the lists bound to the choice columns show and store the
// same value, so a value outside a list prints unchanged. The money and rate
// columns carry the general format here; the print sets their masks from the
// host settings, and it replaces the company placeholder on every print. No
// picture belongs to the sheet, and nothing is ever written through it.
#include "dataviews/dataviews.h"

#include <string>

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print";
    parts::asset_sheet(d);
    d.select = std::string(parts::kAssetSelect) + " where Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.update_table = "Product_fixed";
    d.bands.detail = 8;
    return d;
  }();
  return def;
}

}  // namespace dataviews
