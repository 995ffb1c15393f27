// d_employee_listdownall: the host's employee list behind the person
// drop-downs.
//
// Names, shown and stored alike, each with a department: the forms narrow a
// person list to one department by filtering on it. Besides the employees of
// the host's table the list offers every person that assets and loans hold,
// so that a person typed once is offered the next time:
// - an asset's custodian and its user, in the asset's custodian department
//   (the card narrows both lists by that department);
// - a loan's lender and borrower, each in the department the loan names.
// Names and departments are trimmed, as the forms trim the department they
// filter by, and no department is the empty text, so that an emptied
// department offers the people who have none. A person comes once per
// department; the drop-down shows each name once. The assets' people are
// read from the asset table's indexes. Read-only.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_employee_listdownall() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_employee_listdownall";
    d.style = Style::Tabular;
    d.select =
        "select trim(name) as name, coalesce(trim(department), '') as department from ("
        "select name, department from employees "
        "union all select distinct p_saveperson, p_savedepartment from Product_fixed "
        "union all select distinct p_useperson, p_savedepartment from Product_fixed "
        "union all select distinct person, department from Product_fixed_borrow "
        "union all select distinct personend, departmentend from Product_fixed_borrow) as offered "
        "where trim(name) <> '' group by trim(name), coalesce(trim(department), '') "
        "order by name asc, department asc";
    d.bands = {.detail = 84};
    d.columns = {
        char_column("name", 50).at(9, 8, 600, 68).limit(50),
        char_column("department", 50).at(618, 8, 600, 68).limit(50),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
