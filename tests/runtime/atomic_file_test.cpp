// Whole-file writes: the target ends up with exactly the new bytes and the
// mode asked for, and a write that cannot finish leaves no temporary file
// behind in the user's folder.
#include "runtime/builtins/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The mode Ordinary asks for, and the one a new file gets under KeepExisting: read and write for
// the owner, read for group and others.
constexpr fs::perms kOrdinary =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;

// Each test works in its own temporary folder, removed at teardown, so entries() counting one item
// shows that no temporary file was left beside the target.
class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fa_test::make_temp_folder("fa_atomic_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& content) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Masking keeps only the permission bits, so the set-id and sticky bits cannot make a comparison
  // with kOrdinary or kPrivate fail.
  static fs::perms mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(AtomicFile, ReplacesTheWholeFileWithTheModeAskedFor) {
  struct Case {
    const char* what;
    rt::FilePermissions permissions;
    bool existing;
    fs::perms expected;
  };
  const Case cases[] = {
      {"ordinary over a private file", rt::FilePermissions::Ordinary, true, kOrdinary},
      {"kept from the private file", rt::FilePermissions::KeepExisting, true, kPrivate},
      {"ordinary for a new file", rt::FilePermissions::KeepExisting, false, kOrdinary},
  };
  // Nine bytes with a NUL inside need the explicit length; written over 1000 bytes, any old byte
  // left at the end would show in slurp.
  const std::string bytes("new\0bytes", 9);  // binary content, shorter than before
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed first, so the case without an existing file really creates it.
    fs::remove(file("a.bin"));
    if (c.existing) {
      write("a.bin", std::string(1000, 'o'));
      fs::permissions(file("a.bin"), kPrivate);
    }
    ASSERT_TRUE(rt::write_whole_file(file("a.bin"), bytes, c.permissions));
    EXPECT_EQ(slurp(file("a.bin")), bytes);
    EXPECT_EQ(mode(file("a.bin")), c.expected);
    EXPECT_EQ(entries(), 1u) << "the temporary file is gone";
  }
}

// After the first call the folder holds only the target folder, and after the second nothing was
// made for the missing folder, so the count stays at one.
TEST_F(AtomicFile, AFailedWriteLeavesNoTemporaryFile) {
  // The rename over a non-empty folder fails after the temporary file exists.
  write("target/keep.txt", "kept");
  EXPECT_FALSE(rt::write_whole_file(file("target"), "bytes"));
  EXPECT_EQ(slurp(file("target/keep.txt")), "kept");
  EXPECT_EQ(entries(), 1u);

  EXPECT_FALSE(rt::write_whole_file(file("missing/a.bin"), "bytes"));
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
