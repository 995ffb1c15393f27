// `str_product`: the parameter that the module's windows hand each other
// through OpenWithParm (Message.PowerObjectParm), by value.
//
// The register sheet hands it to the asset card (flag "new" or the asset
// number to edit, p_sort the default category of a new asset); the sub-record
// pane keeps the current asset number in it and hands it to the record
// windows (li_row the record's id, 0 or null for a new record).
#pragma once

#include <string>

#include "runtime/values/value.h"

namespace fa {

struct str_product {
  std::string flag;   // "new", or the asset number the card edits
  std::string p_id;   // the asset number the pane and the record windows work on
  rt::Value li_row;   // long: the id of a sub-record; 0 or null = a new record
  rt::Value p_sort;   // text: a new asset's category; "" means the root, null stays null
};

}  // namespace fa
