// What a new asset starts with, before the user types anything: the asset
// card writes these into its empty form, and the spreadsheet import gives
// them to the cells a file leaves empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/values/value.h"

namespace fa {

// The columns of Product_fixed a new asset starts with, in the order the card
// writes them. `category` is the category the user chose before (an empty one
// means the root, a null one stays null); the three dates are `today`. The
// yearly and monthly rates are not among them: they stay empty until the
// figures are computed.
std::vector<std::pair<std::string, rt::Value>> new_asset_defaults(const rt::Value& category,
                                                                  const std::string& today);

}  // namespace fa
