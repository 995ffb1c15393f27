// d_product_fixed_print_label_all: the QR-code labels of every asset.
//
// The same card as the label of one asset, the same texts, columns and layout,
// with one label per asset: no argument and no row condition. The register
// keeps a hidden control on it, but nothing retrieves or prints it. Nothing is
// ever written through it either.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_print_label_all() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_print_label_all";
    d.style = Style::FreeForm;
    d.units = Units::Pixels;
    d.select =
        "select p_id, p_name, p_sn, p_sort, p_brand, p_supplier, "
        "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, "
        "p_states, p_useperson, p_int, p_total, p_qty, p_maxyear, p_price, "
        "p_oldtotal, p_makedate, p_usedate, p_oldrate, p_indate, p_content1, "
        "p_content2, p_content3, p_content4, p_yearrate, p_monthrate, sort "
        "from Product_fixed";
    d.update_table = "Product_fixed";
    d.bands = {.header = 0, .detail = 120, .summary = 0, .footer = 0};
    d.print.margins = {.left = 24, .right = 24, .top = 24, .bottom = 24};

    d.columns = {
        char_column("p_id", 50).key().at(59, 2, 106, 16).limit(50),
        char_column("p_name", 255).at(59, 22, 106, 16).limit(255),
        char_column("p_sn", 100),
        char_column("p_sort", 50),
        char_column("p_brand", 50),
        char_column("p_supplier", 50),
        char_column("p_savedepartment", 50).at(59, 41, 106, 16)
            .dddw("d_department_list", "name", "name"),
        char_column("p_saveperson", 50),
        char_column("p_address", 255),
        char_column("p_addtype", 50),
        char_column("p_oldtype", 50),
        char_column("p_states", 50),
        char_column("p_useperson", 50).at(59, 60, 106, 16)
            .dddw("d_employee_listdownall", "name", "name"),
        char_column("p_int", 50),
        decimal_column("p_total", 6),
        long_column("p_qty"),
        long_column("p_maxyear").at(59, 79, 106, 16),
        decimal_column("p_price", 6),
        decimal_column("p_oldtotal", 6),
        char_column("p_makedate", 10),
        char_column("p_usedate", 10).at(59, 98, 106, 16).limit(10),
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
    d.objects = {
        picture("p_1").at(168, 4, 122, 110),
        text("p_id_t", "资产编号：").at(1, 2, 62, 15),
        text("p_name_t", "资产名称：").at(1, 22, 62, 15),
        text("p_savedepartment_t", "保管部门：").at(1, 40, 62, 15),
        text("p_useperson_t", "使用人：").at(1, 60, 62, 15),
        text("p_maxyear_t", "使用年限：").at(1, 80, 62, 15),
        text("p_usedate_t", "启用日期：").at(0, 98, 63, 15),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
