#pragma once
// Reading velloraworld/0 scene files into a deduv::World, and the
// process-wide cache that hands every caller the same World until a file it
// was read from changes.
#include <cstdint>
#include <memory>
#include <string>

#include "scene/world.h"

namespace deduv {

// Parses one scene file's text; path locates it (its folder anchors the
// scene's relative file names). Never throws: faults are errors/warnings.
std::shared_ptr<World> parseWorld(const std::string& text, const std::string& path);

// A new World for the file, never cached; a missing file gives a World whose
// one error says so.
std::shared_ptr<World> loadWorld(const std::string& path);

// The cached World for path, reloaded when any of its files changed. Safe
// from any number of threads; a changed scene is loaded once.
WorldPtr loadWorldCached(const std::string& path);

// Appends the whole file to out; false (out unchanged) when it can't be
// opened or is larger than kMaxSceneFileBytes.
inline constexpr std::uint64_t kMaxSceneFileBytes = 64u << 20;
bool readFileText(const std::string& path, std::string& out);

// Why a file could not be read, so each message can say so.
enum class FileFault { none, missing, notRegular, tooLarge, unreadable };
struct FileReading {
  FileFault fault = FileFault::none;
  // notRegular: what it is ("a folder", "a named pipe", ...); unreadable:
  // the system's reason in lower case ("permission denied").
  std::string what;
};
// readFileText with the reason. Only regular files are opened (checked
// before the open, which never waits: a named pipe is never opened).
FileReading readFileChecked(const std::string& path, std::string& out);
bool fileExists(const std::string& path);

// What the cache compares: modification time to the nanosecond where the
// file system has it, and size, as separate fields.
struct FileStamp {
  bool found = false;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  int64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// name unchanged when absolute ("/…", "\…" or "X:…"), else folder + "/" + name.
std::string resolveScenePath(const std::string& folder, const std::string& name);
bool endsWith(const std::string& text, const std::string& suffix);

}  // namespace deduv
