#pragma once
// Photographed sheet textures from the "sheet" folder beside the asset root,
// loaded once per process and shared read-only.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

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

}  // namespace deduv
