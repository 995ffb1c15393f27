// The depreciation figures of one asset (see depreciation_figures.h).
//
// Working values are optionals: nullopt is the runtime's null, so every step
// reads as its formula and a missing input carries through to the figures
// that depend on it.
#include "depreciation/depreciation_figures.h"

#include "runtime/builtins/builtins.h"
#include "runtime/values/decimal.h"
#include "shared/asset_rules.h"

namespace depreciation {

namespace {

using rt::Decimal;
using Int = int64_t;
using Wide = __int128;  // products of two whole numbers

std::optional<Decimal> decimal_of(const rt::Value& v) {
  if (!v.is_number()) return std::nullopt;
  return v.to_decimal();
}

rt::Value value_of(const std::optional<Decimal>& d) { return d ? rt::Value(*d) : rt::Value(); }
rt::Value value_of(const std::optional<Int>& n) { return n ? rt::Value(static_cast<long long>(*n)) : rt::Value(); }

Decimal whole(Wide n) { return Decimal::from_parts(n, 0); }

std::optional<Decimal> minus(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
  if (!a || !b) return std::nullopt;
  return *a - *b;
}

std::optional<Decimal> times(const std::optional<Int>& n, const std::optional<Decimal>& d) {
  if (!n || !d) return std::nullopt;
  return whole(*n) * *d;
}

std::optional<Decimal> rounded(const std::optional<Decimal>& d, int places) {
  if (!d) return std::nullopt;
  return d->round(places);
}

// The time an asset has been in use, counted in calendar months.
struct InUse {
  std::optional<Int> months;         // negative when it starts after today's month
  std::optional<Int> calendar_years; // today's year minus the start's year
};

InUse in_use(const rt::Value& usedate, const YearMonth& today) {
  const std::optional<YearMonth> start = month_of(usedate);
  if (!start) return {};
  return {(12 * today.year + today.month) - (12 * start->year + start->month), today.year - start->year};
}

// The years in use that the list shows, alike for both methods: 0 below 12
// months, otherwise the difference of the calendar years.
std::optional<Int> years_shown(const InUse& use) {
  if (!use.months) return std::nullopt;
  return *use.months < 12 ? 0 : *use.calendar_years;
}

// The useful life in whole years as stored, of any sign; nullopt when empty.
std::optional<Int> stored_life(const rt::Value& maxyear) {
  if (!maxyear.is_number()) return std::nullopt;
  return maxyear.to_long();
}

// The useful life of the sum-of-the-years'-digits method: 1 year or more,
// since a shorter one has no digit sum to divide by; nullopt otherwise.
std::optional<Int> useful_life(const rt::Value& maxyear) {
  const std::optional<Int> years = stored_life(maxyear);
  if (!years || *years < 1) return std::nullopt;
  return years;
}

// Past its useful life, under either method: nothing more to depreciate.
void past_life(const AssetTerms& asset, Figures& out) {
  out.mounthold = rt::Value(Decimal(0));
  out.mounthworth = asset.oldtotal.is_number() ? rt::Value(asset.oldtotal.to_decimal()) : rt::Value();
  out.allold = value_of(minus(decimal_of(asset.total), decimal_of(asset.oldtotal)));
}

// Straight line: the stored monthly rate of the cost, for every month in use.
// Nothing is divided, so any stored life is taken as it is: the asset is past
// it once its months exceed twelve times the life (a life of 0 or below from
// the first month on), and an empty life or unknown months are never past it.
void straight_line(const AssetTerms& asset, const InUse& use, int places, Figures& out) {
  const std::optional<Int> life = stored_life(asset.maxyear);
  if (life && use.months && Wide{*use.months} > Wide{12} * *life) return past_life(asset, out);

  const std::optional<Decimal> total = decimal_of(asset.total);
  const std::optional<Decimal> rate = decimal_of(asset.monthrate);
  const std::optional<Decimal> monthly = total && rate ? std::optional<Decimal>(*total * *rate) : std::nullopt;
  const std::optional<Decimal> accumulated = rounded(times(use.months, monthly), places);
  out.allold = value_of(accumulated);
  out.mounthworth = value_of(minus(total, accumulated));
  out.mounthold = value_of(rounded(monthly, places));
}

// Sum of the years' digits: in year y + 1 of a life of n years the base (cost
// - residual value) loses (n - y) / S of itself, S = 1 + 2 + ... + n, spread
// evenly over the year's twelve months.
void sum_of_years_digits(const AssetTerms& asset, const InUse& use, int places, Figures& out) {
  const std::optional<Int> life = useful_life(asset.maxyear);
  if (!life) return past_life(asset, out);
  const Wide n = *life;
  const Wide digit_sum = n * (n + 1) / 2;

  // Up to twelve months count as the first year.
  std::optional<Int> years;
  if (use.months) years = *use.months <= 12 ? 0 : *use.calendar_years;
  if (!years) return;  // no start date: every amount stays empty
  const Wide remaining = n - *years;
  if (remaining <= 0) return past_life(asset, out);

  const std::optional<Decimal> base = minus(decimal_of(asset.total), decimal_of(asset.oldtotal));
  if (!base) return;
  // base * remaining / S / 12, divided once and last.
  const Decimal monthly = (*base * whole(remaining) / (whole(digit_sum) * Decimal(12))).round(places);
  out.mounthold = rt::Value(monthly);

  std::optional<Decimal> accumulated;
  if (*years == 0) {
    accumulated = (whole(*use.months) * monthly).round(places);
  } else {
    // The years elapsed take n + (n - 1) + ... + (n - y + 1) of the S parts.
    const Wide y = *years;
    const Wide parts_elapsed = y * (2 * n - y + 1) / 2;
    accumulated = *base * whole(parts_elapsed) / whole(digit_sum);
  }
  out.allold = value_of(accumulated);
  out.mounthworth = value_of(minus(decimal_of(asset.total), accumulated));
}

}  // namespace

std::optional<Method> method_of(const rt::Value& oldtype) {
  if (!oldtype.is_text()) return std::nullopt;
  if (oldtype.text() == fa::kStraightLine) return Method::StraightLine;
  if (oldtype.text() == fa::kSumOfYearsDigits) return Method::SumOfYearsDigits;
  return std::nullopt;
}

std::optional<YearMonth> month_of(const rt::Value& date_text) {
  if (date_text.is_null()) return std::nullopt;
  const std::optional<rt::Date> date =
      date_text.is_text() ? rt::date_of(date_text.text()) : rt::date_of(date_text.to_text());
  if (!date) return std::nullopt;
  return YearMonth{date->year, date->month};
}

Figures compute_figures(Method method, const AssetTerms& asset, const YearMonth& today, int money_places) {
  const InUse use = in_use(asset.usedate, today);
  Figures out;
  out.usemounth = value_of(use.months);
  out.useyear = value_of(years_shown(use));
  try {
    if (method == Method::StraightLine) straight_line(asset, use, money_places, out);
    else sum_of_years_digits(asset, use, money_places, out);
  } catch (const rt::DecimalOverflow&) {
    // Only a life or an amount far beyond any asset's gets here: its amounts
    // cannot be written as decimals, so they stay empty.
    out.mounthold = out.mounthworth = out.allold = rt::Value();
  }
  return out;
}

}  // namespace depreciation
