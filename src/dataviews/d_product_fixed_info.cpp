// d_product_fixed_info: the asset header on the left of every record window.
//
// Shows ten fields of the asset that a record belongs to, one under the other,
// and takes no input at all (every field has tab order 0). It reads the same
// thirty columns as the printed sheet; its update settings are never used,
// since no record window writes through the header. The loan window copies the
// custodian and the custodian department of its row into a new loan.
#include "dataviews/dataviews.h"

#include <string>
#include <string_view>

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_info() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_info";
    d.style = Style::FreeForm;
    d.select = std::string(parts::kAssetSelect) + " where Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.update_table = "Product_fixed";
    d.bands = {.detail = 1180};

    // Fields at x 398, 827 x 76, the first at y 32 and each next 116 lower.
    d.columns = parts::asset_columns();
    auto field = [&d](std::string_view name, int y) -> Column& {
      return parts::column(d.columns, name).at(398, y, 827, 76);
    };
    field("p_id", 32);
    field("p_name", 148);
    field("p_sort", 264).dddw("d_product_sort_fixedlist", "lvname", "lvname");
    field("p_savedepartment", 380).dddw("d_department_list", "name", "name");
    field("p_saveperson", 496).dddw("d_employee_listdownall", "name", "name");
    field("p_address", 612);
    field("p_useperson", 728).dddw("d_employee_listdownall", "name", "name");
    field("p_addtype", 844).ddlb(parts::add_types());
    field("p_oldtype", 960).ddlb(parts::depreciation_methods());
    field("p_qty", 1076);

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
