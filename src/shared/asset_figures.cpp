// The asset's derived figures (see asset_figures.h).
#include "shared/asset_figures.h"

#include <optional>

#include "runtime/values/decimal.h"

namespace fa {

namespace {

// A value that is not a number (null or text) gives an empty optional, and every figure built on
// it stays empty.
std::optional<rt::Decimal> number(const rt::Value& v) {
  if (!v.is_number()) return std::nullopt;
  return v.to_decimal();
}

// An empty optional goes back out as a null Value, so a missing input shows as a null column.
rt::Value value(const std::optional<rt::Decimal>& d) { return d ? rt::Value(*d) : rt::Value(); }

}  // namespace

AssetFigures compute_asset_figures(const rt::Value& qty, const rt::Value& maxyear, const rt::Value& price,
                                   const rt::Value& oldrate, const rt::Value& money_places) {
  const std::optional<rt::Decimal> quantity = number(qty);
  const std::optional<rt::Decimal> unit_price = number(price);
  const std::optional<rt::Decimal> rate = number(oldrate);
  const std::optional<int> places =
      money_places.is_number() ? std::optional<int>(static_cast<int>(money_places.to_long())) : std::nullopt;
  // Only a positive life can divide the rate. A null, 0 or negative life leaves both rates at 0.
  const bool has_life = maxyear.is_number() && maxyear.to_long() > 0;

  // An amount too large for a decimal (more than 36 digits: nothing a user
  // means) is no amount: it stays empty, as a missing input does.
  auto amount = [](auto&& compute) -> std::optional<rt::Decimal> {
    try {
      return compute();
    } catch (const rt::DecimalOverflow&) {
      return std::nullopt;
    }
  };
  std::optional<rt::Decimal> total, oldtotal;
  // Example with two money places: qty 3 × price 10.005 = 30.015, which rounds to 30.02.
  if (quantity && unit_price && places) total = amount([&] { return (*quantity * *unit_price).round(*places); });
  // The percent becomes a fraction: 5 gives 0.05.
  const std::optional<rt::Decimal> oldrate1 =
      rate ? std::optional<rt::Decimal>(*rate / rt::Decimal(100)) : std::nullopt;
  // The residual value is built on the rounded cost: 30.02 × 0.05 = 1.501, which rounds to 1.50.
  if (total && oldrate1 && places) oldtotal = amount([&] { return (*total * *oldrate1).round(*places); });

  // Starting at 0 rather than empty keeps the rates at 0 when there is no life. An empty rate here
  // comes only from a missing oldrate.
  std::optional<rt::Decimal> yearrate = rt::Decimal(0);
  if (has_life) {
    // Example: oldrate 5 and maxyear 5 give (1 − 0.05) / 5 = 0.19 per year.
    yearrate = oldrate1 ? std::optional<rt::Decimal>((rt::Decimal(1) - *oldrate1) / maxyear.to_decimal())
                        : std::nullopt;
  }
  std::optional<rt::Decimal> monthrate;
  if (yearrate) {
    // The monthly rate is taken from the yearly rate before it is rounded. 0.19 / 12 gives
    // 0.0158333333333333.
    monthrate = (*yearrate / rt::Decimal(12)).round(kRatePlaces);
    yearrate = yearrate->round(kRatePlaces);
  }
  return {value(total), value(oldtotal), value(yearrate), value(monthrate)};
}

}  // namespace fa
