// d_product_intlist: the host's list of units of measure behind the unit
// drop-downs.
//
// Unit names, shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_intlist() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_product_intlist", "pname",
                         "select pname from units order by pname asc");
  return def;
}

}  // namespace dataviews
