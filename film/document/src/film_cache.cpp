/*
 * Builds films from their files and shares the results between callers, keeping up to
 * kWorldCacheEntries of them, most recently used first. A load reads the generation, then stamps
 * the file, then looks for an entry under path and options; when that entry is missing or out of
 * date it reads and builds with no cache lock held, and stores the result. Problems come back in
 * the errors of the returned film rather than as a null pointer. One mutex guards the list and its
 * map, another the test pause.
 */
#include "film/document/film_cache.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

#include "film/document/film_file.h"
#include "film/document/film_reader.h"
#include "film/document/film_options.h"
#include "platform/file_read.h"

namespace sl {

namespace {

struct WorldCacheEntry {
  std::string key;
  FileStamp file;                // as examined before the build
  bool wordsFound = false;       // the words file could be examined after the build
  FileStamp words;
  std::shared_ptr<const World> world;
  std::uint32_t generation = 0;  // as read before the file was read
};

// Most recently used first; the map points into the list.
struct WorldCache {
  std::mutex mutex;
  std::list<WorldCacheEntry> entries;
  // List iterators stay valid while other entries are added, moved or erased, so a map item needs
  // a change just when its own entry goes.
  std::unordered_map<std::string, std::list<WorldCacheEntry>::iterator> byKey;
};

WorldCache& worldCache() {
  static WorldCache* c = new WorldCache;  // never destroyed: hosts may load on threads that outlive statics
  return *c;
}

std::atomic<std::uint32_t> gGeneration{0};

std::mutex gPauseMutex;
std::function<void()> gPause;

// Restores the thread's film options even when the build throws.
class OptionsSlot {
 public:
  explicit OptionsSlot(const FilmLook* options) : previous_(currentFilmOptions) { currentFilmOptions = options; }
  ~OptionsSlot() { currentFilmOptions = previous_; }
  OptionsSlot(const OptionsSlot&) = delete;
  OptionsSlot& operator=(const OptionsSlot&) = delete;

 private:
  const FilmLook* previous_;
};

std::string g(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// Words that could not be examined after the build count as changed, so such a film is built again
// at each load until they can be. Called with the cache lock held.
bool wordsUnchanged(const WorldCacheEntry& entry) {
  if (entry.world->wordsPath.empty()) return true;
  FileStamp now;
  return entry.wordsFound && fileStamp(entry.world->wordsPath, now) && now == entry.words;
}

void store(WorldCacheEntry entry) {
  WorldCache& c = worldCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Two threads may have built the same film at once, since building holds no lock; the later
  // store replaces the earlier.
  if (const auto old = c.byKey.find(entry.key); old != c.byKey.end()) {
    c.entries.erase(old->second);
    c.byKey.erase(old);
  }
  c.entries.push_front(std::move(entry));
  c.byKey[c.entries.front().key] = c.entries.begin();
  while (c.entries.size() > kWorldCacheEntries) {
    c.byKey.erase(c.entries.back().key);
    c.entries.pop_back();
  }
}

}  // namespace

// A field of FilmLook that changes the built film has to be added here, or two looks that differ
// in it would share one entry. No options give the bare override; override "ink" with kit "ink"
// and wash 0.5 starts "ink#ink|0.5|".
std::string filmOptionsKey(const std::string& kitOverride, const FilmLook* o) {
  if (!o) return kitOverride;
  std::string key = kitOverride + "#";
  const auto add = [&](const std::string& part) { key.append(part).push_back('|'); };
  add(o->kit);
  add(g(o->wash));
  add(o->tint);
  add(g(o->tintAmount));
  add(o->deduv);
  add(g(o->deduvAmount));
  add(o->crease);
  add(g(o->texture));
  add(g(o->marks));
  add(g(o->boil));
  add(g(o->restate));
  add(g(o->fillBoil));
  add(std::to_string(o->captions));
  add(g(o->captionSize));
  add(g(o->captionPosition));
  add(g(o->depthOfField));
  add(g(o->vignette));
  add(g(o->grain));
  add(o->draft ? "1" : "0");
  add(std::to_string(o->labels));
  add(g(o->labelSize));
  add(g(o->labelOpacity));
  key.append(g(o->edge));
  return key;
}

std::shared_ptr<const World> loadWorldCached(const std::string& path, const std::string& kitOverride,
                                             const FilmLook* options) {
  const std::string optionsKey = filmOptionsKey(kitOverride, options);
  // Read before the file: a bump that lands while this build runs leaves the
  // entry stale, so a film rewritten meanwhile is never served as current.
  const std::uint32_t generation = gGeneration.load();
  FileStamp stamp;
  if (!fileStamp(path, stamp)) {
    auto missing = std::make_shared<World>();
    missing->path = path;
    // A look at the name alone: what stands there is never opened.
    platform::RegularFile look;
    if (const platform::FileRead why = look.open(path); why.fault == platform::ReadFault::notRegular)
      missing->errors.push_back("there's no world file at " + path + ": " + platform::readFaultText(why, 0));
    else
      missing->errors.push_back("there's no world file at " + path);
    return missing;
  }
  std::string key = path;
  key.push_back('\x1f');
  key += optionsKey;
  {
    WorldCache& c = worldCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (const auto found = c.byKey.find(key); found != c.byKey.end()) {
      const WorldCacheEntry& entry = *found->second;
      if (entry.file == stamp && entry.generation == generation && wordsUnchanged(entry)) {
        // Splicing relinks the node without moving it, so the iterator in the map still holds.
        c.entries.splice(c.entries.begin(), c.entries, found->second);
        return entry.world;
      }
    }
  }
  std::shared_ptr<World> world;
  std::string message;
  try {
    Json json;
    if (readJsonFile(path, json, message)) {
      {
        std::function<void()> pause;
        {
          std::lock_guard<std::mutex> lock(gPauseMutex);
          pause = gPause;
        }
        if (pause) pause();
      }
      OptionsSlot slot(options);
      world = buildWorld(std::move(json), path, kitOverride);
    }
  } catch (const std::bad_alloc&) {
    // What the read held is gone by now. Not kept: with more room the same
    // file may read.
    auto failed = std::make_shared<World>();
    failed->path = path;
    failed->folder = folderOf(path);
    failed->errors.push_back(path + ": the film ran out of memory being read (its file is " +
                             std::to_string((stamp.size + 999) / 1000) + " KB)");
    return failed;
  }
  // A file that could not be read or parsed is kept too, as a film that holds the message, so it
  // is not read again until its stamp or the generation changes.
  if (!world) {
    world = std::make_shared<World>();
    world->path = path;
    world->folder = folderOf(path);
    world->errors.push_back(message);
  }
  WorldCacheEntry entry;
  entry.key = std::move(key);
  entry.file = stamp;
  if (!world->wordsPath.empty()) entry.wordsFound = fileStamp(world->wordsPath, entry.words);
  entry.generation = generation;
  entry.world = world;
  store(std::move(entry));
  return world;
}

std::shared_ptr<const World> loadWorld(const std::string& path, const FilmLook& options) {
  return loadWorldCached(path, options.kit, &options);
}

// Entries stay in memory but fail the comparison at their next lookup, which then rebuilds the
// film.
void bumpWorldGeneration() { gGeneration.fetch_add(1); }

void setFilmBuildPauseForTests(std::function<void()> pause) {
  std::lock_guard<std::mutex> lock(gPauseMutex);
  gPause = std::move(pause);
}

}  // namespace sl
