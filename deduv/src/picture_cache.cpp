// The process-wide picture file loader. Files come from users' projects, so
// their size is read before decoding and the cache is bounded by bytes.
#include <list>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include "deduv/picture.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {

struct FileStamp {
  bool exists = false;
  int64_t size = 0;
  int64_t mtimeNs = 0;
};

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec)};
}

PicturePtr decodeFile(const std::string& path, std::string& error) {
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxPicturePixels;
  codec::Decoded rgba;
  if (!codec::decodeFile(path, options, &rgba, &error)) return nullptr;
  return pictureFromRgba8(rgba.pixels.data(), rgba.width, rgba.height, path);
}

class PictureFileCache {
public:
  // Answers from an entry whose file stamp still matches.
  bool find(const std::string& path, const FileStamp& stamp, PicturePtr& pic, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end() || it->second.size != stamp.size || it->second.mtimeNs != stamp.mtimeNs)
      return false;
    lru_.splice(lru_.end(), lru_, it->second.use);
    pic = it->second.picture;
    error = it->second.error;
    return true;
  }

  void insert(const std::string& path, const FileStamp& stamp, const PicturePtr& pic, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) {
      it = entries_.emplace(path, Entry{}).first;
      it->second.use = lru_.insert(lru_.end(), it);
    } else {
      bytes_ -= it->second.bytes;
      lru_.splice(lru_.end(), lru_, it->second.use);
    }
    Entry& e = it->second;
    e.size = stamp.size;
    e.mtimeNs = stamp.mtimeNs;
    e.picture = pic;
    e.error = error;
    e.bytes = pic ? pic->pixels.size() : 0;
    bytes_ += e.bytes;
    trim(1);
  }

  size_t setLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t old = limit_;
    limit_ = bytes;
    trim(0);
    return old;
  }

private:
  struct Entry;
  using Map = std::map<std::string, Entry>;
  struct Entry {
    int64_t size = 0;
    int64_t mtimeNs = 0;
    PicturePtr picture;
    std::string error;
    size_t bytes = 0;
    std::list<Map::iterator>::iterator use;
  };

  // Drops least recently used entries past the limit, keeping the newest
  // `keep`. Pictures still in use live on with their other owners.
  void trim(size_t keep) {
    while (bytes_ > limit_ && lru_.size() > keep) {
      Map::iterator victim = lru_.front();
      lru_.pop_front();
      bytes_ -= victim->second.bytes;
      entries_.erase(victim);
    }
  }

  std::mutex mutex_;
  Map entries_;
  std::list<Map::iterator> lru_;  // least recently used first
  size_t bytes_ = 0;
  size_t limit_ = kPictureCacheBytes;
};

// Never destroyed: pictures must not be released during process exit, when the
// device side may already be gone.
PictureFileCache& fileCache() {
  static PictureFileCache* cache = new PictureFileCache;
  return *cache;
}

}  // namespace

PicturePtr loadPicture(const std::string& path, std::string* error) {
  if (path.empty()) return nullptr;
  const FileStamp stamp = stampOf(path);
  PicturePtr pic;
  std::string why;
  if (fileCache().find(path, stamp, pic, why)) {
    if (error) *error = why;
    return pic;
  }
  // Decoding runs unlocked; when two threads load the same new file, the later
  // insertion wins.
  if (!stamp.exists)
    why = "file not found";
  else
    pic = decodeFile(path, why);
  if (error) *error = why;
  fileCache().insert(path, stamp, pic, why);
  return pic;
}

size_t setPictureCacheLimit(size_t bytes) { return fileCache().setLimit(bytes); }

}  // namespace deduv
