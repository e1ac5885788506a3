#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "scene/scene.h"

namespace deduv {

bool readFileText(const std::string& path, std::string& out) {
  // Only regular files: a scene naming a pipe or a device must not block or
  // stream into a render thread. O_NONBLOCK keeps the open itself from
  // waiting on a pipe; it means nothing for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return false;
  }
  std::string text;
  char buf[65536];
  bool tooLarge = false;
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    if (n == 0) break;
    if (text.size() + n > kMaxSceneFileBytes) {
      tooLarge = true;
      break;
    }
    text.append(buf, n);
  }
  std::fclose(f);
  if (tooLarge) return false;
  out += text;
  return true;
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
  return folder + "/" + name;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<World> loadWorld(const std::string& path) {
  std::string text;
  if (readFileText(path, text)) return parseWorld(text, path);
  auto world = std::make_shared<World>();
  world->path = path;
  const std::size_t cut = path.find_last_of("/\\");
  world->folder = cut == std::string::npos ? "." : path.substr(0, cut);
  world->files.push_back(path);
  std::string message;
  if (fileExists(path) && fileStamp(path).size > int64_t(kMaxSceneFileBytes)) {
    message = "The scene file at " + path + " is larger than 64 MB, too large to be a scene.";
  } else {
    message = "There's no scene file at " + path +
              ". Check the Scene File box: it should be the full path of world.json, copied from the folder it's in.";
  }
  world->errors.push_back(message);
  world->problemText = message;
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
