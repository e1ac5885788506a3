#pragma once
// Reading the files a user names. Only a regular file is read; it is opened
// without waiting and without becoming anyone's terminal, so a named pipe or
// a device swapped in after a look at the name never blocks the reader; and
// no more is read than the size fstat gave the opened file before its first
// byte. Files under /proc stat as regular files of size 0 yet hand out bytes
// without end: by this rule they read as empty, and so do the kernel's other
// made-up files (those under /sys say a page, whatever they hold).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ReadFault { none, missing, notRegular, tooLarge, unreadable };

struct FileRead {
  ReadFault fault = ReadFault::none;
  // notRegular: what stands there ("a folder", "a named pipe", ...).
  std::string what;
  int error = 0;           // unreadable: the errno of the open or read
  explicit operator bool() const { return fault == ReadFault::none; }
};

// A name holding a NUL byte names no file: the system would take it only up
// to the NUL, and so open another file. Such a name reads as missing.
inline bool nameHoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Whether the open file lies on one of the kernel's own file systems
// (/proc, /sys, debugfs, ...), which make a file's bytes as they are read and
// give it a size that says nothing of them. Nothing there was written by a
// user: a reader of user files takes such a file as empty.
bool onKernelFileSystem(int fd);

// A regular file open for reading, closed with the object.
class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Any file held before is closed first.
  FileRead open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // As fstat gave it when opened (0 on the kernel's file systems); reads
  // never go past it.
  std::uint64_t size() const { return size_; }
  // Up to n bytes from offset, fewer only past size() or where the file
  // ended early (it shrank). False on a read error.
  bool readAt(std::uint64_t offset, void* to, std::size_t n, std::size_t* got) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Every byte of a regular file. A file whose size is over maxBytes is
// tooLarge and nothing of it is read; one that shrinks while it is read ends
// where it ended. out is empty on any fault.
FileRead readRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& out);
FileRead readRegularFile(const std::string& path, std::uint64_t maxBytes, std::vector<std::uint8_t>& out);

// The first bytes of a regular file: at most maxBytes, never past its size.
FileRead readFileHead(const std::string& path, std::size_t maxBytes, std::string& out);

// Why an open or read failed with this errno, for messages: "it is a link
// loop" for ELOOP, else the system's text with a small first letter
// ("permission denied").
std::string openFailureText(int err);

// "16 MiB", "1 GiB", else "N bytes".
std::string byteLimitText(std::uint64_t bytes);

// The fault as the tail of "can't read X: ...": "it isn't there", "it is a
// folder, not a regular file", "it is over the 16 MiB limit" (maxBytes as
// given to the read), or openFailureText. Empty for none.
std::string readFaultText(const FileRead& read, std::uint64_t maxBytes);

}  // namespace platform
