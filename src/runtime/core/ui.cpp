// Shared pieces of the Ui interface: the filter syntax.
#include "runtime/core/ui.h"

#include "runtime/builtins/builtins.h"

namespace rt {

// Splits the text at commas, passing each piece through Trim, and pairs the pieces as description
// then pattern: "A,*.a,B" gives {A, *.a} and {B, *.*}. A pair with both pieces empty is dropped,
// and empty text gives no filters.
std::vector<FileFilter> parse_file_filter(std::string_view filter) {
  std::vector<std::string> parts;
  while (!filter.empty()) {
    std::size_t comma = filter.find(',');
    parts.push_back(Trim(filter.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    filter.remove_prefix(comma + 1);
  }
  std::vector<FileFilter> out;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    FileFilter f{parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string("*.*")};
    if (f.description.empty() && f.pattern.empty()) continue;
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace rt
