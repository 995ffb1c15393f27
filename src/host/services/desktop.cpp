// Desktop opener: posix_spawnp with an argument vector, and a detached
// reaper thread per started process.
#include "host/services/desktop.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace host {

bool open_with_desktop(const std::string& path, const std::string& program) {
  if (program.empty() || path.empty()) return false;
  std::string argument = path;
  if (argument.front() == '-') argument = "./" + argument;

  char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace host
