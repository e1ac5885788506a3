/*
 * Builds and parses the text of the export's record, and takes the digests by which a file is
 * matched to it. Parsing fills a Record through add, which drops empty and repeated digests, so
 * writing it out again gives each once. The digests of recent files can be kept in a list shared
 * by the process under a mutex. The reads start where the descriptor stands, so a caller passes
 * one positioned at the file's start.
 */
#include "export_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/digest.h"

namespace sl::export_files {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads into buffer until it is full or the file ends: the count read, or
// -1 when a read fails.
ssize_t fill(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    // A read may return less than was asked before the file ends, so only 0 counts as the end; one
    // interrupted by a signal is tried again.
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += std::size_t(n);
  }
  return ssize_t(got);
}

int fileIndex(std::string_view name) {
  for (int i = 0; i < kFiles; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

// Digests already taken, by what a write to the file would change.
using FileKey = std::tuple<dev_t, ino_t, off_t, long, long, long, long, bool>;

// The text flag is part of the key because digests taken without it have an empty text and would
// fail a cue sheet.
FileKey keyOf(const struct stat& st, bool text) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
          st.st_ctim.tv_nsec, text};
}

struct Remembered {
  std::mutex mutex;
  std::deque<std::pair<FileKey, Digests>> digests;  // the last few, newest last
};

Remembered& remembered() {
  static Remembered r;
  return r;
}

bool isDigest(std::string_view s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool Record::holds(int file, const std::string& digest) const {
  return !digest.empty() && std::find(digests[file].begin(), digests[file].end(), digest) != digests[file].end();
}

void Record::add(int file, const std::string& digest) {
  if (!digest.empty() && !holds(file, digest)) digests[file].push_back(digest);
}

std::string recordText(const Record& record) {
  std::string out = kRecordHead;
  for (int i = 0; i < kFiles; ++i)
    for (const std::string& d : record.digests[i]) out.append(d).append("  ").append(kNames[i]).append("\n");
  return out;
}

// The record is cleared first and may hold some lines when the answer is false, so use it only on
// true. An empty file is no record, as its first line was never seen.
bool parseRecord(std::string_view bytes, Record& record) {
  record = Record();
  if (bytes.size() > kRecordMaxBytes) return false;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  bool first = true;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // Without the npos case, a last line with no line feed would remove npos + 1 = 0 bytes and the
    // loop would never end.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      // The 2 takes off the closing null that sizeof counts and the line feed already cut from
      // line.
      if (line != std::string_view(kRecordHead, sizeof kRecordHead - 2)) return false;
      first = false;
      continue;
    }
    // "DIGEST  NAME", or "DIGEST *NAME" as sha256sum writes it for binary files.
    if (line.size() < 67 || !isDigest(line.substr(0, 64)) || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
      return false;
    const int file = fileIndex(line.substr(66));
    if (file < 0) return false;
    record.add(file, std::string(line.substr(0, 64)));
  }
  return !first;
}

bool digestOf(int fd, bool text, Digests& out, bool useRemembered) {
  struct stat st {};
  // A failed fstat only turns remembering off; the bytes are still read.
  const bool keyed = useRemembered && ::fstat(fd, &st) == 0;
  if (keyed) {
    const std::lock_guard<std::mutex> lock(remembered().mutex);
    for (const auto& [key, digests] : remembered().digests)
      if (key == keyOf(st, text)) {
        out = digests;
        return true;
      }
  }
  platform::Sha256 bytes, asText;
  std::vector<char> buffer(std::size_t(1) << 18);
  std::string lines;
  bool start = true, carriageReturn = false;
  for (;;) {
    const ssize_t n = fill(fd, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) break;
    bytes.add(buffer.data(), std::size_t(n));
    if (!text) continue;
    std::string_view chunk(buffer.data(), std::size_t(n));
    if (start && chunk.substr(0, kByteOrderMark.size()) == kByteOrderMark) chunk.remove_prefix(kByteOrderMark.size());
    start = false;
    lines.clear();
    for (const char c : chunk) {
      // A carriage return is held until the next character shows whether it is half of a CRLF. The
      // flag outlives the chunk, so "a\r" followed by "\nb" in the next read still gives "a\nb".
      if (carriageReturn && c != '\n') lines.push_back('\r');
      carriageReturn = c == '\r';
      if (!carriageReturn) lines.push_back(c);
    }
    asText.add(lines);
  }
  if (carriageReturn) asText.add("\r");
  out.bytes = bytes.hex();
  out.text = text ? asText.hex() : std::string();
  if (keyed) {
    const std::lock_guard<std::mutex> lock(remembered().mutex);
    auto& all = remembered().digests;
    // The key comes from the fstat before the first read, so a file whose size or times have moved
    // since then won't match it.
    all.emplace_back(keyOf(st, text), out);
    if (all.size() > 16) all.pop_front();
  }
  return true;
}

bool readAtMost(int fd, std::size_t most, std::string& out) {
  // The one byte extra shows that a file is too long without reading the rest: with most at 16384,
  // a count of 16385 is refused.
  out.assign(most + 1, '\0');
  const ssize_t n = fill(fd, out.data(), out.size());
  if (n < 0 || std::size_t(n) > most) return false;
  out.resize(std::size_t(n));
  return true;
}

}  // namespace sl::export_files
