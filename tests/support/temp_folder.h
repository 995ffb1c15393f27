// A fresh folder of a test's own under the system's temporary folder, made
// with mkdtemp so that no two tests (or two runs) ever share one. The test
// removes it again in its TearDown.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace fa_test {

// The new folder, or an empty path when it could not be made.
inline std::filesystem::path make_temp_folder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace fa_test
