#pragma once
// Photographed sheet textures from the "sheet" folder beside the asset root,
// loaded once per process and shared read-only.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deduv/picture.h"

namespace deduv {

// A cache of texture files by path. Each file is decoded once; a file that
// could not be read is remembered as none and not tried again.
class SheetCache {
public:
  // The picture for the file, or none. Concurrent first requests for one file
  // wait for a single decode; the lock is not held while decoding.
  PicturePtr load(const std::string& path);
  // How many decodes were started (tests).
  int decodeCount() const;
  // True once a decode of the file has started (it may still be running).
  bool started(const std::string& path) const;

private:
  struct Entry {
    bool ready = false;
    PicturePtr picture;
  };
  mutable std::mutex mutex_;
  std::condition_variable loaded_;
  std::map<std::string, Entry> entries_;
  int decodes_ = 0;
};

// Decodes a texture file as 8-bit RGBA, rows in file order (top first, which
// is how the shading addresses sheets). None when unreadable.
PicturePtr decodeSheet(const std::string& path);

// The process-wide cache.
SheetCache& sheetCache();

// The named file of the sheet folder, through the process-wide cache.
PicturePtr loadSheet(const std::string& name);

// Sheets decoding into the process-wide cache on threads of their own while
// the caller does other work; a later loadSheet waits for the decode instead
// of starting its own. A sheet the cache already has starts nothing, and a
// thread the system refuses is left out. The destructor joins them all.
class SheetPrefetch {
public:
  SheetPrefetch() = default;
  explicit SheetPrefetch(const std::vector<std::string>& names);
  SheetPrefetch(const SheetPrefetch&) = delete;
  SheetPrefetch& operator=(const SheetPrefetch&) = delete;
  ~SheetPrefetch();
  // redPlane: the picture's red channel is made too (Picture::redBytes),
  // for a sheet the draw reads that way (the overlay).
  void start(const std::string& name, bool redPlane = false);

private:
  std::vector<std::thread> threads_;
};

}  // namespace deduv
