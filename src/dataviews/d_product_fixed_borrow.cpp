// d_product_fixed_borrow: the loan list on the sub-record pane.
//
// A read-only grid of one asset's loans, newest first, with the return date
// and remark beside each loan: an empty return date means the asset is still
// out. The lender column is declared 255 bytes wide here although the table
// keeps 50, as the list always has; its cell takes at most 50. The list names
// its table and key, but the pane deletes loans with a statement of its own.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_borrow() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_borrow";
    d.style = Style::Grid;
    d.select =
        "select id, num, person, department, personend, departmentend, "
        "borrowdate, rebackdate, p_qty, content, backdate, keyman, backcontent "
        "from Product_fixed_borrow where num = :as_id order by id desc";
    d.arguments = {{"as_id", ArgType::String}};
    d.update_table = "Product_fixed_borrow";
    d.bands = {.header = 92, .detail = 104};
    d.columns = {
        long_column("id").key().identity(),
        char_column("num", 50),
        char_column("person", 255).at(165, 8, 347, 84).limit(50),
        char_column("department", 50).at(521, 8, 530, 84).limit(50),
        char_column("personend", 50).at(1061, 8, 338, 84).limit(50),
        char_column("departmentend", 50).at(1408, 8, 384, 84).limit(50),
        char_column("borrowdate", 10).at(1801, 8, 370, 84).limit(10),
        char_column("rebackdate", 10).at(2181, 8, 389, 84).limit(10),
        long_column("p_qty").at(2578, 8, 366, 84).align(Align::Right),
        char_column("content", 255).at(2953, 8, 485, 84).limit(255),
        char_column("backdate", 10).at(3447, 8, 352, 84).limit(10),
        char_column("keyman", 50).at(4361, 8, 402, 84).limit(50),
        char_column("backcontent", 255).at(3808, 8, 544, 84).limit(255),
    };
    for (auto& c : d.columns)
      if (c.placed()) c.expr("background.color", kZebra);
    d.objects = {
        compute("compute_1", "getrow()").at(9, 8, 146, 84).text_color(kBlue)
            .align(Align::Center),
        text("person_t", "借出人").band(Band::Header).at(165, 16, 347, 60),
        text("department_t", "借出部门").band(Band::Header).at(521, 16, 530, 60),
        text("personend_t", "借用人").band(Band::Header).at(1061, 16, 338, 60),
        text("departmentend_t", "借用部门").band(Band::Header).at(1408, 16, 384, 60),
        text("borrowdate_t", "借用日期").band(Band::Header).at(1801, 16, 370, 60),
        text("rebackdate_t", "拟归还日期").band(Band::Header).at(2181, 16, 389, 60),
        text("p_qty_t", "数量").band(Band::Header).at(2578, 16, 366, 60),
        text("content_t", "备注").band(Band::Header).at(2953, 16, 485, 60),
        text("backdate_t", "归还日期").band(Band::Header).at(3447, 16, 352, 60),
        text("backcontent_t", "归还说明").band(Band::Header).at(3808, 16, 544, 60),
        text("keyman_t", "操作员").band(Band::Header).at(4361, 16, 402, 60),
    };
    for (auto& o : d.objects)
      if (o.geometry.band == Band::Header) o.align(Align::Center);
    return d;
  }();
  return def;
}

}  // namespace dataviews
