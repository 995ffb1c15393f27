// fixed-assets-xls-reader: reads the first worksheet of one .xls file and
// writes the answer of xls_reader_wire.h to its standard output.
//
// The program runs it for every spreadsheet it imports (host::read_xls), so
// that nothing a file does to freexl or to the reading can reach the
// program. The reader limits itself before it touches the file: its address
// space to what it holds at start plus 512 MiB, its CPU time to 30 seconds,
// no core file; and it dies with the program that started it. Whatever goes
// wrong, an exception included, ends it with a status other than 0, which
// the program takes as an unreadable file.
//
// Usage: fixed-assets-xls-reader FILE
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "host/spreadsheet/xls_reader_wire.h"
#include "host/spreadsheet/xls_sheet_reading.h"

namespace {

constexpr rlim_t kMemoryBeyondStart = rlim_t{512} << 20;
constexpr rlim_t kCpuSeconds = 30;

// What the process maps at start: its code and libraries, and under a
// sanitizer the shadow memory it reserves.
rlim_t address_space_at_start() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Sets both the soft and the hard limit, never above a hard limit already
// in force (which only a privileged process could raise).
bool limit(int resource, rlim_t most) {
  rlimit now{};
  if (::getrlimit(resource, &now) != 0) return false;
  if (now.rlim_max != RLIM_INFINITY && now.rlim_max < most) most = now.rlim_max;
  const rlimit wanted{most, most};
  return ::setrlimit(resource, &wanted) == 0;
}

bool limit_this_process() {
  // Killed with the program, unless the program went before this was set.
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return false;
  return limit(RLIMIT_AS, address_space_at_start() + kMemoryBeyondStart) && limit(RLIMIT_CPU, kCpuSeconds) &&
         limit(RLIMIT_CORE, 0);
}

bool write_all(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc != 2 || !limit_this_process()) return 2;
    std::string error;
    const auto sheet = host::read_sheet_in_this_process(argv[1], &error);
    return write_all(host::encode_sheet_answer(sheet, error)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
