#include "deduv/sheets.h"

#include <cstring>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
#include "deduv/thread_start.h"
#include "platform/picture_codec.h"

namespace deduv {

namespace {
// Sheets are ours, but a damaged or replaced file must not exhaust memory.
constexpr int64_t kMaxSheetPixels = 8192LL * 8192LL;
}  // namespace

PicturePtr decodeSheet(const std::string& path) {
  codec::DecodeOptions options;
  options.channels = 4;
  options.maxPixels = kMaxSheetPixels;
  options.accept = codec::Accept::PngOnly;
  codec::Decoded rgba;
  std::string why;
  if (!codec::decodeFile(path, options, &rgba, &why)) {
    diagf("deduv sheet: can't read %s: %s", path.c_str(), why.c_str());
    return nullptr;
  }
  auto picture = std::make_shared<Picture>();
  picture->width = rgba.width;
  picture->height = rgba.height;
  picture->stride = rgba.width * 4;
  picture->isFloat = 0;
  picture->pixels = std::move(rgba.pixels);
  picture->id = nextPictureId();
  picture->source = path;
  return picture;
}

PicturePtr SheetCache::load(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Not a structured binding: the wait's lambda captures the iterator.
  const auto placed = entries_.try_emplace(path);
  const auto it = placed.first;
  if (!placed.second) {
    // Another thread may still be decoding it: wait for its answer.
    loaded_.wait(lock, [&] { return it->second.ready; });
    return it->second.picture;
  }
  ++decodes_;
  lock.unlock();
  PicturePtr picture;
  try {
    picture = decodeSheet(path);
  } catch (...) {
    // Out of memory: remembered as none like any other failure.
    picture = nullptr;
  }
  lock.lock();
  it->second.picture = picture;  // map nodes stay put, so `it` is still valid
  it->second.ready = true;
  lock.unlock();
  loaded_.notify_all();
  return picture;
}

bool SheetCache::started(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.count(path) != 0;
}

int SheetCache::decodeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decodes_;
}

SheetCache& sheetCache() {
  static SheetCache cache;
  return cache;
}

PicturePtr loadSheet(const std::string& name) {
  // Keyed by the full path, so a request made before the asset root is known
  // does not stand in for the real file.
  return sheetCache().load(assetPath("sheet") + name);
}

SheetPrefetch::SheetPrefetch(const std::vector<std::string>& names) {
  for (const std::string& name : names) start(name);
}

SheetPrefetch::~SheetPrefetch() {
  for (std::thread& t : threads_) t.join();
}

void SheetPrefetch::start(const std::string& name, bool redPlane) {
  if (sheetCache().started(assetPath("sheet") + name)) return;
  const auto load = [name, redPlane] {
    const PicturePtr picture = loadSheet(name);
    if (picture && redPlane) picture->redBytes();
  };
  // The slot first: a thread already running must always have its place
  // for the join (no failing push after the start).
  threads_.emplace_back();
  if (!startThread(threads_.back(), load) || !threads_.back().joinable()) threads_.pop_back();
}

}  // namespace deduv
