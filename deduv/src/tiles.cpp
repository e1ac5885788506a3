#include "deduv/tiles.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>

#include "deduv/asset_root.h"
#include "deduv/diag_hook.h"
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
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char buf[64 * 1024];
  std::size_t got;
  // Tiles are small; a file past this is not one of ours.
  constexpr std::size_t kMaxTileFileBytes = std::size_t(256) << 20;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= kMaxTileFileBytes)
    bytes.insert(bytes.end(), buf, buf + got);
  const bool ok = !std::ferror(f) && bytes.size() <= kMaxTileFileBytes;
  std::fclose(f);
  return ok;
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
// A plain mutex and flag instead of a once-primitive: nothing here can abort.
std::mutex gLibraryLock;
TileLoadOptions gLoadOptions;                  // guarded by gLibraryLock
std::unique_ptr<TileLibrary> gLibraryStore;    // guarded by gLibraryLock
std::atomic<const TileLibrary*> gLibrary{nullptr};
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

const TileLibrary& tileLibrary() {
  if (const TileLibrary* lib = gLibrary.load(std::memory_order_acquire)) return *lib;
  std::lock_guard<std::mutex> lock(gLibraryLock);
  if (const TileLibrary* lib = gLibrary.load(std::memory_order_relaxed)) return *lib;
  gLibraryStore = std::make_unique<TileLibrary>(loadTileLibraryFrom(assetRoot(), gLoadOptions));
  gLibrary.store(gLibraryStore.get(), std::memory_order_release);
  return *gLibraryStore;
}

int deduvTypeIndex(std::string_view name) {
  static constexpr std::string_view kNames[] = {"white", "canvas", "card-stock", "construction",
                                                "copy",  "copy-2", "kraft",  "heavy-brown"};
  for (int i = 0; i < 8; ++i)
    if (kNames[i] == name) return i;
  return -1;
}

}  // namespace deduv
