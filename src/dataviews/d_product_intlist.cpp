// d_product_intlist: the host's list of units of measure behind the unit
// drop-downs.
//
// The units of the host's table together with every unit an asset holds, so
// that a unit typed on one asset is offered on the next: each name once,
// trimmed, in name order, blanks left out; the assets' units are read from
// the asset table's index. Shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_intlist() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_product_intlist", "pname",
                         "select trim(pname) as pname from (select pname from units "
                         "union all select distinct p_int from Product_fixed) as offered "
                         "where trim(pname) <> '' group by trim(pname) order by pname asc");
  return def;
}

}  // namespace dataviews
