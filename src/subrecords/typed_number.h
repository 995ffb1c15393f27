// The number a user typed into a form's number column, before the form has
// taken it: what the record windows compute with inside `itemchanged`.
#pragma once

#include <string>

#include "runtime/dataview/dataview.h"
#include "runtime/values/value.h"

namespace subrecords {

// Null for an empty text (the form stores an empty number as null); else the
// number read through the column's edit mask, as the form itself reads it,
// and 0 for a text that holds no number.
rt::Value typed_number(const rt::DataView& form, const std::string& column, const std::string& text);

}  // namespace subrecords
