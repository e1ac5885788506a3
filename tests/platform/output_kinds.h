#pragma once
// What a test may write into in place of a file: a character device that is
// safe to replace by mistake, and a named pipe with a reader draining it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace outputkinds {

// A null device to write into. /dev/null itself only where this process
// can't replace it (its folder takes no new name from us), so a fault that
// renamed a file over it fails instead of harming the machine; otherwise
// (root) a null device of our own made at own, or "" when none can be made.
inline std::string nullDevice(const std::string& own) {
  if (::access("/dev", W_OK) != 0) return "/dev/null";
  ::unlink(own.c_str());
  if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
  return own;
}

inline bool isCharDevice(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

inline bool isFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

inline bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A named pipe at path (made here) and a thread reading everything written
// into it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : path_(path) {
    made_ = ::mkfifo(path.c_str(), 0600) == 0;
    if (made_) thread_ = std::thread([this] { drain(); });
  }
  ~FifoReader() { finish(); }
  bool made() const { return made_; }

  // What was written, once the writer closed it. A writer that never came
  // is stood in for by an empty one, so the reader ends and the test goes on.
  std::string finish() {
    if (!thread_.joinable()) return got_;
    while (!done_.load()) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_.join();
    return got_;
  }

 private:
  void drain() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[64 * 1024];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got_.append(buf, std::size_t(n));
      ::close(fd);
    }
    done_.store(true);
  }
  std::string path_, got_;
  bool made_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace outputkinds
