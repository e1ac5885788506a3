#pragma once
// A file written a piece at a time that no reader sees half-made: the pieces
// go to a temporary name beside it, which takes its place once whole. A
// character device or a named pipe at the name is written into in place
// instead, and a folder, block device or socket is refused (outputPlace).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an unfinished file is dropped, its temporary removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Messages name path as given. A regular file being replaced keeps its
  // permission bits; a new one gets 0666 less the umask. A name of the
  // program's own is replaced whatever stands there (see WriteName).
  bool open(const std::string& path, std::string* error, WriteName name = WriteName::users);
  bool write(const void* data, std::size_t size, std::string* error);
  // size zero bytes: a hole in a new file, written out into a device or pipe.
  bool skip(std::uint64_t size, std::string* error);
  // Flushed to disk (durable), closed and renamed over the name; in place,
  // closed. Either way the file is done with.
  bool finish(std::string* error, bool durable = true);
  void drop();

  bool inPlace() const { return inPlace_; }
  // The step that failed last (create, write or rename).
  WriteFault fault() const { return fault_; }

 private:
  bool fail(std::string* error, const char* what, int err, WriteFault step);
  std::string path_, target_, temp_;
  int fd_ = -1;
  bool inPlace_ = false, own_ = false;
  std::uint64_t at_ = 0, end_ = 0;  // where the next bytes go; the end of those written
  WriteFault fault_ = WriteFault::none;
};

}  // namespace platform
