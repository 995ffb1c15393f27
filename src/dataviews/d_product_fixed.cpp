// d_product_fixed: the register sheet's asset list.
//
// A read-only grid of the assets. The list's query and the category filter
// both start from this SELECT's text and append their own WHERE and ORDER BY,
// so the SELECT carries neither and names the table without an alias (the category filter orders by
// `product_fixed.sort`). The only column written back is `sort`, the manual
// list position that the order save renumbers.
#include "dataviews/dataviews.h"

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
    d.bands = {.header = 92, .detail = 84};

    // The residual rate stands before the acquisition cost on screen, unlike
    // the result order; `sort` has no cell.
    d.columns = {
        char_column("p_id", 50).key().at(164, 8, 439, 68).limit(50),
        char_column("p_name", 255).at(612, 8, 823, 68).limit(255),
        char_column("p_sn", 100).at(1444, 8, 400, 68).limit(100),
        char_column("p_int", 50).at(1853, 8, 261, 68).limit(50),
        char_column("p_sort", 50).at(2123, 8, 434, 68).limit(50),
        char_column("p_brand", 50).at(2566, 8, 320, 68).limit(50),
        char_column("p_supplier", 50).at(2895, 8, 400, 68).limit(50),
        char_column("p_savedepartment", 50).at(3304, 8, 343, 68).limit(50),
        char_column("p_saveperson", 50).at(3656, 8, 325, 68).limit(50),
        char_column("p_address", 255).at(3990, 8, 535, 68).limit(255),
        char_column("p_addtype", 50).at(4534, 8, 297, 68).limit(50),
        char_column("p_oldtype", 50).at(4840, 8, 389, 68).limit(50),
        char_column("p_states", 50).at(5238, 8, 357, 68).limit(50),
        char_column("p_useperson", 50).at(5604, 8, 343, 68).limit(50),
        decimal_column("p_total", 6).at(6280, 8, 384, 68).align(Align::Right),
        decimal_column("p_oldrate", 6).at(5956, 8, 315, 68).align(Align::Right),
        long_column("p_qty").at(6673, 8, 233, 68).align(Align::Right),
        long_column("p_maxyear").at(6915, 8, 261, 68).align(Align::Right),
        decimal_column("p_price", 6).at(7185, 8, 352, 68).align(Align::Right),
        decimal_column("p_oldtotal", 6).at(7546, 8, 352, 68).align(Align::Right),
        char_column("p_makedate", 10).at(7907, 8, 320, 68).limit(10),
        char_column("p_usedate", 10).at(8236, 8, 320, 68).limit(10),
        char_column("p_indate", 10).at(8565, 8, 320, 68).limit(10),
        char_column("p_content1", 255).at(8894, 8, 398, 68).limit(255),
        char_column("p_content2", 255).at(9301, 8, 398, 68).limit(255),
        char_column("p_content3", 255).at(9708, 8, 398, 68).limit(255),
        char_column("p_content4", 255).at(10115, 8, 398, 68).limit(255),
        long_column("sort").updatable(),
        char_column("p_stop", 2).at(10522, 8, 165, 68).checkbox("是", "否")
            .align(Align::Center),
    };
    for (auto& c : d.columns)
      if (c.placed()) c.expr("background.color", kZebra);

    d.objects = {
        compute("compute_1", "getrow()").at(9, 8, 146, 68).text_color(kBlue)
            .align(Align::Center),
        text("p_id_t", "资产编号").band(Band::Header).at(164, 8, 439, 60),
        text("p_name_t", "资产名称").band(Band::Header).at(612, 8, 823, 60),
        text("p_sn_t", "序列号").band(Band::Header).at(1444, 8, 400, 60),
        text("p_int_t", "计量单位").band(Band::Header).at(1853, 8, 261, 60),
        text("p_sort_t", "类别").band(Band::Header).at(2123, 8, 434, 60),
        text("p_brand_t", "品牌").band(Band::Header).at(2566, 8, 320, 60),
        text("p_supplier_t", "生产厂商").band(Band::Header).at(2895, 8, 400, 60),
        text("p_savedepartment_t", "保管部门").band(Band::Header).at(3304, 8, 343, 60),
        text("p_saveperson_t", "保管人").band(Band::Header).at(3656, 8, 325, 60),
        text("p_address_t", "存放地点").band(Band::Header).at(3990, 8, 535, 60),
        text("p_addtype_t", "增加方式").band(Band::Header).at(4534, 8, 297, 60),
        text("p_oldtype_t", "折旧方式").band(Band::Header).at(4840, 8, 389, 60),
        text("p_states_t", "使用状态").band(Band::Header).at(5238, 8, 357, 60),
        text("p_useperson_t", "使用人").band(Band::Header).at(5604, 8, 343, 60),
        text("p_oldrate_t", "残值率%").band(Band::Header).at(5956, 8, 315, 60),
        text("p_total_t", "资产原值").band(Band::Header).at(6280, 8, 384, 60),
        text("p_qty_t", "数量").band(Band::Header).at(6673, 8, 233, 60),
        text("p_maxyear_t", "使用年限").band(Band::Header).at(6915, 8, 261, 60),
        text("p_price_t", "单价").band(Band::Header).at(7185, 8, 352, 60),
        text("p_oldtotal_t", "资产残值").band(Band::Header).at(7546, 8, 352, 60),
        text("p_makedate_t", "生产日期").band(Band::Header).at(7907, 8, 320, 60),
        text("p_usedate_t", "启用日期").band(Band::Header).at(8236, 8, 320, 60),
        text("p_indate_t", "入账日期").band(Band::Header).at(8565, 8, 320, 60),
        text("p_content1_t", "备注1").band(Band::Header).at(8894, 8, 398, 60),
        text("p_content2_t", "备注2").band(Band::Header).at(9301, 8, 398, 60),
        text("p_content3_t", "备注3").band(Band::Header).at(9708, 8, 398, 60),
        text("p_content4_t", "备注4").band(Band::Header).at(10115, 8, 398, 60),
        text("p_stop_t", "报废").band(Band::Header).at(10522, 8, 165, 60),
    };
    for (auto& o : d.objects)
      if (o.geometry.band == Band::Header) o.align(Align::Center);
    return d;
  }();
  return def;
}

}  // namespace dataviews
