#include "deduv/tiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
#include "platform/file_read.h"
#include "platform/picture_codec.h"

namespace deduv {

const std::array<const char*, kTileCount> kTileFiles = {
    "crease/crinkle1_photo6.png", "crease/crinkle2_photo5.png", "crease/crinkle3_photo4.png",
    "crease/crinkle4_photo3.png", "crease/crinkle5_photo2.png", "crease/crinkle6_photo1.png",
    "crease/crinkle7_old1.png",   "crease/crinkle8_old2.png",   "crease/crinkle9_old3.png",
    "grain/grain.png",            "deduv/v3_deduv_bg_1024.png", "types/canvas.png",
    "types/card-stock.png",       "types/construction.png",     "types/copy.png",
    "types/copy-2.png",           "types/kraft.png",            "types/heavy-brown.png",
};

namespace {

constexpr int kSubstituteSize = 4;
constexpr std::uint8_t kSubstituteGrey = 128;

std::string tilePath(const std::string& root, int index) {
  return root + "/" + kTileFiles[std::size_t(index)];
}

}  // namespace

bool readTileFile(const std::string& path, std::vector<unsigned char>& bytes) {
  // Tiles are small; a file past this is not one of ours.
  constexpr std::uint64_t kMaxTileFileBytes = std::uint64_t(256) << 20;
  return bool(platform::readRegularFile(path, kMaxTileFileBytes, bytes));
}

void loadTile(const std::string& root, int index, TileSlot* slots, const TileFileReader& read) {
  TileSlot& slot = slots[index];
  slot = TileSlot{};
  std::vector<unsigned char> bytes;
  if (!(read ? read : TileFileReader(readTileFile))(tilePath(root, index), bytes)) return;
  codec::DecodeOptions options;
  // One channel: colour becomes grey and 16-bit becomes 8-bit.
  options.channels = 1;
  options.accept = codec::Accept::PngOnly;
  codec::Decoded grey;
  std::string why;
  if (!codec::decodeMemory(bytes.data(), bytes.size(), options, &grey, &why)) {
    diagf("deduv tiles: can't read %s: %s", tilePath(root, index).c_str(), why.c_str());
    return;
  }
  slot.width = grey.width;
  slot.height = grey.height;
  slot.texels = std::move(grey.pixels);
}

TileLibrary loadTileLibraryFrom(const std::string& root, const TileLoadOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  std::array<TileSlot, kTileCount> slots;
  const TileFileReader& read = options.read;

  // One loader thread per tile; any the system refuses are loaded here instead.
  std::vector<std::thread> loaders;
  loaders.reserve(kTileCount);
  int startedCount = 0;
  for (; startedCount < kTileCount; ++startedCount) {
    const int i = startedCount;
    std::thread t;
    auto body = [&root, &slots, &read, i] { loadTile(root, i, slots.data(), read); };
    const bool ok = options.start ? options.start(t, body) : startThread(t, body);
    if (!ok || !t.joinable()) break;
    loaders.push_back(std::move(t));
  }
  for (std::thread& t : loaders) t.join();
  if (startedCount < kTileCount) {
    diagf("deduv tiles: could not start loader thread %d; loading %d tiles on the calling thread",
          startedCount, kTileCount - startedCount);
    for (int i = startedCount; i < kTileCount; ++i) loadTile(root, i, slots.data(), read);
  }

  TileLibrary lib;
  std::size_t total = 0;
  for (int i = 0; i < kTileCount; ++i) {
    TileSlot& slot = slots[std::size_t(i)];
    if (slot.texels.empty()) {
      lib.error = "missing tile " + tilePath(root, i);
      slot.width = kSubstituteSize;
      slot.height = kSubstituteSize;
      slot.texels.assign(kSubstituteSize * kSubstituteSize, kSubstituteGrey);
    }
    total += slot.texels.size();
  }

  lib.texels.resize(total);
  std::size_t offset = 0;
  for (int i = 0; i < kTileCount; ++i) {
    TileSlot& slot = slots[std::size_t(i)];
    const auto w = std::size_t(slot.width);
    const auto h = std::size_t(slot.height);
    for (std::size_t r = 0; r < h; ++r)
      std::memcpy(lib.texels.data() + offset + r * w, slot.texels.data() + (h - 1 - r) * w, w);
    lib.tiles[std::size_t(i)] = pk::TileDesc{slot.width, slot.height, std::int32_t(offset), 0u};
    slot.texels = {};
    offset += w * h;
  }

  lib.allLoaded = lib.error.empty();
  lib.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return lib;
}

namespace {
// A plain mutex and flags instead of a once-primitive: nothing here can abort.
std::mutex gLibraryLock;
std::condition_variable gTileDone;
TileLoadOptions gLoadOptions;                  // guarded by gLibraryLock
std::unique_ptr<TileLibrary> gLibraryStore;    // guarded by gLibraryLock; the layout, then the texels
std::string gLibraryRoot;                             // guarded by gLibraryLock: the root the layout was read from
std::uint32_t gLoading = 0;                    // guarded by gLibraryLock: tiles some thread is decoding
std::uint32_t gFailed = 0;                     // guarded by gLibraryLock: tiles that could not be read
std::atomic<TileLibrary*> gLibrary{nullptr};   // set once the layout is known
std::atomic<std::uint32_t> gReady{0};          // tiles whose texels are in the store
std::atomic<bool> gComplete{false};            // every tile in, error and allLoaded final

// A tile larger than this is treated as missing, so a replaced file cannot
// make the store's offsets overflow.
constexpr long long kMaxTilePixels = 8192LL * 8192LL;

// Reads the size of every tile from its header (nothing is decoded) and
// reserves the store; substitutes for unreadable headers are filled at once.
// Called with gLibraryLock held.
TileLibrary& layoutLocked() {
  if (gLibraryStore) return *gLibraryStore;
  const auto started = std::chrono::steady_clock::now();
  auto lib = std::make_unique<TileLibrary>();
  gLibraryRoot = assetRoot();
  if (gLoadOptions.read || gLoadOptions.start) {
    // A test's reader or thread starter: the whole library in one go, as before.
    *lib = loadTileLibraryFrom(gLibraryRoot, gLoadOptions);
    gReady.store(kAllTiles, std::memory_order_release);
  } else {
    std::size_t offset = 0;
    std::uint32_t substitutes = 0;
    for (int i = 0; i < kTileCount; ++i) {
      int w = 0, h = 0;
      const std::string path = tilePath(gLibraryRoot, i);
      codec::PictureInfo info;
      std::string why;
      if (codec::probeFile(path, &info, &why)) {
        w = info.width;
        h = info.height;
      }
      if (w <= 0 || h <= 0 ||
          static_cast<long long>(w) * h > kMaxTilePixels) {
        w = h = kSubstituteSize;
        substitutes |= 1u << i;
      }
      lib->tiles[std::size_t(i)] = pk::TileDesc{w, h, std::int32_t(offset), 0u};
      offset += std::size_t(w) * std::size_t(h);
    }
    lib->texels.resize(offset);  // untouched pages until a tile is decoded
    for (int i = 0; i < kTileCount; ++i) {
      if (!(substitutes & (1u << i))) continue;
      const pk::TileDesc& d = lib->tiles[std::size_t(i)];
      std::memset(lib->texels.data() + d.offset, kSubstituteGrey, std::size_t(d.width) * std::size_t(d.height));
    }
    gFailed |= substitutes;
    gReady.fetch_or(substitutes, std::memory_order_release);
  }
  lib->loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const bool eager = gLoadOptions.read || gLoadOptions.start;
  gLibraryStore = std::move(lib);
  gLibrary.store(gLibraryStore.get(), std::memory_order_release);
  // Published after the pointer: a reader that sees it complete finds the library.
  if (eager) gComplete.store(true, std::memory_order_release);
  return *gLibraryStore;
}

// Decodes tile i into its place in the store; false when it could not be read
// (its place is then uniform grey, which samples like the small substitute).
bool decodeIntoStore(TileLibrary& lib, const std::string& root, int i) {
  const pk::TileDesc& d = lib.tiles[std::size_t(i)];
  std::uint8_t* place = lib.texels.data() + d.offset;
  const std::size_t w = std::size_t(d.width), h = std::size_t(d.height);
  std::array<TileSlot, kTileCount> slots;
  loadTile(root, i, slots.data());
  const TileSlot& slot = slots[std::size_t(i)];
  if (slot.texels.empty() || std::size_t(slot.width) != w || std::size_t(slot.height) != h) {
    std::memset(place, kSubstituteGrey, w * h);
    return false;
  }
  for (std::size_t r = 0; r < h; ++r) std::memcpy(place + r * w, slot.texels.data() + (h - 1 - r) * w, w);
  return true;
}

}  // namespace

TileLibrary loadTileLibrary() {
  TileLoadOptions options;
  {
    std::lock_guard<std::mutex> lock(gLibraryLock);
    options = gLoadOptions;
  }
  return loadTileLibraryFrom(assetRoot(), options);
}

void setTileLibraryOptions(const TileLoadOptions& options) {
  std::lock_guard<std::mutex> lock(gLibraryLock);
  gLoadOptions = options;
}

const std::array<pk::TileDesc, kTileCount>& tileLayout() {
  if (const TileLibrary* lib = gLibrary.load(std::memory_order_acquire)) return lib->tiles;
  std::lock_guard<std::mutex> lock(gLibraryLock);
  return layoutLocked().tiles;
}

const TileLibrary& tileLibraryWith(std::uint32_t mask) {
  mask &= kAllTiles;
  if (TileLibrary* lib = gLibrary.load(std::memory_order_acquire))
    if ((gReady.load(std::memory_order_acquire) & mask) == mask) return *lib;
  std::unique_lock<std::mutex> lock(gLibraryLock);
  TileLibrary& lib = layoutLocked();
  const std::uint32_t mine = mask & ~gReady.load(std::memory_order_relaxed) & ~gLoading;
  if (mine) {
    gLoading |= mine;
    const std::string root = gLibraryRoot;
    lock.unlock();
    // One thread per tile beyond the first, which decodes here; a refused
    // thread's tile decodes here too.
    std::atomic<std::uint32_t> failed{0};
    std::vector<std::thread> helpers;
    std::vector<int> here;
    bool first = true;
    for (int i = 0; i < kTileCount; ++i) {
      if (!(mine & (1u << i))) continue;
      if (first) {
        here.push_back(i);
        first = false;
        continue;
      }
      std::thread t;
      auto body = [&lib, &root, &failed, i] {
        if (!decodeIntoStore(lib, root, i)) failed.fetch_or(1u << i);
      };
      if (startThread(t, body) && t.joinable()) helpers.push_back(std::move(t));
      else here.push_back(i);
    }
    for (int i : here)
      if (!decodeIntoStore(lib, root, i)) failed.fetch_or(1u << i);
    for (std::thread& t : helpers) t.join();
    lock.lock();
    gLoading &= ~mine;
    gFailed |= failed.load();
    gReady.fetch_or(mine, std::memory_order_release);
    gTileDone.notify_all();
  }
  gTileDone.wait(lock, [&] { return (gReady.load(std::memory_order_relaxed) & mask) == mask; });
  return lib;
}

const TileLibrary& tileLibrary() {
  if (gComplete.load(std::memory_order_acquire)) return *gLibrary.load(std::memory_order_acquire);
  TileLibrary& lib = const_cast<TileLibrary&>(tileLibraryWith(kAllTiles));
  std::lock_guard<std::mutex> lock(gLibraryLock);
  if (!gComplete.load(std::memory_order_relaxed)) {
    lib.error.clear();
    for (int i = 0; i < kTileCount; ++i)
      if (gFailed & (1u << i)) lib.error = "missing tile " + tilePath(gLibraryRoot, i);
    lib.allLoaded = lib.error.empty();
    gComplete.store(true, std::memory_order_release);
  }
  return lib;
}

int deduvTypeIndex(std::string_view name) {
  static constexpr std::string_view kNames[] = {"white", "canvas", "card-stock", "construction",
                                                "copy",  "copy-2", "kraft",  "heavy-brown"};
  for (int i = 0; i < 8; ++i)
    if (kNames[i] == name) return i;
  return -1;
}

}  // namespace deduv
