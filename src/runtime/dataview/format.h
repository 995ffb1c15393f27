// Display formats and edit masks of data-view columns ("###,##0.00", "0.00%",
// "[general]", "@@@@-@@").
//
// Formatting only ever produces the text shown or printed; the stored value is
// never touched. A number is rounded half away from zero to the places the
// mask shows. Sections separated by ';' give the positive, negative, zero and
// null forms, as the runtime's formats do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/values/value.h"

namespace rt::dw {

// The value as the mask shows it; an empty mask or "[general]" shows numbers
// in plain notation without trailing fractional zeros.
std::string format_value(const Value& v, std::string_view mask);

// The places after the decimal point that a numeric mask shows at most
// ("###,##0.00" and "0.0#" two, "#,##0" none), which are the places a number
// typed through the mask may have; nullopt for a general or a date mask and
// for one without digit placeholders.
std::optional<int> mask_decimal_places(std::string_view mask);

// A mask for dates ("yyyy-mm-dd", "yyyy/mm/dd"): year, month and day tokens
// and no digit or character placeholders. A text column with such a mask
// takes only real calendar days.
bool is_date_mask(std::string_view mask);

// A number typed through a numeric mask back to its value: group separators,
// currency signs and blanks are dropped, "(12)" and a trailing '-' read as
// negative, a '%' divides by 100. nullopt when no number is left.
std::optional<Decimal> parse_masked_number(std::string_view text, std::string_view mask = {});

}  // namespace rt::dw
