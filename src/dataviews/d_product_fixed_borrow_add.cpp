// d_product_fixed_borrow_add: the loan entry form of the loan window.
//
// One loan, written back by the database-generated key `id`. The user picks
// or types the borrower and the borrowing department (their lists offer
// what earlier assets and loans hold) and types the quantity and remarks; the two dates change only through the date picker. The lender, the
// lending department, the asset number and the operator travel in the row
// without a field (the window copies them into a new loan), and so do the
// return date and remark that the return window writes.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_product_fixed_borrow_add() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_product_fixed_borrow_add";
    d.style = Style::FreeForm;
    d.select =
        "select id, num, person, department, personend, departmentend, "
        "borrowdate, rebackdate, p_qty, content, backdate, keyman, backcontent "
        "from Product_fixed_borrow where Product_fixed_borrow.id = :id";
    d.arguments = {{"id", ArgType::Long}};
    d.update_table = "Product_fixed_borrow";
    d.bands = {.detail = 1028};

    // Keyboard order: borrower, borrowing department, quantity, remarks.
    constexpr bool kTyped = true;  // a drop-down that also takes typed text
    d.columns = {
        long_column("id").key().identity(),
        parts::record_asset_number(),
        char_column("person", 50),
        char_column("department", 50),
        char_column("personend", 50).at(1330, 52, 535, 88).tab(10)
            .dddw("d_employee_listdownall", "name", "name", kTyped).limit(50),
        char_column("departmentend", 50).at(366, 52, 535, 88).tab(20)
            .dddw("d_department_list", "name", "name", kTyped).limit(50),
        char_column("borrowdate", 10).at(366, 244, 535, 88).limit(10),
        char_column("rebackdate", 10).at(1330, 244, 535, 88).limit(10),
        long_column("p_qty").at(366, 416, 535, 88).tab(30),
        char_column("content", 255).at(366, 588, 1504, 400).tab(40).limit(255),
        char_column("backdate", 10),
        char_column("keyman", 50),
        char_column("backcontent", 255),
    };
    parts::entry_columns(d);
    d.objects = {
        text("departmentend_t", "借用部门：").at(55, 64, 311, 60),
        text("personend_t", "借用人：").at(992, 60, 311, 60),
        text("borrowdate_t", "借用日期：").at(55, 256, 311, 60),
        text("rebackdate_t", "拟归还日期：").at(992, 260, 352, 60),
        text("p_qty_t", "数量：").at(55, 428, 311, 60),
        text("content_t", "备注：").at(55, 604, 311, 60),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
