// d_product_brandlist: the host's brand list behind the brand drop-downs.
//
// Brand names, shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_brandlist() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_brandlist";
    d.style = Style::Tabular;
    d.select = "select pname from brands order by pname asc";
    d.bands = {.detail = 84};
    d.columns = {
        char_column("pname", 50).at(9, 8, 900, 68).limit(50),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
