// d_product_fixed_print_append: the asset information sheet of one asset with
// its accessories.
//
// The asset's form is the same as on the sheet without accessories and lies in
// the header band, so it repeats at the top of every page; the detail band
// holds one block per accessory. The join yields one row per accessory with
// the asset's columns repeated, in the order the database returns them, and no
// row at all for an asset without accessories (the print then uses the sheet
// without accessories). Nothing is written through it.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_append() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_append";
    d.style = Style::FreeForm;
    d.select =
        "select Product_fixed.p_id, Product_fixed.p_name, "
        "Product_fixed.p_sn, Product_fixed.p_sort, Product_fixed.p_brand, "
        "Product_fixed.p_supplier, Product_fixed.p_savedepartment, "
        "Product_fixed.p_saveperson, Product_fixed.p_address, "
        "Product_fixed.p_addtype, Product_fixed.p_oldtype, "
        "Product_fixed.p_states, Product_fixed.p_useperson, "
        "Product_fixed.p_int, Product_fixed.p_total, Product_fixed.p_qty, "
        "Product_fixed.p_maxyear, Product_fixed.p_price, "
        "Product_fixed.p_oldtotal, Product_fixed.p_makedate, "
        "Product_fixed.p_usedate, Product_fixed.p_oldrate, "
        "Product_fixed.p_indate, Product_fixed.p_content1, "
        "Product_fixed.p_content2, Product_fixed.p_content3, "
        "Product_fixed.p_content4, Product_fixed.p_yearrate, "
        "Product_fixed.p_monthrate, Product_fixed.sort, "
        "Product_fixed_append.p_name, Product_fixed_append.p_size, "
        "Product_fixed_append.p_place, Product_fixed_append.p_int, "
        "Product_fixed_append.p_qty, Product_fixed_append.p_price, "
        "Product_fixed_append.p_total, Product_fixed_append.p_content "
        "from Product_fixed, Product_fixed_append "
        "where Product_fixed_append.num = Product_fixed.p_id "
        "and Product_fixed.p_id = :p_id";
    d.arguments = {{"p_id", ArgType::String}};
    d.bands = {.header = 1228, .detail = 224, .summary = 0, .footer = 0};
    d.print.margins = {.left = 110, .right = 110, .top = 96, .bottom = 96};

    // The asset: nine rows of three label and value pairs, in the header band.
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
        // One block per accessory, in the detail band.
        char_column("product_fixed_append_p_name", 255).dbname("product_fixed_append.p_name")
            .at(283, 16, 520, 76),
        char_column("product_fixed_append_p_size", 50).dbname("product_fixed_append.p_size")
            .at(1883, 16, 520, 76),
        char_column("product_fixed_append_p_place", 50).dbname("product_fixed_append.p_place")
            .at(2683, 16, 600, 76),
        char_column("product_fixed_append_p_int", 50).dbname("product_fixed_append.p_int")
            .at(1083, 16, 520, 76),
        decimal_column("product_fixed_append_p_qty", 6).dbname("product_fixed_append.p_qty")
            .at(283, 112, 520, 76),
        decimal_column("product_fixed_append_p_price", 6).dbname("product_fixed_append.p_price")
            .at(1083, 112, 520, 76),
        decimal_column("product_fixed_append_p_total", 6).dbname("product_fixed_append.p_total")
            .at(1883, 112, 520, 76),
        char_column("product_fixed_append_p_content", 255)
            .dbname("product_fixed_append.p_content").at(2683, 112, 600, 76),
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
        text("t_1", "附件名称：").at(18, 24, 260, 60),
        text("t_2", "单位：").at(818, 24, 260, 60),
        text("t_3", "规格：").at(1618, 24, 260, 60),
        text("t_4", "产地：").at(2418, 24, 260, 60),
        text("t_6", "数量：").at(18, 120, 260, 60),
        text("t_7", "单价：").at(818, 120, 260, 60),
        text("t_8", "金额：").at(1618, 120, 260, 60),
        text("t_9", "备注：").at(2418, 120, 260, 60),
        line("l_2", 0, 208, 3300, 208),
    };
    for (auto& o : d.objects)
      if (o.kind == ObjectKind::Text && o.name != "t_company" && o.name != "t_5")
        o.align(Align::Right);
    return d;
  }();
  return def;
}

}  // namespace dataviews
