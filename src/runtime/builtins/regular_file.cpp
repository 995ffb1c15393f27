// Opening and reading regular files without waiting (see regular_file.h).
#include "runtime/builtins/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/builtins/builtins.h"

namespace rt {

bool is_regular_file(std::string_view path) {
  struct stat st {};
  return ::stat(native_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int open_regular_file(std::string_view path) {
  const int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // Reads of a regular file never wait on a writer; the flag only matters to
  // file systems that honour it (a network file system may answer EAGAIN).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool read_whole_file(std::string_view path, int64_t length, Blob& content) {
  content.clear();
  if (length < 0) return false;
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  // One byte more than expected shows a file that grew.
  Blob bytes(static_cast<size_t>(length) + 1);
  size_t done = 0;
  bool failed = false;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failed || done != static_cast<size_t>(length)) return false;
  bytes.resize(done);
  content = std::move(bytes);
  return true;
}

}  // namespace rt
