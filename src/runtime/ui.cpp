// Shared pieces of the Ui interface: button sets and the filter syntax.
#include "runtime/ui.h"

namespace rt {

// Any button set not listed counts as one button.
int button_count(int button_set) {
  switch (button_set) {
    case buttons::OKCancel:
    case buttons::YesNo:
    case buttons::RetryCancel:
      return 2;
    case buttons::AbortRetryIgnore:
    case buttons::YesNoCancel:
      return 3;
    default:
      return 1;
  }
}

// The text is comma-separated description, pattern pairs with spaces trimmed; a last description
// without a pattern gets "*.*", and a pair with both parts empty is skipped. Example: "Text,
// *.txt, All" gives {Text, *.txt} and {All, *.*}; an empty filter gives no entries.
std::vector<FileFilter> parse_file_filter(std::string_view filter) {
  std::vector<std::string> parts;
  while (!filter.empty()) {
    std::size_t comma = filter.find(',');
    std::string_view part = filter.substr(0, comma);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    parts.emplace_back(part);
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
