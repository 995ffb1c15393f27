// The depreciation figures of one asset: months and years in use, this
// month's depreciation, net value and accumulated depreciation, by the
// straight-line method "平均年限法" or the sum-of-the-years'-digits method
// "年数总和法", for the month that today falls in.
//
// Pure: no database, no list, no clock. The statistics sheet reads each row's
// stored figures, hands them here with today's date and the money places, and
// writes the answer into the row for display only.
//
// What it guarantees:
// - Exact decimal arithmetic throughout (rt::Decimal, 28 significant digits on
//   division, half away from zero); no binary floating point. Every quotient
//   is taken once, as the last step of its figure, so a result that
//   terminates within those digits is exact, and a money amount that lies on
//   an exact half rounds as the half it is.
// - Whole numbers (months, years, the useful life, the remaining years) are
//   64-bit; the digit sum and the other products of two of them are 128-bit,
//   so no life of any size wraps around.
// - Past its useful life, both methods show an asset alike: this month's
//   depreciation 0, net value = residual value, accumulated = cost -
//   residual value.
// - The straight-line method divides nothing and takes the stored life as it
//   is: past it means more months in use than twelve times the life (so a
//   life of 0 or below is past from the first month in use), and an empty
//   life is never past; every other row gets the monthly rate's amounts.
// - No division by zero under the sum-of-the-years'-digits method: an asset
//   whose useful life is empty or below 1 has no digit sum, and one whose
//   remaining years are used up has no rate; both count as past the life.
// - Null follows the runtime's rules: an empty input makes the figures that
//   depend on it empty; a start date that is empty or denotes no calendar day
//   makes every time-dependent figure empty rather than inventing a date.
// - A row whose method is neither text (compared untrimmed) gets no figures:
//   the caller leaves it as it was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/values/value.h"

namespace depreciation {

enum class Method { StraightLine, SumOfYearsDigits };

// The method named by Product_fixed.p_oldtype, compared without trimming;
// nullopt for any other text and for an empty value.
std::optional<Method> method_of(const rt::Value& oldtype);

// A calendar month, as counted for months in use (the day plays no part).
struct YearMonth {
  int64_t year = 0;
  int64_t month = 0;  // 1..12
};

// The month of a date text of f_getdate's form ("YYYY-MM-DD"); nullopt for an
// empty value and for a text that names no calendar day.
std::optional<YearMonth> month_of(const rt::Value& date_text);

// What the calculation reads of one asset (the list's columns).
struct AssetTerms {
  rt::Value usedate;    // p_usedate: date of entry into service (text)
  rt::Value maxyear;    // p_maxyear: useful life in whole years
  rt::Value total;      // p_total: acquisition cost
  rt::Value oldtotal;   // p_oldtotal: residual value
  rt::Value monthrate;  // p_monthrate: stored monthly rate (straight-line only)
};

// What it writes (each may be null).
struct Figures {
  rt::Value usemounth;    // p_usemounth: months in use
  rt::Value useyear;      // p_useyear: years in use, as shown
  rt::Value mounthold;    // p_mounthold: this month's depreciation
  rt::Value mounthworth;  // p_mounthworth: net value
  rt::Value allold;       // p_allold: accumulated depreciation
};

// The figures of one asset by `method`, for the month of `today`, money
// rounded to `money_places`.
Figures compute_figures(Method method, const AssetTerms& asset, const YearMonth& today, int money_places);

}  // namespace depreciation
