// d_department_list: the host's department list behind the department
// drop-downs.
//
// Department names only, shown and stored alike, so a record keeps the name
// itself. Read-only.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_department_list() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_department_list";
    d.style = Style::Tabular;
    d.select = "select name from departments order by name asc";
    d.bands = {.detail = 84};
    d.columns = {
        char_column("name", 50).at(9, 8, 900, 68).limit(50),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
