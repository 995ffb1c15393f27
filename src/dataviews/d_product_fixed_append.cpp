// d_product_fixed_append: the accessory list on the sub-record pane.
//
// A read-only grid of one asset's accessories, newest first. The remark is not
// listed; `id` and `num` travel in the row without a cell, since the pane's
// commands work on the current row's `id`. The list names its table and key
// but nothing updates through it. The number masks come from the list's
// constructor.
#include "dataviews/dataviews.h"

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
    for (auto& c : d.columns)
      if (c.placed()) c.expr("background.color", kZebra);
    d.objects = {
        compute("compute_1", "getrow()").at(9, 8, 146, 68).text_color(kBlue)
            .align(Align::Center),
        text("p_name_t", "附件名称").band(Band::Header).at(164, 8, 600, 60),
        text("p_size_t", "规格").band(Band::Header).at(773, 8, 400, 60),
        text("p_place_t", "产地").band(Band::Header).at(1182, 8, 400, 60),
        text("p_int_t", "计量单位").band(Band::Header).at(1591, 8, 300, 60),
        text("p_qty_t", "数量").band(Band::Header).at(1900, 8, 300, 60),
        text("p_price_t", "单价").band(Band::Header).at(2209, 8, 350, 60),
        text("p_total_t", "金额").band(Band::Header).at(2568, 8, 400, 60),
    };
    for (auto& o : d.objects)
      if (o.geometry.band == Band::Header) o.align(Align::Center);
    return d;
  }();
  return def;
}

}  // namespace dataviews
