// d_product_fixed_info: the asset header on the left of every record window.
//
// Shows ten fields of the asset that a record belongs to, one under the other,
// and takes no input at all (every field has tab order 0). It reads the same
// thirty columns as the printed sheet; its update settings are never used,
// since no record window writes through the header. The loan window copies the
// custodian and the custodian department of its row into a new loan.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_info() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_info";
    d.style = Style::FreeForm;
    d.select =
        "select p_id, p_name, p_sn, p_sort, p_brand, p_supplier, "
        "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, "
        "p_states, p_useperson, p_int, p_total, p_qty, p_maxyear, p_price, "
        "p_oldtotal, p_makedate, p_usedate, p_oldrate, p_indate, p_content1, "
        "p_content2, p_content3, p_content4, p_yearrate, p_monthrate, sort "
        "from Product_fixed where Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.update_table = "Product_fixed";
    d.bands = {.detail = 1180};

    // Fields at x 398, 827 x 76, the first at y 32 and each next 116 lower.
    d.columns = {
        char_column("p_id", 50).key().at(398, 32, 827, 76),
        char_column("p_name", 255).at(398, 148, 827, 76),
        char_column("p_sn", 100),
        char_column("p_sort", 50).at(398, 264, 827, 76)
            .dddw("d_product_sort_fixedlist", "lvname", "lvname"),
        char_column("p_brand", 50),
        char_column("p_supplier", 50),
        char_column("p_savedepartment", 50).at(398, 380, 827, 76)
            .dddw("d_department_list", "name", "name"),
        char_column("p_saveperson", 50).at(398, 496, 827, 76)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("p_address", 255).at(398, 612, 827, 76),
        char_column("p_addtype", 50).at(398, 844, 827, 76)
            .ddlb({{"分配", "分配"}, {"自购", "自购"}, {"借用", "借用"}, {"租用", "租用"}}),
        char_column("p_oldtype", 50).at(398, 960, 827, 76)
            .ddlb({{"平均年限法", "平均年限法"}}),
        char_column("p_states", 50),
        char_column("p_useperson", 50).at(398, 728, 827, 76)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("p_int", 50),
        decimal_column("p_total", 6),
        long_column("p_qty").at(398, 1076, 827, 76),
        long_column("p_maxyear"),
        decimal_column("p_price", 6),
        decimal_column("p_oldtotal", 6),
        char_column("p_makedate", 10),
        char_column("p_usedate", 10),
        decimal_column("p_oldrate", 6),
        char_column("p_indate", 10),
        char_column("p_content1", 255),
        char_column("p_content2", 255),
        char_column("p_content3", 255),
        char_column("p_content4", 255),
        decimal_column("p_yearrate", 16),
        decimal_column("p_monthrate", 16),
        long_column("sort"),
    };

    // Labels at x 82, 325 wide, level with their fields.
    d.objects = {
        text("p_id_t", "资产编号：").at(82, 40, 325, 60),
        text("p_name_t", "资产名称：").at(82, 156, 325, 60),
        text("p_sort_t", "资产类别：").at(82, 272, 325, 60),
        text("p_savedepartment_t", "保管部门：").at(82, 388, 325, 60),
        text("p_saveperson_t", "保管人：").at(82, 504, 325, 60),
        text("p_address_t", "存放地点：").at(82, 620, 325, 60),
        text("p_useperson_t", "使用人：").at(82, 736, 325, 60),
        text("p_addtype_t", "增加方式：").at(82, 852, 325, 60),
        text("p_oldtype_t", "折旧方式：").at(82, 968, 325, 60),
        text("p_qty_t", "数量：").at(82, 1084, 325, 60),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
