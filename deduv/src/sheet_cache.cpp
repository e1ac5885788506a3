#include "deduv/sheet_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <new>

#include "deduv/picture.h"
#include "deduv/scene_pixel.h"
#include "deduv/shading.h"

namespace deduv::rows {
namespace {

// At most a few sheets, and never more bytes than two 3840 x 2160 ones: a
// kept sheet is only worth its memory while frames keep coming back to it.
constexpr size_t kMaxSheets = 2;
constexpr size_t kMaxBytes = size_t(128) << 20;  // a 4K sheet fits
constexpr size_t kMaxSeen = 8;  // keys remembered without a sheet

std::atomic<bool> gOn{true};

struct Kept {
  std::vector<uint8_t> key;
  std::shared_ptr<const SheetPlanes> planes;
};

struct Store {
  std::mutex lock;
  std::list<Kept> kept;                 // most recently used first
  std::list<std::vector<uint8_t>> seen;  // most recent first
};

Store& store() {
  static Store* s = new Store;  // never destroyed: the unload may clear it during exit
  return *s;
}

template <class T>
void put(std::vector<uint8_t>& key, const T& v) {
  const size_t at = key.size();
  key.resize(at + sizeof(T));
  std::memcpy(key.data() + at, &v, sizeof(T));
}

// Picture slot s as the sheet reads it into key; false when its pixels may
// change under the same pointer (borrowed pixels, no id).
bool putPicture(std::vector<uint8_t>& key, int32_t s, const Tables& tables, const SceneSlotSources& sources) {
  const Picture* p = sources.picture[s];
  put(key, s);
  put(key, tables.pics[s]);
  if (!p) {
    put(key, int64_t(-1));  // the slot's stand-in pixel
    return true;
  }
  if (p->id <= 0 || p->hostPixels != nullptr) return false;
  put(key, p->id);
  return true;
}

std::vector<uint8_t> sheetKey(const pk::SceneU& sc, const pk::BackgroundU& bg, const RenderRect& rect,
                              const Tables& tables, const SceneSlotSources& sources, const uint8_t* tiles,
                              const pk::TileDesc* tileDescs, bool overlayRed, bool& ok) {
  std::vector<uint8_t> key;
  key.reserve(sizeof bg + 256);
  put(key, bg);
  const float view[7] = {sc.width, sc.height, sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale};
  put(key, view);
  put(key, rect);
  put(key, uint8_t(overlayRed));
  ok = true;
  if (sheetTiled(bg) || sheetCrinkled(bg)) {
    // The tile library is decoded once a process; its texels stay put.
    put(key, tiles);
    put(key, tileDescs[tileIndex(bg.deduvTile)]);
    put(key, tileDescs[tileIndex(bg.crinkleTile)]);
  }
  if (!sheetTiled(bg)) ok &= putPicture(key, slotIndex(bg.textureSlot - 1), tables, sources);
  if (sheetOverlaid(bg)) ok &= putPicture(key, slotIndex(bg.overlaySlot - 1), tables, sources);
  for (int k = 0; k < 3; ++k)
    if (sheetWorn(bg, k)) ok &= putPicture(key, slotIndex(bg.wearSlots[k] - 1), tables, sources);
  if (sheetPhotoMottled(bg)) ok &= putPicture(key, slotIndex(bg.wearSlots[3] - 1), tables, sources);
  return key;
}

void trim(Store& s) {
  size_t bytes = 0, count = 0;
  for (auto it = s.kept.begin(); it != s.kept.end();) {
    const size_t b = it->planes->floats() * sizeof(float);
    if (count >= kMaxSheets || bytes + b > kMaxBytes) {
      it = s.kept.erase(it);
      continue;
    }
    bytes += b;
    ++count;
    ++it;
  }
}

}  // namespace

SheetCacheUse sheetCacheUse(const pk::SceneU& sc, const pk::BackgroundU& bg, const RenderRect& rect,
                            const Tables& tables, const SceneSlotSources& sources, const uint8_t* tiles,
                            const pk::TileDesc* tileDescs, bool overlayRed) {
  SheetCacheUse use;
  if (!gOn.load(std::memory_order_relaxed) || rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return use;
  const size_t floats = size_t(rect.x1 - rect.x0) * 3 * size_t(rect.y1 - rect.y0);
  if (floats > kMaxBytes / sizeof(float)) return use;
  bool ok = false;
  use.key = sheetKey(sc, bg, rect, tables, sources, tiles, tileDescs, overlayRed, ok);
  if (!ok) {
    use.key.clear();
    return use;
  }
  Store& s = store();
  {
    std::lock_guard<std::mutex> lock(s.lock);
    for (auto it = s.kept.begin(); it != s.kept.end(); ++it) {
      if (it->key != use.key) continue;
      s.kept.splice(s.kept.begin(), s.kept, it);
      use.read = it->planes;
      return use;
    }
    // A key seen before comes back: keep this frame's sheet. Else remember it.
    const auto seen = std::find(s.seen.begin(), s.seen.end(), use.key);
    const bool again = seen != s.seen.end();
    if (again) s.seen.erase(seen);
    else {
      s.seen.push_front(use.key);
      if (s.seen.size() > kMaxSeen) s.seen.pop_back();
      return use;
    }
  }
  auto planes = std::make_shared<SheetPlanes>();
  planes->rect = rect;
  planes->values.reset(new (std::nothrow) float[floats]);
  if (planes->values) use.fill = std::move(planes);
  return use;
}

void sheetCachePublish(SheetCacheUse& use) {
  if (!use.fill) return;
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.lock);
  if (gOn.load(std::memory_order_relaxed)) {
    s.kept.remove_if([&](const Kept& k) { return k.key == use.key; });
    s.kept.push_front(Kept{std::move(use.key), std::move(use.fill)});
    trim(s);
  }
  use.fill.reset();
}

void setSheetCache(bool on) { gOn.store(on, std::memory_order_relaxed); }

void clearSheetCache() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.lock);
  s.kept.clear();
  s.seen.clear();
}

}  // namespace deduv::rows
