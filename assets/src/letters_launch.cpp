// The letters launcher: page and tile pointers on the device, the three
// frame-sized buffers, and the word, blur and final kernels.
#include <map>
#include <mutex>
#include <vector>

#include "assets/letters_gpu.h"
#include "deduv/tiles.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/letters_kernels.h"

namespace deduv::cu {

namespace {

// Pages and tiles live for the process: one device copy each, made under
// the lock by the first render that needs it.
struct LettersUploads {
  std::mutex mutex;
  std::map<int64_t, void*> pages;  // by picture id
  uint8_t* texels = nullptr;
  pk::TileDesc* tiles = nullptr;
};
LettersUploads& uploads() {
  static LettersUploads* const u = new LettersUploads;  // never freed, like the copies it names
  return *u;
}

void* uploadCopy(const void* host, size_t bytes, const char* step) {
  void* p = nullptr;
  if (!check(device().malloc(&p, bytes ? bytes : 4), step)) return nullptr;
  if (bytes && !upload(p, host, bytes)) {
    device().free(p);
    return nullptr;
  }
  return p;
}

bool tilesOnDevice(LettersUploads& u) {
  if (u.texels) return true;
  const TileLibrary& lib = tileLibrary();
  uint8_t* texels = static_cast<uint8_t*>(uploadCopy(lib.texels.data(), lib.texels.size(), "letters tiles"));
  if (!texels) return false;
  pk::TileDesc table[kTileCount];
  for (int i = 0; i < kTileCount; ++i) table[i] = lib.tiles[size_t(i)];
  if (lib.texels.empty())  // no tiles: every sample reads the first texel of a 1 x 1 tile
    for (pk::TileDesc& t : table) t = {1, 1, 0, 0};
  auto* tiles = static_cast<pk::TileDesc*>(uploadCopy(table, sizeof table, "letters tiles"));
  if (!tiles) {
    device().free(texels);
    return false;
  }
  u.texels = texels;
  u.tiles = tiles;
  return true;
}

void freeBuffers(LettersDeviceCache& c) {
  for (float** p : {&c.word, &c.alpha, &c.scratch}) {
    if (*p) device().free(*p);
    *p = nullptr;
  }
  c.pixelCount = 0;
}

}  // namespace

LettersDeviceCache::~LettersDeviceCache() {
  if (!shuttingDown()) freeBuffers(*this);
}

bool launchLetters(void* stream, const assets::LettersPlan& plan, LettersDeviceCache& cache, float* output,
                   const pk::ImgDesc& desc, const assets::LettersWindow& w, bool sync) {
  if (w.x0 >= w.x1 || w.y0 >= w.y1) return true;
  Device& dev = device();
  if (plan.empty || plan.width < 1 || plan.height < 1) {
    const size_t rowBytes = size_t(w.x1 - w.x0) * 16;
    for (int y = w.y0; y < w.y1; ++y) {
      float* row = output + ptrdiff_t(y - desc.y0) * desc.stride + ptrdiff_t(w.x0 - desc.x0) * 4;
      if (!check(dev.memsetAsync(row, 0, rowBytes, stream), "letters clear")) return false;
    }
    return !sync || syncStream(stream);
  }
  const pk::LettersU& block = plan.block;
  pk::LettersPics pics{};
  const uint8_t* texels = nullptr;
  const pk::TileDesc* tiles = nullptr;
  {
    LettersUploads& u = uploads();
    std::lock_guard<std::mutex> lock(u.mutex);
    if (!tilesOnDevice(u)) return false;
    texels = u.texels;
    tiles = u.tiles;
    for (int i = 0; i < pk::kLetterSlots; ++i) {
      const PicturePtr& page = plan.pages[size_t(i)];
      if (!page) continue;
      void*& copy = u.pages[page->id];
      if (!copy) copy = uploadCopy(page->data(), size_t(page->stride) * page->height, "letters page");
      if (!copy) {
        u.pages.erase(page->id);
        if (lastError().empty()) setLastError("letters", "a strip isn't on the GPU");
        return false;
      }
      pics.pixels[i] = uint64_t(reinterpret_cast<uintptr_t>(copy));
      pics.pages[i] = page->desc();
    }
  }

  std::lock_guard<std::mutex> lock(cache.mutex);
  const int32_t width = plan.width, height = plan.height;
  const int64_t pixels = int64_t(width) * height;
  if (pixels != cache.pixelCount) {
    freeBuffers(cache);
    void* p[3] = {nullptr, nullptr, nullptr};
    const size_t sizes[3] = {size_t(pixels) * 16, size_t(pixels) * 4, size_t(pixels) * 4};
    for (int i = 0; i < 3; ++i) {
      if (!check(dev.malloc(&p[i], sizes[i]), "letters buffers") ||
          !check(dev.memsetAsync(p[i], 0, sizes[i], stream), "letters buffers")) {
        for (void* q : p)
          if (q) dev.free(q);
        return false;
      }
    }
    cache.word = static_cast<float*>(p[0]);
    cache.alpha = static_cast<float*>(p[1]);
    cache.scratch = static_cast<float*>(p[2]);
    cache.pixelCount = pixels;
  }
  const bool ok =
      check(dev.memsetAsync(cache.word, 0, size_t(pixels) * 16, stream), "letters word clear") &&
      check(dev.memsetAsync(cache.alpha, 0, size_t(pixels) * 4, stream), "letters alpha clear") &&
      launchWindow(lettersWordKernelRef(), stream, "launch letters word", 0, 0, width, height, block, pics, texels,
                   tiles, cache.word, cache.alpha, width) &&
      (!block.shadowOn ||
       (launchWindow(lettersBlurKernelRef(), stream, "launch letters blur", 0, 0, width, height,
                     static_cast<const float*>(cache.alpha), cache.scratch, width, height, int32_t(0),
                     block.shadowBlur) &&
        launchWindow(lettersBlurKernelRef(), stream, "launch letters blur", 0, 0, width, height,
                     static_cast<const float*>(cache.scratch), cache.alpha, width, height, int32_t(1),
                     block.shadowBlur))) &&
      launchWindow(lettersFinalKernelRef(), stream, "launch letters final", w.x0, w.y0, w.x1, w.y1, block,
                   static_cast<const float*>(cache.word), static_cast<const float*>(cache.alpha), width, height,
                   output, desc);
  // The buffers are this cache's: no kernel may still read them once it is unlocked.
  const bool synced = syncStream(stream);
  return ok && synced;
}

}  // namespace deduv::cu
