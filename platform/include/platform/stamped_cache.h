#pragma once
// A process-wide cache of what was made from files (decoded pictures): each
// entry remembers the file's size and nanosecond modification time, answers
// only while both still match and is dropped as soon as they do not; the
// entries' bytes are bounded, least recently used out. Thread-safe: callers
// make values outside the lock and insert them afterwards.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

struct FileStamp {
  bool exists = false;   // something is there (links followed)
  bool regular = false;  // and it is a regular file
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && regular == o.regular && size == o.size && mtimeNs == o.mtimeNs;
  }
};

// All zero when nothing can be examined at path.
FileStamp fileStamp(const std::string& path);

// Value is copied out under the lock: a shared pointer or something as cheap.
template <typename Value>
class StampedCache {
public:
  explicit StampedCache(std::size_t limitBytes) : limit_(limitBytes) {}

  // True with the value (and the error stored with it) when key has an entry
  // of the same stamp; an entry of another stamp is dropped.
  bool find(const std::string& key, const FileStamp& stamp, Value& value, std::string* error = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    if (!(it->second.stamp == stamp)) {
      drop(it);
      return false;
    }
    lru_.splice(lru_.end(), lru_, it->second.use);
    value = it->second.value;
    if (error) *error = it->second.error;
    return true;
  }

  // Stores or replaces key's entry, then trims to the limit; the newest
  // entry stays even when it alone is over the limit.
  void insert(const std::string& key, const FileStamp& stamp, Value value, std::size_t bytes,
              std::string error = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      it = entries_.emplace(key, Entry{}).first;
      it->second.use = lru_.insert(lru_.end(), it);
    } else {
      bytes_ -= it->second.bytes;
      lru_.splice(lru_.end(), lru_, it->second.use);
    }
    Entry& e = it->second;
    e.stamp = stamp;
    e.value = std::move(value);
    e.error = std::move(error);
    e.bytes = bytes;
    bytes_ += bytes;
    trim(1);
  }

  void erase(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end()) drop(it);
  }

  // Changes the bound, evicting at once; returns the old one.
  std::size_t setLimit(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t old = limit_;
    limit_ = bytes;
    trim(0);
    return old;
  }

  std::size_t bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }

private:
  struct Entry;
  using Map = std::map<std::string, Entry>;
  struct Entry {
    FileStamp stamp;
    Value value{};
    std::string error;
    std::size_t bytes = 0;
    typename std::list<typename Map::iterator>::iterator use;
  };

  void drop(typename Map::iterator it) {
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.use);
    entries_.erase(it);
  }

  // Values still in use live on with their other owners.
  void trim(std::size_t keep) {
    while (bytes_ > limit_ && lru_.size() > keep) drop(lru_.front());
  }

  mutable std::mutex mutex_;
  Map entries_;
  std::list<typename Map::iterator> lru_;  // least recently used first
  std::size_t bytes_ = 0;
  std::size_t limit_;
};

}  // namespace platform
