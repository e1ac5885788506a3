// The record a command leaves in the pictures it names itself: a tEXt chunk
// "vellora-written-by" holding "COMMAND; sha256 HEX", HEX the digest of the
// file's signature and every other chunk as it stands (length, type, data,
// checksum), in order, up to and with IEND.
#include "platform/written_by.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/digest.h"
#include "png_chunk.h"

namespace platform {
namespace {

using png::kSignature;
using png::putChunk;
using png::readU32;

constexpr std::string_view kDigestMark = "; sha256 ";
// A record chunk is a few dozen bytes; a text chunk larger than this is not one.
constexpr std::uint32_t kMaxRecordChunk = 512;
constexpr std::size_t kMaxCommand = 200;

// The command and digest of a text chunk's data when it is a record.
bool readRecord(const std::uint8_t* data, std::size_t n, std::string& command, std::string& digest) {
  const std::string_view text(reinterpret_cast<const char*>(data), n);
  if (text.size() <= kWrittenByKeyword.size() || text.compare(0, kWrittenByKeyword.size(), kWrittenByKeyword) != 0 ||
      text[kWrittenByKeyword.size()] != '\0')
    return false;
  const std::string_view rest = text.substr(kWrittenByKeyword.size() + 1);
  const std::size_t mark = rest.rfind(kDigestMark);
  if (mark == std::string_view::npos || rest.size() - mark - kDigestMark.size() != 64) return false;
  command.assign(rest.substr(0, mark));
  digest.assign(rest.substr(mark + kDigestMark.size()));
  return true;
}

bool isRecordChunk(const std::uint8_t* type, const std::uint8_t* data, std::uint32_t n) {
  std::string command, digest;
  return std::memcmp(type, "tEXt", 4) == 0 && n <= kMaxRecordChunk && readRecord(data, n, command, digest);
}

// Reads a file front to back, never past the size it had when opened.
class Reader {
 public:
  Reader(int fd, std::uint64_t size) : fd_(fd), left_(size) {}
  // Exactly n bytes, or false.
  bool read(std::uint8_t* p, std::size_t n) {
    if (n > left_) return false;
    while (n > 0) {
      const ssize_t got = ::read(fd_, p, n);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      p += got;
      n -= std::size_t(got);
      left_ -= std::uint64_t(got);
    }
    return true;
  }
  // n bytes into the digest.
  bool feed(Sha256& digest, std::uint64_t n) {
    std::uint8_t buf[64 * 1024];
    while (n > 0) {
      const std::size_t step = std::size_t(std::min<std::uint64_t>(n, sizeof buf));
      if (!read(buf, step)) return false;
      digest.add(buf, step);
      n -= step;
    }
    return true;
  }
  std::uint64_t left() const { return left_; }

 private:
  int fd_;
  std::uint64_t left_;
};

bool readAt(int fd, std::uint8_t* p, std::size_t n, std::uint64_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= std::size_t(got);
    at += std::uint64_t(got);
  }
  return true;
}

// Whether the file's chunks hold a record naming command, told from their
// headers alone (the pictures' data is stepped over): a large picture of
// the user's is refused without being read.
bool claims(int fd, std::uint64_t size, std::string_view command) {
  std::uint8_t head[8], record[kMaxRecordChunk];
  for (std::uint64_t at = 8; at + 12 <= size;) {
    if (!readAt(fd, head, 8, at)) return false;
    const std::uint32_t n = readU32(head);
    std::string c, d;
    if (std::memcmp(head + 4, "tEXt", 4) == 0 && n <= kMaxRecordChunk && readAt(fd, record, n, at + 8) &&
        readRecord(record, n, c, d) && c == command)
      return true;
    if (std::memcmp(head + 4, "IEND", 4) == 0) return false;
    at += 12 + std::uint64_t(n);
  }
  return false;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool addWrittenBy(std::vector<std::uint8_t>& png, std::string_view command) {
  if (command.empty() || command.size() > kMaxCommand || command.find('\0') != std::string_view::npos) return false;
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  Sha256 digest;
  digest.add(png.data(), 8);
  std::size_t at = 8, end = 0;
  for (;;) {
    if (png.size() - at < 12) return false;
    const std::uint32_t n = readU32(png.data() + at);
    if (n > 0x7fffffffu || png.size() - at - 12 < n) return false;
    const std::uint8_t* type = png.data() + at + 4;
    // A file that says so already is not one an encoder just gave.
    if (isRecordChunk(type, type + 4, n)) return false;
    digest.add(png.data() + at, std::size_t(n) + 12);
    if (std::memcmp(type, "IEND", 4) == 0) {
      if (at + 12 + n != png.size()) return false;
      end = at;
      break;
    }
    at += 12 + std::size_t(n);
  }
  std::string data(kWrittenByKeyword);
  data += '\0';
  data.append(command);
  data.append(kDigestMark);
  data += digest.hex();
  std::vector<std::uint8_t> chunk;
  putChunk(chunk, "tEXt", reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  png.insert(png.begin() + std::ptrdiff_t(end), chunk.begin(), chunk.end());
  return true;
}

WrittenBy writtenBy(const std::string& path, std::string_view command) {
  // Not blocking on a pipe, not taking a terminal: only a regular file is read.
  const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return errno == ENOENT ? WrittenBy::nothing : WrittenBy::other;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kWrittenByMaxBytes)
    return WrittenBy::other;
  if (!claims(file.fd, std::uint64_t(st.st_size), command)) return WrittenBy::other;
  Reader in(file.fd, std::uint64_t(st.st_size));
  std::uint8_t head[8];
  if (!in.read(head, 8) || std::memcmp(head, kSignature, 8) != 0) return WrittenBy::other;
  Sha256 digest;
  digest.add(head, 8);
  std::string recordCommand, recordDigest;
  bool records = false, whole = false;
  std::uint8_t record[kMaxRecordChunk + 4];
  while (in.read(head, 8)) {
    const std::uint32_t n = readU32(head);
    if (n > 0x7fffffffu) break;
    if (std::memcmp(head + 4, "tEXt", 4) == 0 && n <= kMaxRecordChunk) {
      if (!in.read(record, std::size_t(n) + 4)) break;
      std::string c, d;
      if (readRecord(record, n, c, d)) {
        if (records) return WrittenBy::other;  // two records: no command writes that
        records = true;
        recordCommand = std::move(c);
        recordDigest = std::move(d);
        continue;
      }
      digest.add(head, 8);
      digest.add(record, std::size_t(n) + 4);
      continue;
    }
    digest.add(head, 8);
    if (!in.feed(digest, std::uint64_t(n) + 4)) break;
    if (std::memcmp(head + 4, "IEND", 4) == 0) {
      // Anything after the end is an edit too.
      whole = in.left() == 0;
      break;
    }
  }
  if (!records || recordCommand != command) return WrittenBy::other;
  return whole && digest.hex() == recordDigest ? WrittenBy::command : WrittenBy::changed;
}

}  // namespace platform
