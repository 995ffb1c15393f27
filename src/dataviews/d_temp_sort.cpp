// d_temp_sort: one user's category filter, the rows the register's list reads
// through a sub-select.
//
// The register keeps a store on it for the life of the sheet: it deletes the
// user's rows from the store and inserts the clicked category and all its
// descendants, and the update turns that into DELETE and INSERT statements.
// No row is ever changed in place, and no key beyond the two columns exists,
// so both columns together identify a row.
#include "dataviews/dataviews.h"

namespace dataviews {

const rt::DwDefinition& d_temp_sort() {
  static const rt::DwDefinition def = [] {
    using namespace rt::dw;
    Definition d;
    d.name = "d_temp_sort";
    d.style = Style::Grid;
    d.select =
        "select typename, username from temp_sort where username = :as_userid";
    d.arguments = {{"as_userid", ArgType::String}};
    d.update_table = "temp_sort";
    d.bands = {.header = 92, .detail = 84};
    d.columns = {
        char_column("typename", 50).key().updatable().at(9, 8, 914, 68).limit(50),
        char_column("username", 50).key().updatable().at(933, 8, 494, 68).limit(50),
    };
    d.objects = {
        text("typename_t", "typename").band(Band::Header).at(9, 8, 914, 60),
        text("username_t", "username").band(Band::Header).at(933, 8, 494, 60),
    };
    return d;
  }();
  return def;
}

}  // namespace dataviews
