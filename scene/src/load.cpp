/*
 * Reads scene files and keeps parsed worlds for reuse. A cached load goes through the plain load,
 * which reads the text and hands it to the parser; when the read fails, the caller still gets a
 * world, marked unread and holding one error message. A cached world is given out again only while
 * every file it lists has the stamp it had after loading. The cache and its generation counter
 * share one mutex, held for the whole of a cached load.
 */
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "platform/file_read.h"
#include "scene/fields.h"
#include "scene/scene.h"

namespace deduv {

FileReading readFileChecked(const std::string& path, std::string& out) {
  // Only regular files, and no more than the size each had when opened: a
  // scene naming a pipe, a device or a /proc file must not block, stream
  // into a render thread or show what the process holds.
  std::string text;
  const platform::FileRead read = platform::readRegularFile(path, kMaxSceneFileBytes, text);
  switch (read.fault) {
    case platform::ReadFault::none: break;
    case platform::ReadFault::missing: return {FileFault::missing, ""};
    case platform::ReadFault::notRegular: return {FileFault::notRegular, read.what};
    case platform::ReadFault::tooLarge: return {FileFault::tooLarge, ""};
    case platform::ReadFault::unreadable: return {FileFault::unreadable, platform::openFailureText(read.error)};
  }
  // Appended, not assigned, and only after the whole read succeeded: a failed read leaves out as
  // it was.
  out += text;
  return {};
}

bool readFileText(const std::string& path, std::string& out) {
  return readFileChecked(path, out).fault == FileFault::none;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

FileStamp fileStamp(const std::string& path) {
  struct stat st;
  FileStamp s;
  // A file that can't be looked up keeps the default stamp, so one that appears later compares as
  // changed.
  if (::stat(path.c_str(), &st) != 0) return s;
  s.found = true;
  s.seconds = int64_t(st.st_mtim.tv_sec);
  s.nanoseconds = int64_t(st.st_mtim.tv_nsec);
  s.size = int64_t(st.st_size);
  return s;
}

// Rooted names and names with a drive letter are returned as they stand; others go under the
// folder: "/scenes" and "a.png" give "/scenes/a.png".
std::string resolveScenePath(const std::string& folder, const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return name;
  if (name.size() >= 2 && name[1] == ':') return name;
  std::string path;  // in one allocation: every picture's path is made
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append(1, '/').append(name);
  return path;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first, as the subtraction would wrap round for a suffix longer than the
  // text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<World> loadWorld(const std::string& path) {
  std::string text;
  const FileReading read = readFileChecked(path, text);
  if (read.fault == FileFault::none) return parseWorld(text, path);
  auto world = std::make_shared<World>();
  world->path = path;
  const std::size_t cut = path.find_last_of("/\\");
  // "/a/world.json" gives "/a" and a bare "world.json" gives ".".
  world->folder = cut == std::string::npos ? "." : path.substr(0, cut);
  // Listed even though it wasn't read, so the cache has a stamp to compare and tries again once
  // the file changes or appears.
  world->files.push_back(path);
  // One line whatever the path holds.
  const std::string shown = printableText(path);
  const std::string check =
      " Check the Scene File box: it should be the full path of world.json, copied from the folder it's in.";
  std::string message;
  switch (read.fault) {
    case FileFault::notRegular:
      message = "The scene file at " + shown + " is " + read.what + ", not a regular file." + check;
      break;
    case FileFault::tooLarge:
      message = "The scene file at " + shown + " is larger than 64 MB, too large to be a scene.";
      break;
    case FileFault::unreadable:
      message = "The scene file at " + shown + " can't be read (" + read.what + ").";
      break;
    default:
      message = "There's no scene file at " + shown + "." + check;
      break;
  }
  world->errors.push_back(message);
  world->problemText = message;
  world->unread = true;
  return world;
}

namespace {

struct CacheEntry {
  std::vector<FileStamp> stamps;
  std::shared_ptr<World> world;
};

std::mutex gCacheMutex;
std::map<std::string, CacheEntry> gCache;  // lives until the process ends
uint64_t gGeneration = 0;

// In the order of world.files, so two lists compare file by file.
std::vector<FileStamp> stampsOf(const World& world) {
  std::vector<FileStamp> stamps;
  stamps.reserve(world.files.size());
  for (const std::string& f : world.files) stamps.push_back(fileStamp(f));
  return stamps;
}

}  // namespace

WorldPtr loadWorldCached(const std::string& path) {
  std::lock_guard<std::mutex> lock(gCacheMutex);
  const auto it = gCache.find(path);
  if (it != gCache.end() && it->second.stamps == stampsOf(*it->second.world)) return it->second.world;
  std::shared_ptr<World> world = loadWorld(path);
  // Numbered before it is stored or returned; each reload gets a higher number.
  world->generation = ++gGeneration;
  CacheEntry entry{stampsOf(*world), world};
  // Replaces the stale entry; whoever still holds the old world keeps it alive through their own
  // pointer.
  gCache[path] = std::move(entry);
  return world;
}

}  // namespace deduv
