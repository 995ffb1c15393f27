// Running the reader program and taking its answer (see xls_reader.h).
//
// States of one reading: started (posix_spawn), answering (its standard
// output read into memory until it closes it), exited (its exit seen, the
// process kept as a zombie so that its process group cannot be reused),
// reaped. The deadline covers answering and exiting; past it, or past the
// largest answer we take, the reader's process group is killed and the
// reader reaped. Only a reader that exited with status 0 after a complete,
// well-formed answer gives a sheet.
#include "host/spreadsheet/xls_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/spreadsheet/xls_reader_wire.h"

extern char** environ;

namespace host {
namespace {

constexpr const char* kReaderName = "fixed-assets-xls-reader";
// The reader stops itself after 30 seconds of CPU time; the deadline is for
// a reader that waits instead (a stalled disk or network share) and leaves a
// busy machine room to give those 30 seconds: on a loaded machine the
// largest sheet the format holds took over 35 seconds to read.
constexpr std::chrono::milliseconds kDefaultDeadline{90000};
// More than the reader's own memory limit could ever build: garbage.
constexpr size_t kMaxAnswerBytes = size_t{512} << 20;

struct ReaderSettings {
  std::mutex mutex;
  std::string program;
  std::chrono::milliseconds deadline{0};
};

ReaderSettings& settings() {
  static ReaderSettings s;
  return s;
}

std::nullopt_t fail(std::string* error, const std::string& reason) {
  if (error) *error = "无法读取Excel文件：" + reason;
  return std::nullopt;
}

std::string default_reader() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / kReaderName;
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return FA_XLS_READER_BUILD_PATH;
}

// Owns what posix_spawn needs and frees it on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Input from /dev/null, output into `answer`, nothing else of ours open;
  // a process group of its own (so that killing it ends whatever it
  // started), no blocked signals and the default action for those we may
  // have ignored.
  bool prepare(int answer) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    return ::posix_spawn_file_actions_adddup2(&actions_, answer, STDOUT_FILENO) == 0 &&
           ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
           ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0 &&
           ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF) == 0 &&
           ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
           ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0;
  }

  // The reader's process id, or -1 with the reason in `error`.
  pid_t spawn(const std::string& program, const std::string& path, int& error) {
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    error = ::posix_spawn(&pid, program.c_str(), &actions_, &attributes_, argv, environ);
    return error == 0 ? pid : -1;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

struct ReaderRun {
  bool missing = false;    // there is no reader program to run
  std::string answer;
  bool succeeded = false;  // exited by itself with status 0, answer taken whole
};

using Clock = std::chrono::steady_clock;

// Reads the answer until the reader closes its output, the answer grows too
// large or the deadline passes. True when the output was closed in time.
bool take_answer(int from, Clock::time_point deadline, std::string& answer) {
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{from, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) return false;
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (answer.size() + static_cast<size_t>(n) > kMaxAnswerBytes) return false;
    answer.append(buffer, static_cast<size_t>(n));
  }
}

// Waits for the reader's exit until the deadline without reaping it. The
// exit status, or nullopt when it is still running at the deadline.
std::optional<siginfo_t> exit_by(pid_t reader, Clock::time_point deadline) {
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(reader), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == reader) return info;
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<ReaderRun> run_reader(const std::string& program, const std::string& path,
                                    std::chrono::milliseconds deadline) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  SpawnSetup setup;
  int spawn_error = 0;
  const pid_t reader = setup.prepare(pipe_fds[1]) ? setup.spawn(program, path, spawn_error) : -1;
  ::close(pipe_fds[1]);
  ReaderRun run;
  if (reader < 0) {
    ::close(pipe_fds[0]);
    // No file by that name, or one that is not a program we may run.
    if (spawn_error == ENOENT || spawn_error == EACCES || spawn_error == ENOEXEC || spawn_error == ENOTDIR) {
      run.missing = true;
      return run;
    }
    return std::nullopt;
  }

  const Clock::time_point until = Clock::now() + deadline;
  const bool answered = take_answer(pipe_fds[0], until, run.answer);
  ::close(pipe_fds[0]);
  const std::optional<siginfo_t> exit = answered ? exit_by(reader, until) : std::nullopt;
  // The reader (alive, or a zombie that keeps its group's number ours) and
  // everything it started end here.
  ::kill(-reader, SIGKILL);
  if (!exit) ::kill(reader, SIGKILL);
  int status = 0;
  while (::waitpid(reader, &status, 0) < 0 && errno == EINTR) {
  }
  run.succeeded = exit && exit->si_code == CLD_EXITED && exit->si_status == 0;
  return run;
}

}  // namespace

std::string xls_reader_program() {
  ReaderSettings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.program.empty() ? default_reader() : s.program;
}

void set_xls_reader_program(std::string program) {
  ReaderSettings& s = settings();
  std::lock_guard lock(s.mutex);
  s.program = std::move(program);
}

std::chrono::milliseconds xls_reader_deadline() {
  ReaderSettings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.deadline.count() > 0 ? s.deadline : kDefaultDeadline;
}

void set_xls_reader_deadline(std::chrono::milliseconds deadline) {
  ReaderSettings& s = settings();
  std::lock_guard lock(s.mutex);
  s.deadline = deadline;
}

std::optional<SheetTable> read_xls(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return fail(error, "文件不存在");
  if (!std::filesystem::is_regular_file(status)) return fail(error, "不是Excel 97-2003工作簿（*.xls）");
  const std::optional<ReaderRun> run = run_reader(xls_reader_program(), path, xls_reader_deadline());
  if (run && run->missing) return fail(error, "找不到读取程序");
  if (!run || !run->succeeded) return fail(error, "文件已损坏");
  return decode_sheet_answer(run->answer, error);
}

}  // namespace host
