// d_product_fixed_report_old: the depreciation statistics list.
//
// Every asset with its cost, residual value and useful life, and five figures
// that the sheet computes into the rows after each query (years and months in
// use, this month's depreciation, net value, accumulated depreciation). Those
// five exist in the table but are never written: `sort` is the only column
// an update of the list stores, each row found by its number alone, so the
// later of two order saves wins (as in the register's list). The SELECT carries
// no condition or order, since the query appends its own; every column is
// qualified by the table.
// The summary totals the money columns over all rows; their display formats,
// like the columns' masks, come from the list's constructor.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_report_old() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_report_old";
    d.style = Style::Grid;
    d.select =
        "select Product_fixed.p_id, Product_fixed.p_name, Product_fixed.p_sn, "
        "Product_fixed.p_sort, Product_fixed.p_brand, Product_fixed.p_int, "
        "Product_fixed.p_supplier, Product_fixed.p_savedepartment, "
        "Product_fixed.p_saveperson, Product_fixed.p_address, "
        "Product_fixed.p_addtype, Product_fixed.p_oldtype, "
        "Product_fixed.p_states, Product_fixed.p_useperson, "
        "Product_fixed.p_qty, Product_fixed.p_total, Product_fixed.p_oldrate, "
        "Product_fixed.p_maxyear, Product_fixed.p_price, "
        "Product_fixed.p_oldtotal, Product_fixed.p_makedate, "
        "Product_fixed.p_usedate, Product_fixed.p_indate, "
        "Product_fixed.p_useyear, Product_fixed.p_usemounth, "
        "Product_fixed.p_mounthworth, Product_fixed.p_allold, "
        "Product_fixed.p_mounthold, Product_fixed.p_content1, "
        "Product_fixed.p_content2, Product_fixed.p_content3, "
        "Product_fixed.p_content4, Product_fixed.sort, "
        "Product_fixed.p_yearrate, Product_fixed.p_monthrate "
        "from Product_fixed";
    d.update_table = "Product_fixed";
    d.update_where = UpdateWhere::Key;
    d.bands = {.header = 92, .detail = 100, .summary = 96, .footer = 0};
    d.print.margins = {.left = 110, .right = 110, .top = 96, .bottom = 96};
    // Across the paper: the list is printed whole at the paper's width, and
    // larger this way.
    d.print.orientation = 1;

    const auto R = Align::Right;
    d.columns = {
        char_column("p_id", 50).key().at(137, 8, 439, 84),
        char_column("p_name", 255).at(585, 8, 823, 84),
        char_column("p_sn", 100),
        char_column("p_sort", 50).at(1417, 8, 434, 84),
        char_column("p_brand", 50),
        char_column("p_int", 50),
        char_column("p_supplier", 50),
        char_column("p_savedepartment", 50).at(1861, 8, 343, 84),
        char_column("p_saveperson", 50).at(2213, 8, 325, 84),
        char_column("p_address", 255),
        char_column("p_addtype", 50),
        char_column("p_oldtype", 50).at(2546, 8, 389, 84),
        char_column("p_states", 50).at(2944, 8, 357, 84),
        char_column("p_useperson", 50).at(3310, 8, 343, 84),
        long_column("p_qty"),
        decimal_column("p_total", 6).at(3662, 8, 384, 84).align(R),
        decimal_column("p_oldrate", 6).at(4416, 8, 315, 84).align(R),
        long_column("p_maxyear").at(5070, 8, 233, 84).align(R),
        decimal_column("p_price", 6),
        decimal_column("p_oldtotal", 6).at(4055, 8, 352, 84).align(R),
        char_column("p_makedate", 10),
        char_column("p_usedate", 10).at(4741, 8, 320, 84),
        char_column("p_indate", 10),
        long_column("p_useyear").at(5312, 8, 229, 84).align(R),
        long_column("p_usemounth").at(5550, 8, 238, 84).align(R),
        decimal_column("p_mounthworth", 6).at(5797, 8, 375, 84).align(R),
        decimal_column("p_allold", 6).at(6181, 8, 366, 84).align(R),
        decimal_column("p_mounthold", 6).at(6555, 8, 407, 84).align(R),
        char_column("p_content1", 255).at(6971, 8, 398, 84),
        char_column("p_content2", 255).at(7378, 8, 384, 84),
        char_column("p_content3", 255).at(7771, 8, 416, 84),
        char_column("p_content4", 255).at(8197, 8, 384, 84),
        long_column("sort").updatable(),
        decimal_column("p_yearrate", 16),
        decimal_column("p_monthrate", 16),
    };
    parts::zebra_rows(d);

    // A plain row number, narrower than the other lists' and not blue; a
    // field of the line like the columns, so it alternates with them.
    d.objects = {
        compute("compute_1", "getrow()").at(9, 8, 119, 84).align(Align::Center)
            .expr("background.color", kZebra),
    };
    parts::column_headers(d, 16, {
        {"p_id", "资产编号"},
        {"p_name", "资产名称"},
        {"p_sort", "类别"},
        {"p_savedepartment", "保管部门"},
        {"p_saveperson", "保管人"},
        {"p_oldtype", "折旧方式"},
        {"p_states", "使用状态"},
        {"p_useperson", "使用人"},
        {"p_total", "资产原值"},
        {"p_oldtotal", "资产残值"},
        {"p_oldrate", "残值率%"},
        {"p_usedate", "启用日期"},
        {"p_maxyear", "使用年限"},
        {"p_useyear", "使用年数"},
        {"p_usemounth", "使用月数"},
        {"p_mounthworth", "本月净值"},
        {"p_allold", "累计折旧"},
        {"p_mounthold", "本月折旧"},
        {"p_content1", "备注1"},
        {"p_content2", "备注2"},
        {"p_content3", "备注3"},
        {"p_content4", "备注4"},
    });
    // The totals stand under the columns they sum.
    d.objects.insert(d.objects.end(), {
        text("t_1", "合计").band(Band::Summary).at(137, 16, 439, 60),
        compute("sumtotal", "sum(p_total)").band(Band::Summary).at(3662, 8, 384, 76)
            .align(R),
        compute("sumoldtotal", "sum(p_oldtotal)").band(Band::Summary)
            .at(4055, 8, 352, 76).align(R),
        compute("summounthworth", "sum(p_mounthworth)").band(Band::Summary)
            .at(5797, 8, 375, 76).align(R),
        compute("sumallold", "sum(p_allold)").band(Band::Summary).at(6181, 8, 366, 76)
            .align(R),
        compute("summounthold", "sum(p_mounthold)").band(Band::Summary)
            .at(6555, 8, 407, 76).align(R),
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
