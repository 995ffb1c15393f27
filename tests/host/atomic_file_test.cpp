// Whole-file writes: the target ends up with exactly the new bytes and an
// ordinary file mode, and a write that cannot finish leaves no temporary file
// behind in the user's folder.
#include "host/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

size_t entries(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFileTest, ReplacesTheWholeFileWithAnOrdinaryMode) {
  host_test::TempFolder dir;
  dir.write("a.bin", std::string(1000, 'o'));
  const std::string bytes("new\0bytes", 9);  // binary content, shorter than before
  ASSERT_TRUE(host::write_whole_file(dir.file("a.bin"), bytes));
  EXPECT_EQ(slurp(dir.file("a.bin")), bytes);
  const fs::perms mode = fs::status(dir.file("a.bin")).permissions() & fs::perms::all;
  EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
  EXPECT_EQ(entries(dir.str()), 1u) << "the temporary file is gone";
}

TEST(AtomicFileTest, AFailedWriteLeavesNoTemporaryFile) {
  host_test::TempFolder dir;
  // The rename over a non-empty folder fails after the temporary file exists.
  dir.write("target/keep.txt", "kept");
  EXPECT_FALSE(host::write_whole_file(dir.file("target"), "bytes"));
  EXPECT_EQ(slurp(dir.file("target/keep.txt")), "kept");
  EXPECT_EQ(entries(dir.str()), 1u);

  EXPECT_FALSE(host::write_whole_file(dir.file("missing/a.bin"), "bytes"));
  EXPECT_EQ(entries(dir.str()), 1u);
}

}  // namespace
