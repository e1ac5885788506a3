#pragma once
// The film's files on disk: telling a film from a scene file, the folder its
// names resolve against, the stamp the film cache compares, and whole small
// files (a caption script).
#include <cstdint>
#include <string>
#include <string_view>

namespace sl {

// The format id stands in the first 600 bytes of the file (read: at most the
// first 639). False when the file can't be opened or is not a regular file.
bool isFilmFile(const std::string& path);

// The text before the last "/" or "\"; "." when there is neither (also for
// an empty path); "" when the only separator comes first.
std::string folderOf(std::string_view path);

// What the film cache compares: a rewrite within the same second, or one
// that keeps the size, still changes the stamp.
struct FileStamp {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::int64_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// False when the path can't be examined or is not a regular file.
bool fileStamp(const std::string& path, FileStamp& stamp);

// Larger files read as unreadable.
constexpr std::uint64_t kWholeFileMaxBytes = 16u << 20;

// Every byte of a regular file up to kWholeFileMaxBytes, unchanged, and no
// more than the size the opened file gave (a /proc or /sys file reads as
// empty); the empty text when it can't be opened, is not a regular file or
// is larger.
std::string readWholeFile(const std::string& path);

}  // namespace sl
