#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "scene/fields.h"
#include "scene/scene.h"

namespace deduv {

namespace {

std::string systemReason(int error) {
  std::string why = std::error_code(error, std::generic_category()).message();
  if (!why.empty()) why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

FileReading faultFromErrno(int error) {
  if (error == ENOENT || error == ENOTDIR) return {FileFault::missing, ""};
  return {FileFault::unreadable, systemReason(error)};
}

}  // namespace

FileReading readFileChecked(const std::string& path, std::string& out) {
  // Only regular files: a scene naming a pipe or a device must not block or
  // stream into a render thread. The kind is checked before opening, so a
  // named pipe is never opened; O_NONBLOCK keeps the open from waiting if
  // the path is swapped for one in between, and fstat catches that swap.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return faultFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return {FileFault::notRegular, platform::notRegularFileKind(st.st_mode)};
  if (uint64_t(st.st_size) > kMaxSceneFileBytes) return {FileFault::tooLarge, ""};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return faultFromErrno(errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    FileReading r{FileFault::notRegular, platform::notRegularFileKind(st.st_mode)};
    ::close(fd);
    return r;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int error = errno;
    ::close(fd);
    return {FileFault::unreadable, systemReason(error)};
  }
  std::string text;
  char buf[65536];
  bool tooLarge = false;
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    if (n == 0) break;
    if (text.size() + n > kMaxSceneFileBytes) {  // grew while being read
      tooLarge = true;
      break;
    }
    text.append(buf, n);
  }
  std::fclose(f);
  if (tooLarge) return {FileFault::tooLarge, ""};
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
  if (::stat(path.c_str(), &st) != 0) return s;
  s.found = true;
  s.seconds = int64_t(st.st_mtim.tv_sec);
  s.nanoseconds = int64_t(st.st_mtim.tv_nsec);
  s.size = int64_t(st.st_size);
  return s;
}

std::string resolveScenePath(const std::string& folder, const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return name;
  if (name.size() >= 2 && name[1] == ':') return name;
  std::string path;  // in one allocation: every picture's path is made
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append(1, '/').append(name);
  return path;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<World> loadWorld(const std::string& path) {
  std::string text;
  const FileReading read = readFileChecked(path, text);
  if (read.fault == FileFault::none) return parseWorld(text, path);
  auto world = std::make_shared<World>();
  world->path = path;
  const std::size_t cut = path.find_last_of("/\\");
  world->folder = cut == std::string::npos ? "." : path.substr(0, cut);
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
  world->generation = ++gGeneration;
  CacheEntry entry{stampsOf(*world), world};
  gCache[path] = std::move(entry);
  return world;
}

}  // namespace deduv
