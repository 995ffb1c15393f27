// d_department_list: the host's department list behind the department
// drop-downs.
//
// Department names only, shown and stored alike, so a record keeps the name
// itself. Read-only.
#include "dataviews/dataviews.h"

#include "dataviews/view_parts.h"

namespace dataviews {

const rt::DwDefinition& d_department_list() {
  static const rt::DwDefinition def =
      parts::lookup_list("d_department_list", "name",
                         "select name from departments order by name asc");
  return def;
}

}  // namespace dataviews
