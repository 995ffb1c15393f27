// d_product_fixed_append: the accessory list on the sub-record pane.
//
// A read-only grid of one asset's accessories, newest first. The remark is not
// listed; `id` and `num` travel in the row without a cell, since the pane's
// commands work on the current row's `id`. The list names its table and key
// but nothing updates through it. The number masks come from the list's
// constructor.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_append() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_append";
    d.style = Style::Grid;
    d.select =
        "select id, num, p_name, p_size, p_place, p_int, p_qty, p_price, p_total "
        "from Product_fixed_append where num = :as_num order by id desc";
    d.arguments = {{"as_num", ArgType::String}};
    d.update_table = "Product_fixed_append";
    d.bands = {.header = 92, .detail = 84};
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("p_name", 255).at(164, 8, 600, 68),
        char_column("p_size", 50).at(773, 8, 400, 68),
        char_column("p_place", 50).at(1182, 8, 400, 68),
        char_column("p_int", 50).at(1591, 8, 300, 68),
        decimal_column("p_qty", 6).at(1900, 8, 300, 68).align(Align::Right),
        decimal_column("p_price", 6).at(2209, 8, 350, 68).align(Align::Right),
        decimal_column("p_total", 6).at(2568, 8, 400, 68).align(Align::Right),
    };
    parts::zebra_rows(d);
    d.objects = {parts::row_number(68)};
    parts::column_headers(d, 8, {
        {"p_name", "附件名称"},
        {"p_size", "规格"},
        {"p_place", "产地"},
        {"p_int", "计量单位"},
        {"p_qty", "数量"},
        {"p_price", "单价"},
        {"p_total", "金额"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
