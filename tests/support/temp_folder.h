// A fresh folder of a test's own under the system's temporary folder, made
// with mkdtemp so that no two tests (or two runs) ever share one.
//
// make_temp_folder() hands out the folder and leaves removing it to the
// caller; TempFolder holds one for its lifetime and removes it, with all it
// holds, when it goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fa_test {

// The new folder, or an empty path when it could not be made.
inline std::filesystem::path make_temp_folder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "fa_test_") : path_(make_temp_folder(prefix)) {
    EXPECT_FALSE(path_.empty()) << "no temporary folder could be made";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of `name` (which may hold sub-folders) inside the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes `content` as the file `name`, making its sub-folders.
  void write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fa_test
