// d_product_brandlist: the host's brand list behind the brand drop-downs.
//
// The brands of the host's table together with every brand an asset holds,
// so that a brand typed on one asset is offered on the next: each name once,
// trimmed, in name order, blanks left out; the assets' brands are read from
// the asset table's index. Shown and stored alike. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_brandlist() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_product_brandlist", "pname",
                         "select trim(pname) as pname from (select pname from brands "
                         "union all select distinct p_brand from Product_fixed) as offered "
                         "where trim(pname) <> '' group by trim(pname) order by pname asc");
  return def;
}

}  // namespace dataviews
