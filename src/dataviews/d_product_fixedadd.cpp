// d_product_fixedadd: the asset card's entry form.
//
// One asset row, all 31 columns written back by the key `p_id`: a new row is
// inserted, a stored one updated where every column but the list position still
// holds what the form read, so that a save never writes over what another user
// stored since (the list position is the register's: its order save renumbers
// it, and the card only gives a new asset its first one). The form holds no
// initial values and no validation: the card sets the defaults of a new asset
// and checks the row itself when it saves, and its constructor sets the number
// masks and locks the two computed amounts. Every drop-down shows and stores
// the same column, so the row holds names, never codes. The three dates take no
// typing (the card fills them from its date picker), and the two depreciation
// rates and the list position have no field at all. Unit, brand, custodian
// department, custodian and user also take typed text: their lists (the
// host's) offer what earlier assets hold besides the host's own entries. The
// picture `p_1` has no file of its own; the card points it at the asset's
// photo. No object here carries the `_t_t` ending that the card's colour
// settings name, so those settings change nothing.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixedadd() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixedadd";
    d.style = Style::FreeForm;
    d.select =
        "select p_id, p_name, p_sn, p_sort, p_brand, p_supplier, "
        "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, "
        "p_states, p_useperson, p_int, p_total, p_qty, p_maxyear, p_price, "
        "p_oldtotal, p_makedate, p_usedate, p_oldrate, p_indate, p_content1, "
        "p_content2, p_content3, p_content4, p_yearrate, p_monthrate, p_stop, "
        "sort from Product_fixed where Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.update_table = "Product_fixed";
    d.bands = {.detail = 1840};

    // Two columns of fourteen rows; the photo fills the right of rows 1 to 6
    // and the scrapped flag stands to the right of row 8. The card's own
    // buttons beside the asset number and the category stand at its window's
    // fixed places: the rows line up with them and those two fields end
    // short of them, and the band fits the card's form without scrolling.
    constexpr bool kTyped = true;  // a drop-down that also takes typed text
    d.columns = {
        char_column("p_id", 50).key().at(370, 36, 590, 76).tab(10).limit(50),
        char_column("p_name", 255).at(370, 168, 1660, 76).tab(20).limit(255),
        char_column("p_sn", 100).at(1420, 36, 610, 76).tab(30).limit(100),
        char_column("p_sort", 50).at(1420, 300, 570, 76).tab(40)
            .dddw("d_product_sort_fixedlist", "lvname", "lvname"),
        char_column("p_brand", 50).at(370, 432, 630, 76).tab(50)
            .dddw("d_product_brandlist", "pname", "pname", kTyped).limit(50),
        char_column("p_supplier", 50).at(1420, 432, 610, 76).tab(60).limit(50),
        char_column("p_savedepartment", 50).at(370, 564, 630, 76).tab(70)
            .dddw("d_department_list", "name", "name", kTyped).limit(50),
        char_column("p_saveperson", 50).at(1420, 564, 610, 76).tab(80)
            .dddw("d_employee_listdownall", "name", "name", kTyped).limit(50),
        char_column("p_address", 255).at(370, 696, 630, 76).tab(90).limit(255),
        char_column("p_addtype", 50).at(1420, 828, 610, 76).tab(100)
            .ddlb(parts::add_types()),
        char_column("p_oldtype", 50).at(370, 960, 630, 76).tab(110)
            .ddlb(parts::depreciation_methods()),
        char_column("p_states", 50).at(370, 828, 630, 76).tab(120)
            .ddlb(parts::usage_states()),
        char_column("p_useperson", 50).at(1420, 696, 610, 76).tab(130)
            .dddw("d_employee_listdownall", "name", "name", kTyped).limit(50),
        char_column("p_int", 50).at(370, 300, 630, 76).tab(140)
            .dddw("d_product_intlist", "pname", "pname", kTyped).limit(50),
        decimal_column("p_total", 6).at(1420, 1224, 610, 76).tab(150),
        long_column("p_qty").at(1420, 960, 610, 76).tab(160),
        long_column("p_maxyear").at(1420, 1092, 610, 76).tab(230),
        decimal_column("p_price", 6).at(370, 1224, 630, 76).tab(170),
        decimal_column("p_oldtotal", 6).at(370, 1356, 630, 76).tab(180),
        char_column("p_makedate", 10).at(1420, 1356, 610, 76).limit(10),
        char_column("p_usedate", 10).at(370, 1488, 630, 76).limit(10),
        decimal_column("p_oldrate", 6).at(370, 1092, 630, 76).tab(240),
        char_column("p_indate", 10).at(1420, 1488, 610, 76).limit(10),
        char_column("p_content1", 255).at(370, 1620, 630, 76).tab(190).limit(255),
        char_column("p_content2", 255).at(1420, 1620, 610, 76).tab(200).limit(255),
        char_column("p_content3", 255).at(370, 1752, 630, 76).tab(210).limit(255),
        char_column("p_content4", 255).at(1420, 1752, 610, 76).tab(220).limit(255),
        decimal_column("p_yearrate", 16),
        decimal_column("p_monthrate", 16),
        char_column("p_stop", 2).at(2340, 960, 400, 76).tab(250)
            .radio({{"是", "是"}, {"否", "否"}}, 2),
        long_column("sort"),
    };
    parts::entry_columns(d);
    parts::column(d.columns, "sort").uncompared();

    d.objects = {
        text("p_id_t", "资产编号：").at(30, 44, 330, 60),
        text("p_sn_t", "序列号：").at(1100, 44, 310, 60),
        text("p_name_t", "资产名称：").at(30, 176, 330, 60),
        text("p_int_t", "计量单位：").at(30, 308, 330, 60),
        text("p_sort_t", "资产类别：").at(1100, 308, 310, 60),
        text("p_brand_t", "品牌：").at(30, 440, 330, 60),
        text("p_supplier_t", "生产厂家：").at(1100, 440, 310, 60),
        text("p_savedepartment_t", "保管部门：").at(30, 572, 330, 60),
        text("p_saveperson_t", "保管人：").at(1100, 572, 310, 60),
        text("p_address_t", "存放地点：").at(30, 704, 330, 60),
        text("p_useperson_t", "使用人：").at(1100, 704, 310, 60),
        text("p_states_t", "使用情况：").at(30, 836, 330, 60),
        text("p_addtype_t", "增加方式：").at(1100, 836, 310, 60),
        text("p_oldtype_t", "折旧方式：").at(30, 968, 330, 60),
        text("p_qty_t", "数量：").at(1100, 968, 310, 60),
        text("p_stop_t", "报废：").at(2130, 968, 200, 60),
        text("p_oldrate_t", "残值率%：").at(30, 1100, 330, 60),
        text("p_maxyear_t", "使用年限：").at(1100, 1100, 310, 60),
        text("p_price_t", "单价：").at(30, 1232, 330, 60),
        text("p_total_t", "资产原值：").at(1100, 1232, 310, 60),
        text("p_oldtotal_t", "资产残值：").at(30, 1364, 330, 60),
        text("p_makedate_t", "生产日期：").at(1100, 1364, 310, 60),
        text("p_usedate_t", "启用日期：").at(30, 1496, 330, 60),
        text("p_indate_t", "入账日期：").at(1100, 1496, 310, 60),
        text("p_content1_t", "备注1：").at(30, 1628, 330, 60),
        text("p_content2_t", "备注2：").at(1100, 1628, 310, 60),
        text("p_content3_t", "备注3：").at(30, 1760, 330, 60),
        text("p_content4_t", "备注4：").at(1100, 1760, 310, 60),
        picture("p_1").at(2130, 24, 850, 684),
    };
    for (auto& o : d.objects)
      if (o.kind == ObjectKind::Text) o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
