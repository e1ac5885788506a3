#pragma once
// The export's record of the files it wrote, and the digests a file standing
// at one of their names is matched by: its bytes, whatever route they took
// to the folder (a copy, a checkout, an archive, a touch), never its dates.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export_files.h"

namespace sl::export_files {

// The digests a record holds for each of the five names, in kNames order.
// An export writes one a name; while it puts its files in place the record
// holds the earlier file's and its own, so an export killed half way leaves
// a folder the next one takes.
struct Record {
  std::vector<std::string> digests[kFiles];
  bool holds(int file, const std::string& digest) const;
  void add(int file, const std::string& digest);
};

// The record's text: its first line, then "DIGEST  NAME" lines.
std::string recordText(const Record& record);

// The most a record holds before it is taken for a user's file.
inline constexpr std::size_t kRecordMaxBytes = 16 << 10;

// Whether bytes are a record an export wrote (a user's file of that name is
// not): its first line, then only "DIGEST  NAME" lines naming the five. A
// byte-order mark and CRLF line ends, as a checkout on Windows gives them,
// are taken.
bool parseRecord(std::string_view bytes, Record& record);

// The digests of a file's bytes, as they are and, for a text, read with a
// leading byte-order mark dropped and CRLF as LF (empty otherwise).
struct Digests {
  std::string bytes, text;
};

// Of the regular file open at fd, from its start; false when a read fails.
// remembered: taken from an earlier call on the same file when nothing has
// changed it since (its inode change time says so), as a command that looks
// before the export does would otherwise read every track twice more. The
// look that decides what is replaced never takes it.
bool digestOf(int fd, bool text, Digests& out, bool remembered = false);

// Up to most bytes of the file open at fd; false when a read fails or it
// holds more.
bool readAtMost(int fd, std::size_t most, std::string& out);

}  // namespace sl::export_files
