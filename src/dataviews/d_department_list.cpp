// d_department_list: the host's department list behind the department
// drop-downs.
//
// The departments of the host's table together with every department that
// assets (custodian department) and loans (lending and borrowing department)
// hold, so that a department typed once is offered the next time: each name
// once, trimmed, in name order, blanks left out; the assets' departments are
// read from the asset table's index. Shown and stored alike, so a record
// keeps the name itself. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_department_list() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_department_list", "name",
                         "select trim(name) as name from (select name from departments "
                         "union all select distinct p_savedepartment from Product_fixed "
                         "union all select distinct department from Product_fixed_borrow "
                         "union all select distinct departmentend from Product_fixed_borrow) as offered "
                         "where trim(name) <> '' group by trim(name) order by name asc");
  return def;
}

}  // namespace dataviews
