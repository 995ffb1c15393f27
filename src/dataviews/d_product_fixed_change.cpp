// d_product_fixed_change: the change list on the sub-record pane.
//
// A read-only grid of one asset's change records, newest first, each
// before-value directly followed by its after-value. Only the after-quantity
// and after-cost get masks (from the list's constructor); the before-values
// keep the general format. Nothing updates through the list.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_change() {
  // The definition is built once, on the first call, as a function-local static; every later call
  // returns a reference to that same object, which lives until the program ends.
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_change";
    d.style = Style::Grid;
    // Descending `id` puts the highest id in the first row; only rows whose `num` equals the
    // argument are read.
    d.select =
        "select id, num, mdate, reason, p_states, p_statesend, p_savedepartment, "
        "p_savedepartmentend, p_saveperson, p_savepersonend, p_address, "
        "p_addressend, p_total, p_totalend, p_qty, p_qtyend, keyman, p_content "
        "from Product_fixed_change where num = :as_id order by id desc";
    // A String, because it is matched against `num`, the asset number kept as text, not against
    // the numeric `id`.
    d.arguments = {{"as_id", ArgType::String}};
    d.update_table = "Product_fixed_change";
    // Detail cells sit at y 8 and are 68 high, so they end at 76, inside the 84 band.
    d.bands = {.header = 92, .detail = 84};
    // `id` and `num` get no position, so they have no cell. Each next cell starts 9 past the
    // previous one's right edge: 1102 + 380 + 9 = 1491 for `p_statesend`.
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("mdate", 10).at(164, 8, 320, 68),
        char_column("reason", 255).at(493, 8, 600, 68),
        char_column("p_states", 50).at(1102, 8, 380, 68),
        char_column("p_statesend", 50).at(1491, 8, 380, 68),
        char_column("p_savedepartment", 50).at(1880, 8, 380, 68),
        char_column("p_savedepartmentend", 50).at(2269, 8, 380, 68),
        char_column("p_saveperson", 50).at(2658, 8, 420, 68),
        char_column("p_savepersonend", 50).at(3087, 8, 420, 68),
        char_column("p_address", 255).at(3516, 8, 500, 68),
        char_column("p_addressend", 255).at(4025, 8, 500, 68),
        decimal_column("p_total", 6).at(4534, 8, 480, 68).align(Align::Right),
        decimal_column("p_totalend", 6).at(5023, 8, 480, 68).align(Align::Right),
        long_column("p_qty").at(5512, 8, 380, 68).align(Align::Right),
        long_column("p_qtyend").at(5901, 8, 380, 68).align(Align::Right),
        char_column("keyman", 50).at(6290, 8, 300, 68),
        char_column("p_content", 255).at(6599, 8, 600, 68),
    };
    parts::zebra_rows(d);
    // The row-number height of 68 matches the detail cells.
    d.objects = {parts::row_number(68)};
    // Headers use y 8 and are listed only for positioned columns, so `id` and `num` get none.
    parts::column_headers(d, 8, {
        {"mdate", "变更日期"},
        {"reason", "变更原因"},
        {"p_states", "变更前-状况"},
        {"p_statesend", "变更后-状况"},
        {"p_savedepartment", "变更前-部门"},
        {"p_savedepartmentend", "变更后-部门"},
        {"p_saveperson", "变更前-保管人"},
        {"p_savepersonend", "变更后-保管人"},
        {"p_address", "变更前-存放地点"},
        {"p_addressend", "变更后-存放地点"},
        {"p_total", "变更前-资产原值"},
        {"p_totalend", "变更后-资产原值"},
        {"p_qty", "变更前-数量"},
        {"p_qtyend", "变更后-数量"},
        {"keyman", "操作员"},
        {"p_content", "备注"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
