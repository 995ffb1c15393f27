// d_product_sort_fixedlist: the category names, the drop-down list of every
// category column (the asset card, the record windows' asset header and the
// printed sheets).
//
// One column, the name, shown and stored alike, so an asset holds the
// category's name itself. The list offers the names in display order (equal
// order codes in the order the categories were added) and never writes.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_sort_fixedlist() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_sort_fixedlist";
    d.style = Style::Tabular;
    d.select = "select lvname from product_sort_fixed order by sort asc, id asc";
    d.bands = {.header = 0, .detail = 88};
    d.color = kWindowBackground;
    d.columns = {
        char_column("lvname", 50).key().at(27, 8, 914, 80).limit(50),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
