// A FIFO for tests of code that must never wait on one.
//
// Opening a FIFO for reading waits until some process opens it for writing.
// While a FifoGuard lives, a reader still waiting on its FIFO after `bound`
// is released: the guard opens the FIFO for writing (which succeeds only
// when someone holds it open for reading) and closes it at once, so the
// reader sees an empty file. released() then tells the test, which fails
// instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace fa_test {

class FifoGuard {
 public:
  explicit FifoGuard(std::string path, std::chrono::milliseconds bound = std::chrono::seconds(10))
      : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0) {
    if (made_) watcher_ = std::thread([this, bound] { watch(bound); });
  }
  ~FifoGuard() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    ::unlink(path_.c_str());
  }
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  const std::string& path() const { return path_; }
  bool made() const { return made_; }
  // Whether a reader had to be released: it was waiting on the FIFO.
  bool released() const { return released_; }

 private:
  void watch(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, bound, [this] { return stopping_; })) return;
    while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; })) {
      const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) {
        released_ = true;
        ::close(writer);
      }
    }
  }

  std::string path_;
  bool made_;
  std::atomic<bool> released_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace fa_test
