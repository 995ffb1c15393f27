// d_product_fixed_borrow: the loan list on the sub-record pane.
//
// A read-only grid of one asset's loans, newest first, with the return date
// and remark beside each loan: an empty return date means the asset is still
// out. The lender column is declared 255 bytes wide here although the table
// keeps 50, as the list always has; its cell takes at most 50. The list names
// its table and key, but the pane deletes loans with a statement of its own.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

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
    parts::zebra_rows(d);
    d.objects = {parts::row_number(84)};
    parts::column_headers(d, 16, {
        {"person", "借出人"},
        {"department", "借出部门"},
        {"personend", "借用人"},
        {"departmentend", "借用部门"},
        {"borrowdate", "借用日期"},
        {"rebackdate", "拟归还日期"},
        {"p_qty", "数量"},
        {"content", "备注"},
        {"backdate", "归还日期"},
        {"backcontent", "归还说明"},
        {"keyman", "操作员"},
    });
    return d;
  }();
  return def;
}

}  // namespace dataviews
