// d_product_fixed: the register sheet's asset list.
//
// A read-only grid of the assets. The list's query and the category filter
// both start from this SELECT's text and append their own WHERE and ORDER BY
// (fa::kAssetListOrder), so the SELECT carries neither and names the table
// without an alias. The only column written back is `sort`, the manual list
// position that the order save renumbers. Each row is found by its number
// alone: two users saving orders each write the positions of the rows they
// list, and the later save of a row wins. A row that another user deleted
// meanwhile is found by no update, which fails the save.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed";
    d.style = Style::Grid;
    d.select =
        "select p_id, p_name, p_sn, p_int, p_sort, p_brand, p_supplier, "
        "p_savedepartment, p_saveperson, p_address, p_addtype, p_oldtype, "
        "p_states, p_useperson, p_total, p_oldrate, p_qty, p_maxyear, p_price, "
        "p_oldtotal, p_makedate, p_usedate, p_indate, p_content1, p_content2, "
        "p_content3, p_content4, sort, p_stop from Product_fixed";
    d.update_table = "Product_fixed";
    d.update_where = UpdateWhere::Key;
    d.bands = {.header = 92, .detail = 84};

    // The residual rate stands before the acquisition cost on screen, unlike
    // the result order; `sort` has no cell.
    d.columns = {
        char_column("p_id", 50).key().at(268, 8, 439, 68).limit(50),
        char_column("p_name", 255).at(716, 8, 823, 68).limit(255),
        char_column("p_sn", 100).at(1548, 8, 400, 68).limit(100),
        char_column("p_int", 50).at(1957, 8, 261, 68).limit(50),
        char_column("p_sort", 50).at(2227, 8, 434, 68).limit(50),
        char_column("p_brand", 50).at(2670, 8, 320, 68).limit(50),
        char_column("p_supplier", 50).at(2999, 8, 400, 68).limit(50),
        char_column("p_savedepartment", 50).at(3408, 8, 343, 68).limit(50),
        char_column("p_saveperson", 50).at(3760, 8, 325, 68).limit(50),
        char_column("p_address", 255).at(4094, 8, 535, 68).limit(255),
        char_column("p_addtype", 50).at(4638, 8, 297, 68).limit(50),
        char_column("p_oldtype", 50).at(4944, 8, 389, 68).limit(50),
        char_column("p_states", 50).at(5342, 8, 357, 68).limit(50),
        char_column("p_useperson", 50).at(5708, 8, 343, 68).limit(50),
        decimal_column("p_total", 6).at(6384, 8, 384, 68).align(Align::Right),
        decimal_column("p_oldrate", 6).at(6060, 8, 315, 68).align(Align::Right),
        long_column("p_qty").at(6777, 8, 233, 68).align(Align::Right),
        long_column("p_maxyear").at(7019, 8, 261, 68).align(Align::Right),
        decimal_column("p_price", 6).at(7289, 8, 352, 68).align(Align::Right),
        decimal_column("p_oldtotal", 6).at(7650, 8, 352, 68).align(Align::Right),
        char_column("p_makedate", 10).at(8011, 8, 320, 68).limit(10),
        char_column("p_usedate", 10).at(8340, 8, 320, 68).limit(10),
        char_column("p_indate", 10).at(8669, 8, 320, 68).limit(10),
        char_column("p_content1", 255).at(8998, 8, 398, 68).limit(255),
        char_column("p_content2", 255).at(9405, 8, 398, 68).limit(255),
        char_column("p_content3", 255).at(9812, 8, 398, 68).limit(255),
        char_column("p_content4", 255).at(10219, 8, 398, 68).limit(255),
        long_column("sort").updatable(),
        char_column("p_stop", 2).at(10626, 8, 165, 68).checkbox("是", "否")
            .align(Align::Center),
    };
    parts::zebra_rows(d);

    // Wide enough for the six digits of a register of 100,000 assets; the
    // columns stand to its right.
    d.objects = {parts::row_number(68, 250)};
    parts::column_headers(d, 8, {
        {"p_id", "资产编号"},
        {"p_name", "资产名称"},
        {"p_sn", "序列号"},
        {"p_int", "计量单位"},
        {"p_sort", "类别"},
        {"p_brand", "品牌"},
        {"p_supplier", "生产厂商"},
        {"p_savedepartment", "保管部门"},
        {"p_saveperson", "保管人"},
        {"p_address", "存放地点"},
        {"p_addtype", "增加方式"},
        {"p_oldtype", "折旧方式"},
        {"p_states", "使用状态"},
        {"p_useperson", "使用人"},
        {"p_oldrate", "残值率%"},
        {"p_total", "资产原值"},
        {"p_qty", "数量"},
        {"p_maxyear", "使用年限"},
        {"p_price", "单价"},
        {"p_oldtotal", "资产残值"},
        {"p_makedate", "生产日期"},
        {"p_usedate", "启用日期"},
        {"p_indate", "入账日期"},
        {"p_content1", "备注1"},
        {"p_content2", "备注2"},
        {"p_content3", "备注3"},
        {"p_content4", "备注4"},
        {"p_stop", "报废"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
