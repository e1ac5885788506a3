#include "deduv/sheets.h"

#include <stb_image.h>

#include <cstring>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"

namespace deduv {

namespace {
// Sheets are ours, but a damaged or replaced file must not exhaust memory.
constexpr long long kMaxSheetPixels = 8192LL * 8192LL;
}  // namespace

PicturePtr decodeSheet(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(path.c_str(), &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxSheetPixels) {
    diagf("deduv sheet: %s is %dx%d, too large", path.c_str(), w, h);
    return nullptr;
  }
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    const char* why = stbi_failure_reason();
    diagf("deduv sheet: can't read %s: %s", path.c_str(), why ? why : "?");
    return nullptr;
  }
  auto picture = std::make_shared<Picture>();
  picture->width = w;
  picture->height = h;
  picture->stride = w * 4;
  picture->isFloat = 0;
  picture->pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  picture->id = nextPictureId();
  picture->source = path;
  return picture;
}

PicturePtr SheetCache::load(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto [it, fresh] = entries_.try_emplace(path);
  if (!fresh) {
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

}  // namespace deduv
