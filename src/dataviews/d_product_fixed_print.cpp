// d_product_fixed_print: the asset information sheet of one asset, without
// accessories.
//
// The whole form lies in the header band, so it prints once per page with the
// values of the page's first row; the detail band is empty. Every field prints
// its stored text: the lists bound to the choice columns show and store the
// same value, so a value outside a list prints unchanged. The money and rate
// columns carry the general format here; the print sets their masks from the
// host settings, and it replaces the company placeholder on every print. No
// picture belongs to the sheet, and nothing is ever written through it.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print";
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
    d.bands = {.header = 1228, .detail = 8, .summary = 0, .footer = 0};
    d.print.margins = {.left = 110, .right = 110, .top = 96, .bottom = 96};

    // Nine rows of three label and value pairs, in the header band.
    d.columns = {
        char_column("p_id", 50).key().band(Band::Header).at(343, 300, 740, 76),
        char_column("p_name", 255).band(Band::Header).at(1425, 300, 740, 76),
        char_column("p_sn", 100).band(Band::Header).at(2507, 300, 780, 76),
        char_column("p_sort", 50).band(Band::Header).at(1425, 400, 740, 76)
            .dddw("d_product_sort_fixedlist", "lvname", "lvname"),
        char_column("p_brand", 50).band(Band::Header).at(2507, 400, 780, 76)
            .dddw("d_product_brandlist", "pname", "pname"),
        char_column("p_supplier", 50).band(Band::Header).at(2507, 500, 780, 76),
        char_column("p_savedepartment", 50).band(Band::Header).at(343, 500, 740, 76)
            .dddw("d_department_list", "name", "name"),
        char_column("p_saveperson", 50).band(Band::Header).at(1425, 500, 740, 76)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("p_address", 255).band(Band::Header).at(343, 600, 740, 76),
        char_column("p_addtype", 50).band(Band::Header).at(2507, 700, 780, 76)
            .ddlb({{"分配", "分配"}, {"自购", "自购"}, {"借用", "借用"}, {"租用", "租用"}}),
        char_column("p_oldtype", 50).band(Band::Header).at(343, 700, 740, 76)
            .ddlb({{"平均年限法", "平均年限法"}}),
        char_column("p_states", 50).band(Band::Header).at(2507, 600, 780, 76)
            .ddlb({{"在用", "在用"}, {"借出", "借出"}}),
        char_column("p_useperson", 50).band(Band::Header).at(1425, 600, 740, 76)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("p_int", 50).band(Band::Header).at(343, 400, 740, 76)
            .dddw("d_product_intlist", "pname", "pname"),
        decimal_column("p_total", 6).band(Band::Header).at(343, 900, 740, 76),
        long_column("p_qty").band(Band::Header).at(1425, 700, 740, 76),
        long_column("p_maxyear").band(Band::Header).at(1425, 800, 740, 76),
        decimal_column("p_price", 6).band(Band::Header).at(2507, 800, 780, 76),
        decimal_column("p_oldtotal", 6).band(Band::Header).at(1425, 900, 740, 76),
        char_column("p_makedate", 10).band(Band::Header).at(2507, 900, 780, 76),
        char_column("p_usedate", 10).band(Band::Header).at(343, 1000, 740, 76),
        decimal_column("p_oldrate", 6).band(Band::Header).at(343, 800, 740, 76),
        char_column("p_indate", 10).band(Band::Header).at(1425, 1000, 740, 76),
        char_column("p_content1", 255).band(Band::Header).at(2507, 1000, 780, 76),
        char_column("p_content2", 255).band(Band::Header).at(343, 1100, 740, 76),
        char_column("p_content3", 255).band(Band::Header).at(1425, 1100, 740, 76),
        char_column("p_content4", 255).band(Band::Header).at(2507, 1100, 780, 76),
        decimal_column("p_yearrate", 16),
        decimal_column("p_monthrate", 16),
        long_column("sort"),
    };

    Font company;
    company.height = 20;
    company.weight = 700;
    Font title;
    title.height = 18;
    d.objects = {
        text("t_company", "公司名称自动调用").band(Band::Header).at(0, 24, 3300, 112)
            .with_font(company).align(Align::Center),
        text("t_5", "固定资产详情单").band(Band::Header).at(0, 152, 3300, 100)
            .with_font(title).align(Align::Center),
        line("l_1", 0, 272, 3300, 272).band(Band::Header),
        text("p_id_t", "资产编号：").band(Band::Header).at(18, 308, 320, 60),
        text("p_name_t", "资产名称：").band(Band::Header).at(1100, 308, 320, 60),
        text("p_sn_t", "序列号：").band(Band::Header).at(2182, 308, 320, 60),
        text("p_int_t", "计量单位：").band(Band::Header).at(18, 408, 320, 60),
        text("p_sort_t", "资产类别：").band(Band::Header).at(1100, 408, 320, 60),
        text("p_brand_t", "品牌：").band(Band::Header).at(2182, 408, 320, 60),
        text("p_savedepartment_t", "保管部门：").band(Band::Header).at(18, 508, 320, 60),
        text("p_saveperson_t", "保管人：").band(Band::Header).at(1100, 508, 320, 60),
        text("p_supplier_t", "生产厂家：").band(Band::Header).at(2182, 508, 320, 60),
        text("p_address_t", "存放地点：").band(Band::Header).at(18, 608, 320, 60),
        text("p_useperson_t", "使用人：").band(Band::Header).at(1100, 608, 320, 60),
        text("p_states_t", "使用情况：").band(Band::Header).at(2182, 608, 320, 60),
        text("p_oldtype_t", "折旧方式：").band(Band::Header).at(18, 708, 320, 60),
        text("p_qty_t", "数量：").band(Band::Header).at(1100, 708, 320, 60),
        text("p_addtype_t", "增加方式：").band(Band::Header).at(2182, 708, 320, 60),
        text("p_oldrate_t", "残值率%：").band(Band::Header).at(18, 808, 320, 60),
        text("p_maxyear_t", "使用年限：").band(Band::Header).at(1100, 808, 320, 60),
        text("p_price_t", "单价：").band(Band::Header).at(2182, 808, 320, 60),
        text("p_total_t", "资产原值：").band(Band::Header).at(18, 908, 320, 60),
        text("p_oldtotal_t", "资产残值：").band(Band::Header).at(1100, 908, 320, 60),
        text("p_makedate_t", "生产日期：").band(Band::Header).at(2182, 908, 320, 60),
        text("p_usedate_t", "启用日期：").band(Band::Header).at(18, 1008, 320, 60),
        text("p_indate_t", "入账日期：").band(Band::Header).at(1100, 1008, 320, 60),
        text("p_content1_t", "备注1：").band(Band::Header).at(2182, 1008, 320, 60),
        text("p_content2_t", "备注2：").band(Band::Header).at(18, 1108, 320, 60),
        text("p_content3_t", "备注3：").band(Band::Header).at(1100, 1108, 320, 60),
        text("p_content4_t", "备注4：").band(Band::Header).at(2182, 1108, 320, 60),
        line("line_1", 0, 1204, 3300, 1204).band(Band::Header),
    };
    for (auto& o : d.objects)
      if (o.kind == ObjectKind::Text && o.name != "t_company" && o.name != "t_5")
        o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
