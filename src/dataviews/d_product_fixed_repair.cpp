// d_product_fixed_repair: the repair list on the sub-record pane.
//
// A read-only grid of one asset's repair records, newest first. The repair
// state shows through its code table ("维修中" for "0", "已修好" for "1"), so
// the list reads the state, not the stored digit. It names its table and key,
// but the pane deletes records with a statement of its own and nothing updates
// through the list. The repair cost's mask comes from the list's constructor.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_repair() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_repair";
    d.style = Style::Grid;
    d.select =
        "select id, num, mdate, reason, p_qty, devdate, p_price, p_content1, "
        "p_content2, p_repairstates, keyman from Product_fixed_repair "
        "where Product_fixed_repair.num = :as_id "
        "order by Product_fixed_repair.id desc";
    d.arguments = {{"as_id", ArgType::String}};
    d.update_table = "Product_fixed_repair";
    d.bands = {.header = 92, .detail = 104};
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("mdate", 10).at(164, 8, 489, 84).limit(10),
        char_column("reason", 255).at(662, 8, 631, 84).limit(255),
        long_column("p_qty").at(1302, 8, 421, 84).align(Align::Right),
        char_column("devdate", 10).at(1732, 8, 494, 84).limit(10),
        decimal_column("p_price", 6).at(2235, 8, 494, 84).align(Align::Right),
        char_column("p_content1", 255).at(2738, 8, 562, 84).limit(255),
        char_column("p_content2", 255).at(3309, 8, 521, 84).limit(255),
        char_column("p_repairstates", 1).at(3839, 8, 352, 84).align(Align::Center)
            .ddlb({{"维修中", "0"}, {"已修好", "1"}}),
        char_column("keyman", 50).at(4200, 8, 384, 84).limit(50),
    };
    parts::zebra_rows(d);
    d.objects = {parts::row_number(84)};
    parts::column_headers(d, 16, {
        {"mdate", "维修日期"},
        {"reason", "故障描述"},
        {"p_qty", "维修数量"},
        {"devdate", "送修日期"},
        {"p_price", "维修费用"},
        {"p_content1", "备注1"},
        {"p_content2", "备注2"},
        {"p_repairstates", "维修状态"},
        {"keyman", "操作员"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
