// Whole-file writes through a temporary file in the target's folder.
//
// mkstemp gives a name no other process can take (a name made from the
// target and the process id could be planted beforehand), in the same folder
// so the rename stays on one file system and replaces the target in one step.
#include "runtime/builtins/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

constexpr mode_t kOrdinaryMode = 0644;

// Looked up before the write: the rename replaces the file whose mode it is.
mode_t mode_for(const std::string& path, FilePermissions permissions) {
  struct stat st {};
  if (permissions == FilePermissions::KeepExisting && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return st.st_mode & 07777;
  return kOrdinaryMode;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, FilePermissions permissions) {
  const mode_t bits = mode_for(path, permissions);
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; the mode is set before the rename so the
  // target never shows another one.
  bool ok = done == bytes.size() && fchmod(fd, bits) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace rt
