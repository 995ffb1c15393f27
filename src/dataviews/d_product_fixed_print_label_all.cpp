// d_product_fixed_print_label_all: the QR-code labels of every asset.
//
// The same card as the label of one asset, the same texts, columns and layout,
// with one label per asset: no argument and no row condition. The register
// keeps a hidden control on it, but nothing retrieves or prints it. Nothing is
// ever written through it either.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_label_all() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_label_all";
    parts::label_card(d);
    d.select = parts::kAssetSelect;
    return d;
  }();
  return def;
}

}  // namespace dataviews
