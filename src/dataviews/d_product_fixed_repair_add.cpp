// d_product_fixed_repair_add: the repair entry form of the repair window.
//
// One repair record, written back by the database-generated key `id`. The two
// dates take no typing (the window fills them from its date picker); the
// repair state is a pair of option buttons storing "0" (under repair) and "1"
// (repaired). The window fills `num` and the operator `keyman` of a new
// record; neither has a field.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_repair_add() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_repair_add";
    d.style = Style::FreeForm;
    d.select =
        "select id, num, mdate, reason, p_qty, devdate, p_price, p_content1, "
        "p_content2, p_repairstates, keyman from Product_fixed_repair "
        "where Product_fixed_repair.id = :id";
    d.arguments = {{"id", ArgType::Long}};
    d.update_table = "Product_fixed_repair";
    d.bands = {.header = 0, .detail = 1404, .summary = 0, .footer = 0};

    d.columns = {
        long_column("id").key().identity(),
        parts::record_asset_number(),
        char_column("mdate", 10).at(430, 32, 416, 84).limit(10),
        char_column("reason", 255).at(430, 176, 1298, 260).tab(10).limit(255)
            .multiline(),
        long_column("p_qty").at(430, 492, 416, 84).tab(20).align(Align::Right),
        char_column("devdate", 10).at(1307, 28, 416, 84).limit(10),
        decimal_column("p_price", 6).at(1307, 492, 416, 84).tab(30)
            .align(Align::Right),
        char_column("p_content1", 255).at(430, 636, 1298, 260).tab(40).limit(255)
            .multiline(),
        char_column("p_content2", 255).at(430, 964, 1298, 260).tab(50).limit(255)
            .multiline(),
        char_column("p_repairstates", 1).at(430, 1280, 594, 84).tab(60)
            .radio({{"维修中", "0"}, {"已修好", "1"}}, 2),
        char_column("keyman", 50),
    };
    parts::entry_columns(d);
    // Labels 320 x 60, right-aligned, level with their columns: the left
    // column's at x 101, the right column's at x 978.
    d.objects = {
        text("mdate_t", "维修日期：").at(101, 44, 320, 60),
        text("devdate_t", "送修日期：").at(978, 40, 320, 60),
        text("reason_t", "故障描述：").at(101, 188, 320, 60),
        text("p_qty_t", "维修数量：").at(101, 504, 320, 60),
        text("p_price_t", "维修费用：").at(978, 504, 320, 60),
        text("p_content1_t", "修理描述：").at(101, 648, 320, 60),
        text("p_content2_t", "备注：").at(101, 976, 320, 60),
        text("p_repairstates_t", "维修状态：").at(101, 1292, 320, 60),
    };
    for (auto& o : d.objects) o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
