// d_product_fixed_change_add: the change entry form of the change window.
//
// One change record: six attributes of the asset as they were before the
// change and as they are after it. Only the after-values, the reason, the date
// and the remark have fields; the window fills the before-values, the asset
// number and the operator of a new record, and its save writes the six
// after-values into the asset as well. The database generates `id`; the other
// seventeen columns are written. The date changes only through the date
// picker, and the keeper list is narrowed to the chosen department by the
// window.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_change_add() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_change_add";
    d.style = Style::FreeForm;
    d.select =
        "select id, num, reason, mdate, p_states, p_statesend, "
        "p_savedepartment, p_savedepartmentend, p_address, p_addressend, "
        "p_total, p_totalend, p_qty, p_qtyend, keyman, p_content, "
        "p_saveperson, p_savepersonend from Product_fixed_change "
        "where Product_fixed_change.id = :id";
    d.arguments = {{"id", ArgType::Long}};
    d.update_table = "Product_fixed_change";
    d.bands = {.detail = 1380};

    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("reason", 255).at(352, 196, 1467, 288).tab(10).limit(255),
        char_column("mdate", 10).at(352, 48, 535, 80).limit(10),
        char_column("p_states", 50),
        char_column("p_statesend", 50).at(1275, 48, 535, 80).tab(20)
            .ddlb(parts::usage_states()),
        char_column("p_savedepartment", 50),
        char_column("p_savedepartmentend", 50).at(352, 552, 535, 80).tab(30)
            .dddw("d_department_list", "name", "name"),
        char_column("p_address", 255),
        char_column("p_addressend", 255).at(352, 848, 1467, 80).tab(40).limit(255),
        decimal_column("p_total", 6),
        decimal_column("p_totalend", 6).at(1275, 700, 535, 80).tab(50),
        long_column("p_qty"),
        long_column("p_qtyend").at(352, 700, 535, 80).tab(60),
        char_column("keyman", 50),
        char_column("p_content", 255).at(352, 996, 1467, 352).tab(70).limit(255),
        char_column("p_saveperson", 50),
        char_column("p_savepersonend", 50).at(1275, 552, 535, 80).tab(80)
            .dddw("d_employee_listdownall", "name", "name"),
    };
    parts::entry_columns(d);
    d.objects = {
        text("mdate_t", "变更日期：").at(20, 58, 320, 60),
        text("p_statesend_t", "使用状态：").at(940, 58, 320, 60),
        text("reason_t", "变更原因：").at(20, 206, 320, 60),
        text("p_savedepartmentend_t", "保管部门：").at(20, 562, 320, 60),
        text("p_savepersonend_t", "保管人：").at(940, 562, 320, 60),
        text("p_qtyend_t", "数量：").at(20, 710, 320, 60),
        text("p_totalend_t", "资产原值：").at(940, 710, 320, 60),
        text("p_addressend_t", "存放地点：").at(20, 858, 320, 60),
        text("p_content_t", "备注：").at(20, 1006, 320, 60),
    };
    for (auto& o : d.objects) o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
