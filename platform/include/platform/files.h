#pragma once
// Writing files so that readers never see a half-written one, and naming
// what stands where a regular file was wanted.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The step at which writeFileAtomically gave up, for callers that word
// their own messages.
enum class WriteFault { none, create, write, rename };

// Whose name a write goes to. A name the user gave (an output) is judged by
// outputPlace. A name of the program's own in a folder of its own (a
// statistics or state file) is replaced by the new file whatever stands
// there: a link or pipe planted at it is never followed, opened or written
// through.
enum class WriteName { users, own };

// Where a write to path lands, told by what stands there now. A link is
// never itself replaced: it is followed, and what it leads to decides. A
// regular file, or nothing, is replaced through a temporary name beside it
// (where the links lead); a character device (/dev/null) or a named pipe is
// written into in place, as cp does; a folder, a block device or a socket is
// refused.
struct OutputPlace {
  enum Kind { replace, inPlace, refused };
  Kind kind = replace;
  std::string path;   // where the bytes go: path, or where its links lead
  std::string error;  // refused: "cannot write PATH: it is a folder"
};
OutputPlace outputPlace(const std::string& path);

// Writes bytes to a unique temporary name in the target's folder, flushes it
// to disk and renames it over path (a device or pipe there is written into
// in place, see outputPlace). On failure nothing is left behind, the old
// file (if any) is untouched, false is returned and error (when given) says
// what went wrong.
// durable = false skips the flushes to disk: readers still never see a torn
// file, but a crash may lose it. For files rewritten often, like statistics.
// A regular file being replaced keeps its permission bits.
// fault (when given) names the failing step (write covers flush and close).
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, bool durable = true,
                         WriteFault* fault = nullptr, WriteName name = WriteName::users);
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error,
                         bool durable = true, WriteFault* fault = nullptr, WriteName name = WriteName::users);

// Why a new file at path could not be made, err being the errno of its
// create: "no such folder: FOLDER" when the folder is missing, else
// "cannot write PATH: the folder FOLDER can't be written (ERROR)". Some
// folders that are there refuse new files with ENOENT (/proc), so the
// folder is looked at rather than the error taken at its word.
std::string createFailure(const std::string& path, int err);

// The folder path lies in: "." for a bare name, "/" for a name at the root.
std::string folderOfPath(const std::string& path);

// What a file of this st_mode is, for messages about what is not a regular
// file: "a folder", "a named pipe", "a device", "a socket", else
// "not a regular file".
std::string notRegularFileKind(unsigned mode);

}  // namespace platform
