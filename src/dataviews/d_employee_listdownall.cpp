// d_employee_listdownall: the host's employee list behind the person
// drop-downs.
//
// Employee names, shown and stored alike, with each employee's department:
// the forms narrow a person list to one department by filtering on it.
// Read-only.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_employee_listdownall() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_employee_listdownall";
    d.style = Style::Tabular;
    d.select = "select name, department from employees order by name asc";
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
