// d_product_brandlist: the host's brand list behind the brand drop-downs.
//
// Brand names, shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_brandlist() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_product_brandlist", "pname",
                         "select pname from brands order by pname asc");
  return def;
}

}  // namespace dataviews
