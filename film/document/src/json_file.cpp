#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "film/document/film_file.h"
#include "film/document/json.h"
#include "platform/files.h"

namespace sl {

namespace {

// The whole of a regular file no larger than the limit. Opened without
// waiting, so a named pipe given as a film never blocks the caller.
bool readBounded(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kJsonMaxFileBytes) {
    ::close(fd);
    return false;
  }
  out.resize(std::size_t(st.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  // A file that shrank while it was read ends where it ended.
  out.resize(done);
  return true;
}

}  // namespace

bool readJsonFile(const std::string& path, Json& out, std::string& error) {
  out = Json();
  std::string text;
  std::string kind;
  switch (checkFile(path, kJsonMaxFileBytes, &kind)) {
    case FileCheck::notRegular: error = "can't open " + path + ": it is " + notRegularText(kind); return false;
    case FileCheck::tooLarge: error = "can't open " + path + ": it is over the 64 MiB limit"; return false;
    case FileCheck::missing:
    case FileCheck::regular: break;
  }
  // Checked again on the open file: the path may have changed in between.
  if (!readBounded(path, text)) {
    error = "can't open " + path;
    return false;
  }
  std::string message;
  if (!parseJson(text, out, message)) {
    error = path + ": " + message;
    return false;
  }
  return true;
}

bool writeJsonFile(const std::string& path, const Json& value, std::string& error) {
  // Renaming over a link would cut it and leave the file it names as it was.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = "can't replace " + path + " (not a regular file)";
    return false;
  }
  std::string why;
  platform::WriteFault fault = platform::WriteFault::none;
  if (platform::writeFileAtomically(path, jsonEditedText(value), &why, true, &fault)) return true;
  if (fault == platform::WriteFault::create)
    error = "can't write " + path + " (" + why + ")";
  else if (fault == platform::WriteFault::rename)
    error = "can't replace " + path + " (" + why + ")";
  else
    error = "write failed: " + path + " (" + why + ")";
  return false;
}

}  // namespace sl
