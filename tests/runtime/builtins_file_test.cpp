// File, directory and process built-ins, each in a fresh temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/builtins/builtins.h"
#include "runtime/builtins/regular_file.h"
#include "support/fifo_guard.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// TearDown clears the run and beep hooks, so a hook set in one test cannot catch calls from the
// next, then removes the folder.
class FileBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fa_test::make_temp_folder("fa_files_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    rt::set_run_hook(nullptr);
    rt::set_beep_hook(nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

// Each byte is i * 7, plus one for every full 251 bytes, taken mod 256, so a chunk read twice or
// out of place shows; index 251 gives (1757 + 1) % 256 = 222.
std::string pattern_bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

TEST_F(FileBuiltins, StreamReadHandsOutAtMost32765Bytes) {
  const std::string content = pattern_bytes(70000);
  const std::string file = write("photo.jpg", content);
  ASSERT_EQ(rt::FileLength(file), 70000);

  // The photo loop: read, append, move the position, seek there from the start.
  const int h = rt::FileOpen(file, rt::FileMode::Stream, rt::FileAccess::Read);
  ASSERT_GE(h, 1);
  std::vector<long> counts;
  rt::Blob collected, chunk;
  int64_t position = 0;
  // Each read returns the bytes it put in chunk, at most 32765, and kFileEnd once no byte is left;
  // 70000 bytes come as 32765 + 32765 + 4470.
  for (long n; (n = rt::FileRead(h, chunk)) != rt::kFileEnd;) {
    ASSERT_GT(n, 0);
    counts.push_back(n);
    collected.insert(collected.end(), chunk.begin(), chunk.end());
    position += n;
    ASSERT_EQ(rt::FileSeek(h, position), position);
  }
  EXPECT_EQ(counts, (std::vector<long>{32765, 32765, 4470}));
  EXPECT_EQ(std::string(collected.begin(), collected.end()), content);
  EXPECT_EQ(rt::FileRead(h, chunk), rt::kFileEnd);  // stays at the end
  EXPECT_EQ(rt::FileClose(h), 1);
  // A handle is good for one close; after it, close and read both answer -1.
  EXPECT_EQ(rt::FileClose(h), -1);
  EXPECT_EQ(rt::FileRead(h, chunk), -1);  // a closed handle

  // An empty file is at its end at once.
  const int e = rt::FileOpen(write("empty", ""), rt::FileMode::Stream);
  EXPECT_EQ(rt::FileRead(e, chunk), rt::kFileEnd);
  rt::FileClose(e);
}

// Positions count from 0: 4, then 2 on gives 6, the read there takes the 4 bytes left, and 3 back
// from the end of 10 bytes is 7; a negative position and an unknown handle give -1.
TEST_F(FileBuiltins, SeekFromEachOrigin) {
  const int h = rt::FileOpen(write("f", "0123456789"), rt::FileMode::Stream);
  std::string s;
  EXPECT_EQ(rt::FileSeek(h, 4), 4);
  EXPECT_EQ(rt::FileSeek(h, 2, rt::SeekFrom::Current), 6);
  ASSERT_EQ(rt::FileRead(h, s), 4);
  EXPECT_EQ(s, "6789");
  EXPECT_EQ(rt::FileSeek(h, -3, rt::SeekFrom::End), 7);
  EXPECT_EQ(rt::FileSeek(h, -1), -1);
  EXPECT_EQ(rt::FileSeek(999, 0), -1);
  rt::FileClose(h);
}

TEST_F(FileBuiltins, LineModeAndWriting) {
  const int w = rt::FileOpen(path("lines.txt"), rt::FileMode::Line, rt::FileAccess::Write, rt::FileWriteMode::Replace);
  ASSERT_GE(w, 1);
  // The count is the bytes of the text as given, 6 here; the line end that Line mode adds is not
  // counted, so the empty text answers 0.
  EXPECT_EQ(rt::FileWrite(w, "资产"), 6);
  EXPECT_EQ(rt::FileWrite(w, ""), 0);
  std::string ignored;
  EXPECT_EQ(rt::FileRead(w, ignored), -1);  // opened for writing
  rt::FileClose(w);
  const int a = rt::FileOpen(path("lines.txt"), rt::FileMode::Stream, rt::FileAccess::Write);
  EXPECT_EQ(rt::FileWrite(a, rt::Blob{'x', '\r', '\n', 'y'}), 4);  // appends
  rt::FileClose(a);
  // Each Line-mode write ended with a newline; the Stream write added nothing.
  EXPECT_EQ(read(path("lines.txt")), "资产\n\nx\r\ny");

  // With the defaults the file is read by lines; a CR LF ending is dropped like a lone LF, and the
  // last line counts though no ending follows it.
  const int r = rt::FileOpen(path("lines.txt"));
  std::vector<std::string> lines;
  std::string line;
  for (long n; (n = rt::FileRead(r, line)) != rt::kFileEnd;) {
    ASSERT_GE(n, 0);
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"资产", "", "x", "y"}));
  rt::FileClose(r);

  // A missing file, a folder, and a file for writing in a missing folder are each refused with -1.
  EXPECT_EQ(rt::FileOpen(path("missing")), -1);
  EXPECT_EQ(rt::FileOpen(dir_), -1);
  EXPECT_EQ(rt::FileOpen(path("no_dir/new"), rt::FileMode::Stream, rt::FileAccess::Write), -1);
}

TEST_F(FileBuiltins, ExistenceLengthAndDirectories) {
  const std::string file = write("a.txt", "12345");
  write("empty", "");
  EXPECT_TRUE(rt::FileExists(file));
  EXPECT_FALSE(rt::FileExists(dir_));
  EXPECT_FALSE(rt::FileExists(path("none")));
  EXPECT_EQ(rt::FileLength(file), 5);
  EXPECT_EQ(rt::FileLength(path("empty")), 0);
  EXPECT_EQ(rt::FileLength(path("none")), -1);
  EXPECT_EQ(rt::FileLength(dir_), -1);

  // The module's relative names use "\" and may end with it.
  EXPECT_FALSE(rt::DirectoryExists(dir_ + "\\photo"));
  // The trailing backslash is accepted, and the name is turned so the folder is found by its
  // native name below.
  EXPECT_EQ(rt::CreateDirectory(dir_ + "\\photo\\"), 1);
  EXPECT_TRUE(rt::DirectoryExists(path("photo")));
  EXPECT_EQ(rt::CreateDirectory(dir_ + "\\photo"), -1);  // already there
  EXPECT_EQ(rt::CreateDirectory(path("a/b/c")), -1);     // one level only
  EXPECT_FALSE(rt::DirectoryExists(file));
  write("photo/资产A01.jpg", "jpg");
  EXPECT_EQ(rt::FileLength(dir_ + "\\photo\\资产A01.jpg"), 3);
  EXPECT_TRUE(rt::FileDelete(dir_ + "\\photo\\资产A01.jpg"));
  EXPECT_FALSE(rt::FileDelete(dir_ + "\\photo\\资产A01.jpg"));
}

// A FIFO, a device or a folder chosen where a file is read is refused at
// once: nothing waits for a writer, nothing is copied.
TEST_F(FileBuiltins, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo) {
  const fa_test::FifoGuard fifo(path("photo.jpg"));
  ASSERT_TRUE(fifo.made());
  const std::string file = write("file.jpg", "12345");
  struct Case {
    const char* what;
    std::string path;
    bool regular;
  };
  // The FIFO is tried both by its own path and by a backslash name that reaches the same file once
  // turned.
  const Case cases[] = {
      {"FIFO", fifo.path(), false},
      {"FIFO by a backslash name", dir_ + "\\photo.jpg", false},
      {"device", "/dev/zero", false},
      {"folder", dir_, false},
      {"missing", path("none.jpg"), false},
      {"regular file", file, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rt::is_regular_file(c.path), c.regular);
    const int handle = rt::FileOpen(c.path, rt::FileMode::Stream, rt::FileAccess::Read);
    EXPECT_EQ(handle > 0, c.regular);
    if (handle > 0) rt::FileClose(handle);
    // FileCopy answers 1 for a copy and -1 for a source that is no regular file, and then makes no
    // target.
    EXPECT_EQ(rt::FileCopy(c.path, path("copy.jpg"), true), c.regular ? 1 : -1);
    EXPECT_EQ(fs::exists(path("copy.jpg")), c.regular);
    fs::remove(path("copy.jpg"));
    rt::Blob content{1, 2, 3};
    // The length passed matches the regular file's 5 bytes; content starts with 3 bytes so a
    // refused read is seen to empty it.
    EXPECT_EQ(rt::read_whole_file(c.path, c.regular ? 5 : 0, content), c.regular);
    EXPECT_EQ(content.size(), c.regular ? 5u : 0u);
  }
  EXPECT_FALSE(fifo.released()) << "a read waited on the FIFO";
}

TEST_F(FileBuiltins, ReadWholeFileTakesExactlyTheMeasuredLength) {
  // Three full reads of kFileReadMax and 17 bytes more, so the whole-file read needs several reads
  // and a short last one.
  const std::string bytes = pattern_bytes(3 * rt::kFileReadMax + 17);
  const std::string file = write("doc.bin", bytes);
  rt::Blob content;
  ASSERT_TRUE(rt::read_whole_file(file, static_cast<int64_t>(bytes.size()), content));
  EXPECT_EQ(std::string(content.begin(), content.end()), bytes);
  // A file that grew or shrank since it was measured is not taken.
  for (const int64_t measured : {int64_t{0}, static_cast<int64_t>(bytes.size()) - 1,
                                 static_cast<int64_t>(bytes.size()) + 1, int64_t{-1}}) {
    // 0, one byte short, one byte over and -1 are each refused, and content is left empty each
    // time.
    SCOPED_TRACE(measured);
    EXPECT_FALSE(rt::read_whole_file(file, measured, content));
    EXPECT_TRUE(content.empty());
  }
  const std::string empty = write("empty.bin", "");
  EXPECT_TRUE(rt::read_whole_file(empty, 0, content));
  EXPECT_TRUE(content.empty());
}

// The answers: 1 copied, -1 a source that cannot be read, -2 a target that is kept, cannot be made
// or is the source itself; a refused copy leaves an existing target as it was.
TEST_F(FileBuiltins, FileCopyAnswers) {
  const std::string src = write("src.jpg", pattern_bytes(100000));
  const std::string old_target = write("old.jpg", "old");
  struct Case {
    const char* what;
    std::string source, target;
    bool replace;
    int expected;
    std::string target_after;  // "" = must not exist
  };
  const std::string content = pattern_bytes(100000);
  const Case cases[] = {
      {"copies", src, path("new.jpg"), false, 1, content},
      {"missing source", path("none.jpg"), path("x.jpg"), true, -1, ""},
      {"directory as source", dir_, path("y.jpg"), true, -1, ""},
      {"target exists, no replace", src, old_target, false, -2, "old"},
      {"replaces", src, old_target, true, 1, content},
      {"target folder missing", src, path("none/z.jpg"), true, -2, ""},
      {"onto itself", src, src, true, -2, content},
      {"backslash names", dir_ + "\\src.jpg", dir_ + "\\w.jpg", false, 1, content},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rt::FileCopy(c.source, c.target, c.replace), c.expected);
    // Targets may use backslashes, so they are turned before the file system is asked.
    const std::string target = rt::native_path(c.target);
    if (c.target_after.empty()) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(read(target), c.target_after);
    }
  }
}

TEST_F(FileBuiltins, RunStartsProgramsWithoutAShell) {
  // The argument holds shell syntax; it must arrive as one file name.
  const std::string odd = path("x; touch injected");
  // 1 means the program was started; touch runs apart from the test, so the loop below waits up to
  // 500 times 10 ms for the file.
  ASSERT_EQ(rt::Run("touch", {odd}), 1);
  for (int i = 0; i < 500 && !fs::exists(odd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(odd));
  // A shell would have made "injected" in the working folder.
  EXPECT_FALSE(fs::exists("injected"));
  // A program that cannot be found and an empty name both give -1.
  EXPECT_EQ(rt::Run("fa-no-such-program-here"), -1);
  EXPECT_EQ(rt::Run(""), -1);
}

TEST_F(FileBuiltins, RunAndBeepHooks) {
  std::vector<std::string> calls;
  // The hook gets the program and its arguments apart, and its answer becomes Run's.
  rt::set_run_hook([&calls](const std::string& program, const std::vector<std::string>& args) {
    std::string call = program;
    for (const auto& a : args) call += "|" + a;
    calls.push_back(call);
    return 1;
  });
  EXPECT_EQ(rt::Run("rundll32.exe", {"C:\\Windows\\system32\\shimgvw.dll,ImageView_Fullscreen", "a b.jpg"}), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"rundll32.exe|C:\\Windows\\system32\\shimgvw.dll,ImageView_Fullscreen|a b.jpg"}));

  rt::Beep(1);  // no hook yet: nothing happens
  int beeps = 0;
  // The hook gets each call's count, so 1 and 2 add up to 3; the call before it was not counted.
  rt::set_beep_hook([&beeps](int n) { beeps += n; });
  rt::Beep(1);
  rt::Beep(2);
  EXPECT_EQ(beeps, 3);
}

}  // namespace
