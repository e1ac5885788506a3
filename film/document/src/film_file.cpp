#include "film/document/film_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace sl {

namespace {

// A regular file opened without waiting, so that a named pipe given as a
// film or a script never blocks the caller; -1 otherwise.
int openRegular(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Up to size bytes from the start; fewer when the file is shorter.
std::size_t readUpTo(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  return done;
}

}  // namespace

FileCheck checkFile(const std::string& path, std::uint64_t maxBytes, std::string* kind) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileCheck::missing;
  if (!S_ISREG(st.st_mode)) {
    if (kind) *kind = platform::notRegularFileKind(st.st_mode);
    return FileCheck::notRegular;
  }
  return std::uint64_t(st.st_size) > maxBytes ? FileCheck::tooLarge : FileCheck::regular;
}

std::string notRegularText(const std::string& kind) {
  return kind == "not a regular file" ? kind : kind + ", not a regular file";
}

bool isFilmFile(const std::string& path) {
  static constexpr char kId[] = "storyloom/1";
  constexpr std::size_t kIdSize = sizeof kId - 1;
  struct stat st;
  const int fd = openRegular(path, st);
  if (fd < 0) return false;
  char head[639];
  const std::size_t n = readUpTo(fd, head, sizeof head);
  ::close(fd);
  const std::string_view bytes(head, n);
  const std::size_t at = bytes.find(std::string_view(kId, kIdSize));
  return at != std::string_view::npos && at < 600;
}

std::string folderOf(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return ".";
  return std::string(path.substr(0, cut));
}

bool fileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.seconds = std::int64_t(st.st_mtim.tv_sec);
  stamp.nanoseconds = std::int64_t(st.st_mtim.tv_nsec);
  stamp.size = std::int64_t(st.st_size);
  return true;
}

std::string readWholeFile(const std::string& path) {
  struct stat st;
  const int fd = openRegular(path, st);
  if (fd < 0) return {};
  std::string out;
  char block[4096];
  for (;;) {
    const std::size_t n = readUpTo(fd, block, sizeof block);
    if (n == 0) break;
    // A file larger than the limit (or one that grew past it) is refused whole.
    if (out.size() + n > kWholeFileMaxBytes) {
      out.clear();
      break;
    }
    out.append(block, n);
    if (n < sizeof block) break;
  }
  ::close(fd);
  return out;
}

}  // namespace sl
