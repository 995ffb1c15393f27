// The four figures an asset derives from what the user enters: acquisition
// cost, residual value and the straight-line yearly and monthly rates.
//
// The asset card computes them while the user types and again on saving; the
// spreadsheet import computes them for every imported row. Both call this one
// function so that an imported asset and a typed one store the same figures.
//
// Everything is exact decimal arithmetic. The money amounts are rounded half
// away from zero to the host's money places; the residual value is computed
// from the already rounded cost. The rates are never rounded to money places:
// they keep the 16 places the table stores. A null input gives null where it
// enters (see compute_asset_figures); no input is refused here.
#pragma once

#include "runtime/values/value.h"

namespace fa {

inline constexpr int kRatePlaces = 16;

struct AssetFigures {
  rt::Value total;      // p_total, acquisition cost
  rt::Value oldtotal;   // p_oldtotal, residual value
  rt::Value yearrate;   // p_yearrate, fraction of the cost per year
  rt::Value monthrate;  // p_monthrate, fraction of the cost per month
};

// qty and maxyear are whole numbers, price and oldrate (percent) decimals,
// money_places the number of places of money amounts; any may be null.
// - qty, price or money_places null: cost and residual value null.
// - oldrate null: residual value null; both rates null when the life is above
//   0, else 0 and 0.
// - maxyear null, 0 or negative: both rates 0.
// - a cost or residual value beyond a decimal's 36 digits: null, and so is
//   what is computed from it.
AssetFigures compute_asset_figures(const rt::Value& qty, const rt::Value& maxyear, const rt::Value& price,
                                   const rt::Value& oldrate, const rt::Value& money_places);

}  // namespace fa
