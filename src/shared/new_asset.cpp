// A new asset's starting values (see new_asset.h).
#include "shared/new_asset.h"

#include "runtime/values/decimal.h"
#include "shared/asset_rules.h"

namespace fa {

std::vector<std::pair<std::string, rt::Value>> new_asset_defaults(const rt::Value& category,
                                                                  const std::string& today) {
  rt::Value sort = category;
  // Only an empty text means the root category. A null or a named category passes through
  // unchanged.
  if (sort.is_text() && sort.text().empty()) sort = rt::Value(kRootCategory);
  // Sort position 0 puts a new asset among equal positions by its number. The 5 percent residual
  // and the 1-year life give the figures a divisor from the start.
  return {
      {"sort", rt::Value(0)},
      {"p_price", rt::Value(rt::Decimal(0))},
      {"p_total", rt::Value(rt::Decimal(0))},
      {"p_oldtotal", rt::Value(rt::Decimal(0))},
      {"p_oldrate", rt::Value(rt::Decimal(5))},
      {"p_maxyear", rt::Value(1)},
      {"p_qty", rt::Value(1)},
      {"p_sort", sort},
      {"p_oldtype", rt::Value(kStraightLine)},
      {"p_usedate", rt::Value(today)},
      {"p_indate", rt::Value(today)},
      {"p_makedate", rt::Value(today)},
  };
}

}  // namespace fa
