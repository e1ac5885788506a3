#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

FileRead failed(ReadFault fault, int err = 0) {
  FileRead r;
  r.fault = fault;
  r.error = err;
  return r;
}

FileRead notRegular(mode_t mode) {
  FileRead r = failed(ReadFault::notRegular);
  r.what = notRegularFileKind(mode);
  return r;
}

FileRead openFailed(int err) {
  return failed(err == ENOENT || err == ENOTDIR ? ReadFault::missing : ReadFault::unreadable, err);
}

// The first n bytes of the opened file (fewer where it ended early) into a
// buffer that resize fills with zeros (a string or a byte vector).
template <class Buffer>
FileRead readFirst(const RegularFile& file, std::size_t n, Buffer& out) {
  out.resize(n);
  std::size_t got = 0;
  if (!file.readAt(0, out.data(), out.size(), &got)) {
    const int err = errno;
    out.clear();
    return failed(ReadFault::unreadable, err);
  }
  out.resize(got);
  return {};
}

// Every byte of the opened file up to its size.
template <class Buffer>
FileRead readWhole(const std::string& path, std::uint64_t maxBytes, Buffer& out) {
  out.clear();
  RegularFile file;
  FileRead r = file.open(path);
  if (!r) return r;
  if (file.size() > maxBytes) {
    r.fault = ReadFault::tooLarge;
    return r;
  }
  return readFirst(file, std::size_t(file.size()), out);
}

}  // namespace

bool onKernelFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x62656570:  // configfs
      return true;
    default: return false;
  }
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileRead RegularFile::open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  // A look at the name first, so that a pipe or a device standing there is
  // never opened at all (an open can wake a pipe's writer or wind a tape).
  struct stat st {};
  if (nameHoldsNul(path)) return openFailed(ENOENT);
  if (::stat(path.c_str(), &st) != 0) return openFailed(errno);
  if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
  // O_NONBLOCK: opening a FIFO swapped in since returns at once (the type
  // test below then refuses it); it means nothing for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return openFailed(errno);
  // The type and size of what was opened, not of what the name showed a
  // moment before.
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return failed(ReadFault::unreadable, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return notRegular(st.st_mode);
  }
  fd_ = fd;
  size_ = st.st_size > 0 && !onKernelFileSystem(fd) ? std::uint64_t(st.st_size) : 0;
  return {};
}

bool RegularFile::readAt(std::uint64_t offset, void* to, std::size_t n, std::size_t* got) const {
  *got = 0;
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (offset >= size_) return true;
  n = std::size_t(std::min<std::uint64_t>(n, size_ - offset));
  char* p = static_cast<char*>(to);
  while (*got < n) {
    const ssize_t r = ::pread(fd_, p + *got, n - *got, off_t(offset + *got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // shrank since it was opened
    *got += std::size_t(r);
  }
  return true;
}

FileRead readRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& out) {
  return readWhole(path, maxBytes, out);
}

FileRead readRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out) {
  return readWhole(path, maxBytes, out);
}

FileRead readFileHead(const std::string& path, std::size_t maxBytes, std::string& out) {
  out.clear();
  RegularFile file;
  FileRead r = file.open(path);
  if (!r) return r;
  return readFirst(file, std::size_t(std::min<std::uint64_t>(maxBytes, file.size())), out);
}

std::string openFailureText(int err) {
  if (err == ELOOP) return "it is a link loop";
  std::string why = std::strerror(err);
  if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

std::string byteLimitText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20, kGiB = std::uint64_t(1) << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string readFaultText(const FileRead& read, std::uint64_t maxBytes) {
  switch (read.fault) {
    case ReadFault::none: return {};
    case ReadFault::missing: return "it isn't there";
    case ReadFault::notRegular:
      return "it is " + (read.what == "not a regular file" ? read.what : read.what + ", not a regular file");
    case ReadFault::tooLarge: return "it is over the " + byteLimitText(maxBytes) + " limit";
    case ReadFault::unreadable: return openFailureText(read.error);
  }
  return {};
}

}  // namespace platform
