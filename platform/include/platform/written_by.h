#pragma once
// Pictures a command writes under names of its own choosing (pose-0001.png,
// card.png ...) say so: a PNG text chunk names the command and holds the
// SHA-256 of the rest of the file. A later run replaces a file of such a name
// only when its record holds. A copy, a checkout or a touch keeps it; any
// edit of the picture breaks it, and a user's own picture has none. Dates
// play no part.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text chunk's keyword.
inline constexpr std::string_view kWrittenByKeyword = "vellora-written-by";

// Adds the record that command wrote png (a whole PNG file, as an encoder
// gives it) just before its end chunk. False, png unchanged, when png is not
// a PNG of whole chunks ending in IEND or command is empty or too long.
bool addWrittenBy(std::vector<std::uint8_t>& png, std::string_view command);

enum class WrittenBy {
  nothing,  // no file there
  command,  // a PNG whose record names command and still holds
  changed,  // a PNG whose record names command, changed since it was written
  other,    // anything else: no PNG, no record, another command's, unreadable
};

// What the file at path is to command. Only a file whose chunk headers show
// a record of command is read whole, a chunk at a time; a file larger than
// kWrittenByMaxBytes, or that is not a regular file, is other unread. Never
// throws on a bad file.
WrittenBy writtenBy(const std::string& path, std::string_view command);

inline constexpr std::uint64_t kWrittenByMaxBytes = std::uint64_t(4) << 30;

}  // namespace platform
