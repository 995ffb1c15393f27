// Typed numbers (see typed_number.h).
#include "subrecords/typed_number.h"

#include "runtime/builtins/builtins.h"
#include "runtime/dataview/format.h"

namespace subrecords {

rt::Value typed_number(const rt::DataView& form, const std::string& column, const std::string& text) {
  const std::string trimmed = rt::Trim(text);
  // Blank or all-space text gives null, as the form stores it.
  if (trimmed.empty()) return rt::Value();
  std::string mask;
  // An unknown column reads with an empty mask.
  if (const int c = form.column_index(column); c >= 0)
    mask = form.layout().columns[static_cast<std::size_t>(c)].edit.mask;
  if (auto number = rt::dw::parse_masked_number(trimmed, mask)) return rt::Value(*number);
  // When the mask cannot read the text, the trimmed text is read as a plain decimal.
  return rt::Value(rt::Dec(trimmed));
}

}  // namespace subrecords
