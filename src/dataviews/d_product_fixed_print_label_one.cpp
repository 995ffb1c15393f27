// d_product_fixed_print_label_one: the QR-code label of one asset.
//
// A small card in pixels: six label texts with their values on the left and
// the picture `p_1` on the right, which the label print points at the QR bitmap
// it has just written. The picture has no file of its own, so a label printed
// from a layout without `p_1` simply carries no code. It names its update
// table and key like every asset view, but nothing is ever written through it.
#include "dataviews/dataviews.h"

#include <string>

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_label_one() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_label_one";
    parts::label_card(d);
    d.select = std::string(parts::kAssetSelect) + " where Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    return d;
  }();
  return def;
}

}  // namespace dataviews
