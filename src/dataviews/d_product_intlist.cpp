// d_product_intlist: the host's list of units of measure behind the unit
// drop-downs.
//
// Unit names, shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_intlist() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_intlist";
    d.style = Style::Tabular;
    d.select = "select pname from units order by pname asc";
    d.bands = {.detail = 84};
    d.columns = {
        char_column("pname", 50).at(9, 8, 900, 68).limit(50),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
