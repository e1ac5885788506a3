#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::atomic<unsigned long> g_tempCounter{0};

bool writeAll(int fd, const char* p, std::size_t n, int& err) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      err = done < 0 ? errno : ENOSPC;
      return false;
    }
    p += done;
    n -= std::size_t(done);
  }
  return true;
}

}  // namespace

OutputFile::~OutputFile() { drop(); }

bool OutputFile::fail(std::string* error, const char* what, int err, WriteFault step) {
  if (error) *error = std::string(what) + " " + path_ + ": " + std::strerror(err);
  fault_ = step;
  drop();
  return false;
}

bool OutputFile::open(const std::string& path, std::string* error, WriteName name) {
  drop();
  path_ = path;
  at_ = end_ = 0;
  fault_ = WriteFault::create;
  own_ = name == WriteName::own;
  OutputPlace place;
  place.path = path;
  if (own_ && (path.empty() || path.back() == '/')) {
    place.kind = OutputPlace::refused;
    place.error = "cannot write " + path + ": " + std::strerror(EISDIR);
  } else if (!own_) {
    place = outputPlace(path);
  }
  if (place.kind == OutputPlace::refused) {
    if (error) *error = place.error;
    return false;
  }
  target_ = place.path;
  inPlace_ = place.kind == OutputPlace::inPlace;
  if (inPlace_) {
    // Never made or cut here: a device or pipe takes the bytes as they come.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return fail(error, "cannot write", errno, WriteFault::create);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      if (error) *error = "cannot write " + path_ + ": it changed while being opened";
      drop();
      return false;
    }
    fault_ = WriteFault::none;
    return true;
  }
  // The replacement keeps the old file's permission bits.
  struct stat old {};
  const bool keepMode = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Same folder as the target so the rename never crosses file systems;
  // pid + counter keeps concurrent writers (threads or processes) apart.
  temp_ = target_ + ".tmp." + std::to_string(::getpid()) + "." +
          std::to_string(g_tempCounter.fetch_add(1, std::memory_order_relaxed));
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    // The temporary name is ours, not the caller's: say what they can mend.
    const int err = errno;
    temp_.clear();
    if (error) *error = createFailure(target_, err);
    return false;
  }
  if (keepMode) (void)::fchmod(fd_, old.st_mode & 07777);
  fault_ = WriteFault::none;
  return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string* error) {
  if (fd_ < 0) return fail(error, "cannot write", EBADF, WriteFault::write);
  int err = 0;
  if (!writeAll(fd_, static_cast<const char*>(data), size, err)) return fail(error, "cannot write", err, WriteFault::write);
  at_ += size;
  end_ = at_;
  return true;
}

bool OutputFile::skip(std::uint64_t size, std::string* error) {
  if (fd_ < 0) return fail(error, "cannot write", EBADF, WriteFault::write);
  if (!inPlace_) {
    if (::lseek(fd_, off_t(size), SEEK_CUR) < 0) return fail(error, "cannot write", errno, WriteFault::write);
    at_ += size;
    return true;
  }
  static const char zeros[64 * 1024] = {};
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(left, sizeof zeros));
    if (!write(zeros, n, error)) return false;
    left -= n;
  }
  return true;
}

bool OutputFile::finish(std::string* error, bool durable) {
  if (fd_ < 0) return fail(error, "cannot write", EBADF, WriteFault::write);
  fault_ = WriteFault::write;
  if (inPlace_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(error, "cannot close", errno, WriteFault::write);
    fault_ = WriteFault::none;
    return true;
  }
  // A hole at the end is made by the file's length.
  if (at_ > end_ && ::ftruncate(fd_, off_t(at_)) != 0) return fail(error, "cannot write", errno, WriteFault::write);
  if (durable && ::fsync(fd_) != 0) return fail(error, "cannot flush", errno, WriteFault::write);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(error, "cannot close", errno, WriteFault::write);
  // What stands at a user's name may have changed while the file was made:
  // only a regular file (or nothing) is ever renamed over there.
  struct stat st {};
  if (!own_ && ::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (error) *error = "cannot write " + path_ + ": it is " + notRegularFileKind(st.st_mode) + " now";
    fault_ = WriteFault::rename;
    drop();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(error, "cannot rename onto", errno, WriteFault::rename);
  temp_.clear();
  fault_ = WriteFault::none;
  if (!durable) return true;
  // Make the rename itself durable; failing here loses nothing already written.
  const int dir = ::open(folderOfPath(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void OutputFile::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace platform
