// File, directory and process built-ins over POSIX.
//
// They answer with the runtime's codes and never throw: a script tests the
// code and decides. Open files live in one table keyed by the small integer
// handles the scripts hold. A file is opened for reading only when it is a
// regular file, without waiting on it (regular_file.h). Programs are started
// with posix_spawnp, never through a shell, so no argument is ever
// interpreted as a command.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/builtins/builtins.h"
#include "runtime/builtins/regular_file.h"

// Passed to posix_spawnp so that each started program gets this process's environment.
extern char** environ;

namespace rt {

namespace {

// Owns its stream: the destructor closes it, so removing the entry from the table (FileClose) is
// what closes the file.
struct OpenFile {
  std::FILE* file = nullptr;
  FileMode mode = FileMode::Line;
  FileAccess access = FileAccess::Read;
  ~OpenFile() {
    if (file) std::fclose(file);
  }
};

// Handles start at 1 and only ever count up. A closed handle is never given out again in the same
// run, so a script still holding it gets -1 rather than reaching another file.
struct FileTable {
  std::mutex mutex;
  std::map<int, std::unique_ptr<OpenFile>> files;
  int next_handle = 1;
};

FileTable& file_table() {
  static FileTable table;
  return table;
}

// Runs `f` on the open file of `handle` under the table's lock; `fallback`
// when the handle is not open.
template <typename F, typename R>
R with_file(int handle, R fallback, F f) {
  // The lock is held while `f` runs, so a read and a close on one handle cannot interleave. `f`
  // must not call anything that takes this non-recursive mutex again.
  FileTable& t = file_table();
  std::lock_guard lock(t.mutex);
  const auto it = t.files.find(handle);
  if (it == t.files.end()) return fallback;
  return f(*it->second);
}

std::mutex& named_folder_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& named_folder() {
  static std::string folder;
  return folder;
}

// Guards both hooks and also the list of started children (see spawn_program).
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
RunHook& run_hook() {
  static RunHook hook;
  return hook;
}
std::function<void(int)>& beep_hook() {
  static std::function<void(int)> hook;
  return hook;
}

// Children started by Run are not waited for; they are reaped on later calls
// so that finished ones do not linger as zombies.
std::vector<pid_t>& started_children() {
  static std::vector<pid_t> pids;
  return pids;
}

// With WNOHANG, waitpid answers the pid once the child has ended and been reaped, 0 while it still
// runs (kept), and -1 when it is no child of ours any more (dropped too).
void reap_finished_children() {
  auto& pids = started_children();
  for (auto it = pids.begin(); it != pids.end();) {
    int status = 0;
    const pid_t r = waitpid(*it, &status, WNOHANG);
    if (r == *it || r == -1) {
      it = pids.erase(it);
    } else {
      ++it;
    }
  }
}

// argv[0] is the program name, then the arguments, then the terminating null. The pointers borrow
// the callers' strings, which live for the whole posix_spawnp call.
int spawn_program(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Nothing is recorded for a program that failed to start.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  // The children list is only touched under this lock, so reaping and recording happen in one
  // step.
  std::lock_guard lock(hook_mutex());
  reap_finished_children();
  started_children().push_back(pid);
  return 1;
}

}  // namespace

// Example: with the named folder "/u/a\b/", the path "/u/a\b/photo\1.jpg" keeps its first 6 bytes
// and becomes "/u/a\b/photo/1.jpg".
std::string native_path(std::string_view path) {
  std::string s(path);
  size_t kept = 0;
  {
    std::lock_guard lock(named_folder_mutex());
    // The folder itself or anything inside it, with or without its closing "/".
    std::string_view folder = named_folder();
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    // The byte after the prefix must end the path or be "/", so a folder "/u/a" does not claim
    // "/u/ab\x".
    if (!folder.empty() && s.starts_with(folder) && (s.size() == folder.size() || s[folder.size()] == '/'))
      kept = folder.size();
  }
  // Only the prefix length leaves the locked block; the conversion runs without the lock.
  for (size_t i = kept; i < s.size(); ++i) {
    if (s[i] == '\\') s[i] = '/';
  }
  return s;
}

void set_named_folder(std::string_view folder) {
  std::lock_guard lock(named_folder_mutex());
  named_folder() = std::string(folder);
}

bool DirectoryExists(std::string_view path) {
  struct stat st {};
  return ::stat(native_path(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateDirectory(std::string_view path) {
  std::string p = native_path(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();  // "photo\" names the folder "photo"
  // The mode is further reduced by the process umask, as with every mkdir.
  return ::mkdir(p.c_str(), 0777) == 0 ? 1 : -1;
}

bool FileExists(std::string_view path) {
  struct stat st {};
  return ::stat(native_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t FileLength(std::string_view path) {
  struct stat st {};
  if (::stat(native_path(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileDelete(std::string_view path) { return ::unlink(native_path(path).c_str()) == 0; }

int FileCopy(std::string_view source, std::string_view target, bool replace) {
  const std::string dst = native_path(target);
  const int in = open_regular_file(source);
  if (in < 0) return -1;
  struct stat src_st {};
  if (::fstat(in, &src_st) != 0) {
    ::close(in);
    return -1;
  }
  struct stat dst_st {};
  // A missing target skips these checks and is created by the open below.
  if (::stat(dst.c_str(), &dst_st) == 0) {
    // Copying a file over itself would empty it before reading it.
    const bool same = dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino;
    if (!replace || same || S_ISDIR(dst_st.st_mode)) {
      ::close(in);
      return -2;
    }
  }
  // Opening truncates the target; a new file gets 0666 less the umask.
  const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return -2;
  }
  int result = 1;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      result = -1;
      break;
    }
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      // Any failed or empty write ends the copy with -2; a failed read gives -1 instead.
      if (w <= 0) {
        result = -2;
        break;
      }
      done += w;
    }
    if (result != 1) break;
  }
  ::close(in);
  // A failing close counts as a write failure only when nothing failed before, so an earlier -1 or
  // -2 is kept.
  if (::close(out) != 0 && result == 1) result = -2;
  return result;
}

int FileOpen(std::string_view path, FileMode mode, FileAccess access, FileWriteMode write_mode) {
  std::FILE* f = nullptr;
  if (access == FileAccess::Read) {
    const int fd = open_regular_file(path);
    if (fd < 0) return -1;
    f = ::fdopen(fd, "rb");
    if (!f) {
      ::close(fd);
      return -1;
    }
  } else {
    // The "e" flag opens the stream close-on-exec, like O_CLOEXEC in FileCopy, so programs started
    // by Run do not inherit it.
    f = std::fopen(native_path(path).c_str(), write_mode == FileWriteMode::Replace ? "wbe" : "abe");
    if (!f) return -1;
    struct stat st {};
    // A directory that fopen accepted is refused here, so a write handle always names a file.
    if (::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(f);
      return -1;
    }
  }
  auto of = std::make_unique<OpenFile>();
  of->file = f;
  of->mode = mode;
  of->access = access;
  FileTable& t = file_table();
  std::lock_guard lock(t.mutex);
  // The handle is taken and stored under one lock, so two opens never get the same number.
  const int handle = t.next_handle++;
  t.files.emplace(handle, std::move(of));
  return handle;
}

long FileRead(int handle, Blob& buffer) {
  std::string text;
  const long n = FileRead(handle, text);
  // At the end of the file or on an error the blob keeps its old content.
  if (n >= 0) buffer.assign(text.begin(), text.end());
  return n;
}

long FileRead(int handle, std::string& buffer) {
  // Both modes refuse a handle opened for writing.
  return with_file(handle, -1L, [&buffer](OpenFile& f) -> long {
    if (f.access != FileAccess::Read) return -1;
    if (f.mode == FileMode::Stream) {
      std::string chunk(static_cast<size_t>(kFileReadMax), '\0');
      const size_t n = std::fread(chunk.data(), 1, chunk.size(), f.file);
      // A short read of zero bytes is the end of the file unless the stream reports an error.
      if (n == 0) return std::ferror(f.file) ? -1 : kFileEnd;
      chunk.resize(n);
      buffer = std::move(chunk);
      return static_cast<long>(n);
    }
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(f.file)) != EOF) {
      any = true;
      if (c == '\n') break;
      line += static_cast<char>(c);
    }
    // `any` tells a last line without "\n" (returned) from the end of the file. An empty line
    // answers 0, never kFileEnd.
    if (!any) return std::ferror(f.file) ? -1 : kFileEnd;
    // Dropping one "\r" makes "ab\r\n" read as "ab", 2, as "ab\n" does.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    buffer = std::move(line);
    return static_cast<long>(buffer.size());
  });
}

long FileWrite(int handle, const Blob& data) {
  return FileWrite(handle, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

long FileWrite(int handle, std::string_view data) {
  return with_file(handle, -1L, [data](OpenFile& f) -> long {
    if (f.access != FileAccess::Write) return -1;
    if (std::fwrite(data.data(), 1, data.size(), f.file) != data.size()) return -1;
    // The added line end is written but not counted in the answer.
    if (f.mode == FileMode::Line && std::fputc('\n', f.file) == EOF) return -1;
    // Flushing after every write puts the data in the file even when the script never closes the
    // handle.
    if (std::fflush(f.file) != 0) return -1;
    return static_cast<long>(data.size());
  });
}

int64_t FileSeek(int handle, int64_t position, SeekFrom origin) {
  return with_file(handle, int64_t{-1}, [&](OpenFile& f) -> int64_t {
    const int whence = origin == SeekFrom::Beginning ? SEEK_SET : (origin == SeekFrom::Current ? SEEK_CUR : SEEK_END);
    if (::fseeko(f.file, static_cast<off_t>(position), whence) != 0) return -1;
    return static_cast<int64_t>(::ftello(f.file));
  });
}

int FileClose(int handle) {
  FileTable& t = file_table();
  std::lock_guard lock(t.mutex);
  // Erasing destroys the OpenFile, which closes its stream.
  return t.files.erase(handle) == 1 ? 1 : -1;
}

int Run(std::string_view program, const std::vector<std::string>& args) {
  // The hook is copied under the lock and called outside it, so a hook may itself call
  // set_run_hook or Beep without waiting on the same mutex.
  RunHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = run_hook();
  }
  const std::string prog(program);
  if (hook) return hook(prog, args);
  // An empty program name is refused only without a hook; a hook receives it as it is.
  if (prog.empty()) return -1;
  return spawn_program(prog, args);
}

void set_run_hook(RunHook hook) {
  std::lock_guard lock(hook_mutex());
  run_hook() = std::move(hook);
}

void Beep(int times) {
  std::function<void(int)> hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = beep_hook();
  }
  // A count of zero or less sounds nothing.
  if (hook && times > 0) hook(times);
}

void set_beep_hook(std::function<void(int times)> hook) {
  std::lock_guard lock(hook_mutex());
  beep_hook() = std::move(hook);
}

}  // namespace rt
