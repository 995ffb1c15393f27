// d_product_fixed_append_add: the accessory entry form of the accessory window.
//
// One accessory row, written back to its table by the database-generated key
// `id`, which an INSERT never gives. The amount cannot be typed: the window
// computes it from quantity and unit price while the user types, and sets the
// three number masks when the form is constructed. The window fills `num` of a
// new row; it has no field.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_append_add() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_append_add";
    d.style = Style::FreeForm;
    d.select =
        "select id, num, p_name, p_size, p_place, p_int, p_qty, p_price, "
        "p_total, p_content from Product_fixed_append "
        "where Product_fixed_append.id = :id";
    d.arguments = {{"id", ArgType::Long}};
    d.update_table = "Product_fixed_append";
    d.bands = {.detail = 1180};

    // Labels end at x 343 in the left column and at x 1340 in the right one.
    d.columns = {
        long_column("id").key().identity(),
        parts::record_asset_number(),
        char_column("p_name", 255).at(347, 40, 1632, 80).tab(10).limit(255),
        char_column("p_size", 50).at(347, 188, 1632, 80).tab(20).limit(50),
        char_column("p_place", 50).at(347, 336, 1632, 80).tab(30).limit(50),
        char_column("p_int", 50).at(347, 484, 617, 80).tab(40)
            .dddw("d_product_intlist", "pname", "pname"),
        decimal_column("p_qty", 6).at(1358, 480, 617, 80).tab(50),
        decimal_column("p_price", 6).at(347, 628, 617, 80).tab(60),
        decimal_column("p_total", 6).at(1358, 628, 617, 80),
        char_column("p_content", 255).at(347, 772, 1632, 380).tab(70).limit(255).multiline(),
    };
    parts::entry_columns(d);
    d.objects = {
        text("p_name_t", "配件名称：").at(23, 50, 320, 60),
        text("p_size_t", "规格：").at(23, 198, 320, 60),
        text("p_place_t", "产地：").at(23, 346, 320, 60),
        text("p_int_t", "计量单位：").at(23, 494, 320, 60),
        text("p_qty_t", "数量：").at(1020, 490, 320, 60),
        text("p_price_t", "单价：").at(23, 638, 320, 60),
        text("p_total_t", "总金额：").at(1020, 638, 320, 60),
        text("p_content_t", "备注：").at(23, 782, 320, 60),
    };
    for (auto& o : d.objects) o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
