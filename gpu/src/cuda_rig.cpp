// The GPU rig's pool, bakes and launches. Launches are not tested one by one:
// finish() tests the last launch error and waits once per render.
#include "gpu/cuda_rig.h"

#include <cstdlib>
#include <string>

#include "gpu/cuda_services.h"
#include "gpu/memory.h"
#include "rig_kernels.h"

namespace deduv::cu {

namespace {

// Cap on the number of free blocks in the pool, whatever their sizes; release() frees one when a
// block beyond it arrives.
constexpr size_t kMaxFreeBlocks = 64;

Dim3 rigGrid(const RImg& out) { return windowGrid(out.width, out.height); }

// Launches without a test; finish() reports a refused launch.
template <class... P, class... A>
void rigLaunch(const TypedKernel<P...>& k, Dim3 grid, Dim3 block, Stream s, const A&... args) {
  // Each entry is the address of an argument in its own type. Unlike launchKernel, nothing here
  // converts to P, so an int passed where the kernel takes a float would be read as raw bits.
  void* argv[] = {const_cast<void*>(static_cast<const void*>(&args))..., nullptr};
  device().launch(k.ref, grid, block, s, argv);
}

}  // namespace

// How many times larger than the request a pooled block may be and still be reused. The
// environment is read on the first call only, so later changes have no effect; unset or empty
// gives 2.
uint64_t rigFitFactor() {
  static const uint64_t factor = [] {
    const char* v = std::getenv("VELLORA_SUITE_RIG_FIT");
    if (!v || !*v) return uint64_t(2);
    const long long n = std::atoll(v);
    return n <= 0 ? (uint64_t(1) << 40) : uint64_t(n);
  }();
  return factor;
}

CudaRig::CudaRig() = default;

CudaRig::~CudaRig() {
  // Queued kernels may still use pooled blocks and bakes, so the wait comes before the frees.
  syncStream(stream_);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [size, b] : pool_) {
    freeDevice(b.pointer, int64_t(size) * 4);
    accounts().rigPoolBytes.fetch_sub(int64_t(size) * 4);
  }
  pool_.clear();
  for (auto& [key, e] : bakes_) {
    freeDevice(e.pointer, e.bytes);
    accounts().rigBakeBytes.fetch_sub(e.bytes);
  }
  bakes_.clear();
  accounts().rigBytes.fetch_sub(total_.exchange(0));
}

// The first call makes the rig, and C++ runs that initialisation once even when threads race.
CudaRig& CudaRig::instance() {
  static CudaRig* rig = new CudaRig();  // never destroyed: the module's unload frees nothing
  return *rig;
}

// Once shutdown has begun the device is no longer called, but the bytes still leave total_. The
// rig accounts are left to the caller, which knows whether the bytes were pool or bake.
void CudaRig::freeDevice(void* p, int64_t bytes) {
  if (!shuttingDown()) device().free(p);
  total_.fetch_sub(bytes);
}

// Sizes here and in pool_ count floats, not bytes. blockSize receives the real size of the block,
// which may exceed n, and must be handed back to release() so that the block is filed under its
// true size.
float* CudaRig::acquire(uint64_t n, uint64_t& blockSize) {
  if (n == 0) n = 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest block that holds n is the only candidate. With the default factor 2, a request
    // for 1000 floats takes a block of up to 2000; if the smallest fit is 2001, a new one is
    // allocated.
    auto it = pool_.lower_bound(n);
    if (it != pool_.end() && n * rigFitFactor() >= it->first) {
      float* p = it->second.pointer;
      blockSize = it->first;
      // Only the pool account drops: the block stays allocated, so total_ and rigBytes keep
      // counting it.
      accounts().rigPoolBytes.fetch_sub(int64_t(it->first) * 4);
      pool_.erase(it);
      return p;
    }
  }
  void* p = nullptr;
  if (!check(device().malloc(&p, n * 4), "rig cudaMalloc")) return nullptr;
  total_.fetch_add(int64_t(n) * 4);
  accounts().rigBytes.fetch_add(int64_t(n) * 4);
  blockSize = n;
  return static_cast<float*>(p);
}

// Takes a block back without waiting for kernels that still use it. Reuse holds because the rig
// queues its work on one stream, so the next user's commands run after the earlier ones. It locks
// mutex_, so the last reference to an image must not be dropped while that mutex is held.
void CudaRig::release(float* pointer, uint64_t blockSize) {
  if (!pointer) return;
  std::lock_guard<std::mutex> lock(mutex_);
  pool_.emplace(blockSize, FreeBlock{pointer, steadyMs()});
  accounts().rigPoolBytes.fetch_add(int64_t(blockSize) * 4);
  if (pool_.size() > kMaxFreeBlocks) {
    // Reuse is ordered by the stream but a free is not, so the stream is drained first. The
    // smallest block goes, which may be the one just released.
    syncStream(stream_);
    auto smallest = pool_.begin();
    const int64_t bytes = int64_t(smallest->first) * 4;
    freeDevice(smallest->second.pointer, bytes);
    accounts().rigBytes.fetch_sub(bytes);
    accounts().rigPoolBytes.fetch_sub(bytes);
    pool_.erase(smallest);
  }
}

size_t CudaRig::poolSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pool_.size();
}

// Frees pooled blocks and bakes unused for at least idleMs; 0 empties both. Blocks lent to images
// are not in pool_, so their age is not tested.
void CudaRig::trim(int64_t idleMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = steadyMs();
  for (auto it = pool_.begin(); it != pool_.end();) {
    if (now - it->second.releasedMs >= idleMs) {
      const int64_t bytes = int64_t(it->first) * 4;
      freeDevice(it->second.pointer, bytes);
      accounts().rigBytes.fetch_sub(bytes);
      accounts().rigPoolBytes.fetch_sub(bytes);
      accounts().rigTrims.fetch_add(1);
      it = pool_.erase(it);
    } else {
      ++it;
    }
  }
  // A bake's age counts from its last bake() call, hit or miss, not from the last kernel that read
  // it.
  for (auto it = bakes_.begin(); it != bakes_.end();) {
    if (now - it->second.lastUseMs >= idleMs) {
      freeDevice(it->second.pointer, it->second.bytes);
      accounts().rigBytes.fetch_sub(it->second.bytes);
      accounts().rigBakeBytes.fetch_sub(it->second.bytes);
      accounts().rigTrims.fetch_add(1);
      it = bakes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Makes a float RGBA image for the window at (x0, y0) of a full image. A negative size becomes 0,
// and an empty window gives an image with null pixels that is not marked failed; failed means the
// allocation was refused.
RImgPtr CudaRig::makeImage(int32_t fw, int32_t fh, int32_t x0, int32_t y0, int32_t w, int32_t h, bool clear) {
  auto img = std::make_shared<RImg>();
  img->fullWidth = fw;
  img->fullHeight = fh;
  img->x0 = x0;
  img->y0 = y0;
  img->width = w > 0 ? w : 0;
  img->height = h > 0 ? h : 0;
  const uint64_t n = uint64_t(img->width) * uint64_t(img->height) * 4;
  if (n == 0) return img;
  uint64_t blockSize = 0;
  float* p = acquire(n, blockSize);
  if (!p) {
    img->failed = true;
    return img;
  }
  img->pixels = p;
  // The last reference returns the block to the pool rather than to the device. The deleter keeps
  // a plain pointer to the rig, so the rig must outlive its images.
  img->owner = std::shared_ptr<const void>(p, [this, blockSize](const void* q) {
    release(static_cast<float*>(const_cast<void*>(q)), blockSize);
  });
  // A pooled block still holds its former contents, so a caller that passes false must write every
  // pixel it later reads.
  if (clear) check(device().memsetAsync(p, 0, n * 4, stream_), "rig clear");
  return img;
}

RImgPtr CudaRig::upload(const float* rgba, int32_t fw, int32_t fh, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  RImgPtr img = makeImage(fw, fh, x0, y0, w, h, false);
  // Empty and failed images have no pixels and skip the copy. 16 bytes are four floats a pixel.
  if (img->pixels)
    check(device().copyAsync(img->pixels, rgba, size_t(img->width) * img->height * 16, CopyKind::hostToDevice,
                             stream_),
          "rig upload");
  return img;
}

// Keeps one device copy of a byte bitmap per owner address. A later call with the same owner
// reuses it without looking at rgba, so one owner must stand for one unchanged bitmap and layout.
// The device copy belongs to bakes_, not to the image returned.
RImgPtr CudaRig::bake(std::shared_ptr<const void> owner, const uint8_t* rgba, int32_t w, int32_t h, int32_t stride) {
  auto img = std::make_shared<RImg>();
  img->fullWidth = img->width = w;
  img->fullHeight = img->height = h;
  img->bitmapStride = stride;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = bakes_.find(owner.get());
  if (it == bakes_.end()) {
    // Whole rows are copied, padding included: 100 rows of stride 512 take 51200 bytes.
    const int64_t bytes = int64_t(h > 0 ? h : 0) * (stride > 0 ? stride : 0);
    void* p = nullptr;
    if (bytes <= 0 || !check(device().malloc(&p, size_t(bytes)), "rig bake")) {
      img->failed = true;
      return img;
    }
    if (!check(device().copy(p, rgba, size_t(bytes), CopyKind::hostToDevice), "rig bake upload")) {
      // Freed directly, as the bytes have not been added to total_ yet.
      device().free(p);
      img->failed = true;
      return img;
    }
    it = bakes_.emplace(owner.get(), BakeEntry{owner, static_cast<uint8_t*>(p), bytes, 0}).first;
    total_.fetch_add(bytes);
    accounts().rigBytes.fetch_add(bytes);
    accounts().rigBakeBytes.fetch_add(bytes);
  }
  it->second.lastUseMs = steadyMs();
  img->bitmap = it->second.pointer;
  img->owner = std::move(owner);
  return img;
}

void CudaRig::download(const RImg& img, float* rgba) {
  if (!img.pixels) return;
  check(device().copyAsync(rgba, img.pixels, size_t(img.width) * img.height * 16, CopyKind::deviceToHost, stream_),
        "rig download");
  // The copy is only queued, so rgba can be read after this wait. Failures show only in
  // lastError().
  check(device().streamSynchronize(stream_), "rig sync");
}

// Expects out and stream_ in the enclosing method and returns from it when out has no pixels, so
// it must be the last statement there. The output pointer, origin and size follow the kernel's own
// arguments.
#define VELLORA_RIG_LAUNCH(kernel, ...)                                                                     \
  do {                                                                                                      \
    if (!out.pixels) return;                                                                                \
    rigLaunch(kernel##Ref(), rigGrid(out), Dim3{16, 16, 1}, stream_, __VA_ARGS__, out.pixels, out.x0, out.y0, \
              out.width, out.height);                                                                       \
  } while (0)

void CudaRig::back(const pk::RBackU& u, const pk::RView& mask, RImg& out) { VELLORA_RIG_LAUNCH(rigBackK, u, mask); }
void CudaRig::rect(const pk::RRectU& u, const pk::RView& mask, RImg& out) { VELLORA_RIG_LAUNCH(rigRectK, u, mask); }
void CudaRig::bit(const pk::RBitU& u, const pk::RView& src, RImg& out) { VELLORA_RIG_LAUNCH(rigBitK, u, src); }
void CudaRig::merge(const pk::RMergeU& u, const pk::RView& bg, const pk::RView& fg, const pk::RView& mask,
                    RImg& out) {
  VELLORA_RIG_LAUNCH(rigMergeK, u, bg, fg, mask);
}
void CudaRig::gain(const pk::RGainU& u, const pk::RView& src, const pk::RView& mask, RImg& out) {
  VELLORA_RIG_LAUNCH(rigGainK, u, src, mask);
}
void CudaRig::crop(const pk::RCropU& u, const pk::RView& src, RImg& out) { VELLORA_RIG_LAUNCH(rigCropK, u, src); }
void CudaRig::scale(const pk::RScaleU& u, const pk::RView& src, RImg& out) { VELLORA_RIG_LAUNCH(rigScaleK, u, src); }
void CudaRig::corner(const pk::RCornerU& u, const pk::RView& src, RImg& out) {
  VELLORA_RIG_LAUNCH(rigCornerK, u, src);
}
void CudaRig::shadowSource(const pk::RShSrcU& u, const pk::RView& src, RImg& out) {
  VELLORA_RIG_LAUNCH(rigShSrcK, u, src);
}
void CudaRig::shadowComposite(const pk::RShCompU& u, const pk::RView& base, const float* shadow,
                              const pk::RView& fg, RImg& out) {
  // Only the pointer is set; the other fields of the view keep their defaults.
  pk::RView sh{};
  sh.pixels = shadow;
  VELLORA_RIG_LAUNCH(rigShCompK, u, base, sh, fg);
}

// Blurs in place with three row passes, then three column passes, using r0, r1 and r2 in turn.
// Data goes image, a, b, a, b, a, image, so no pass reads the buffer it writes.
void CudaRig::blur(int32_t r0, int32_t r1, int32_t r2, RImg& img) {
  if (!img.pixels || (r0 <= 0 && r1 <= 0 && r2 <= 0)) return;
  const int32_t w = img.width, h = img.height;
  const uint64_t n = uint64_t(w) * h * 4;
  uint64_t s1 = 0, s2 = 0;
  float* a = acquire(n, s1);
  float* b = a ? acquire(n, s2) : nullptr;
  // release() ignores null, so this also covers a failed first block; the image stays unblurred.
  if (!a || !b) {
    release(a, s1);
    return;
  }
  const Dim3 block{128, 1, 1};
  // One thread for each of 4 * h, rounded up to blocks of 128: h = 1080 gives 4320 threads, so 34
  // blocks. The 64-bit product cannot overflow.
  const Dim3 rowsGrid{uint32_t((4 * int64_t(h) + 127) / 128), 1, 1};
  const Dim3 colsGrid{uint32_t((4 * int64_t(w) + 127) / 128), 1, 1};
  const float* src = img.pixels;
  rigLaunch(rigRowsKRef(), rowsGrid, block, stream_, src, a, w, h, r0);
  rigLaunch(rigRowsKRef(), rowsGrid, block, stream_, static_cast<const float*>(a), b, w, h, r1);
  rigLaunch(rigRowsKRef(), rowsGrid, block, stream_, static_cast<const float*>(b), a, w, h, r2);
  rigLaunch(rigColsKRef(), colsGrid, block, stream_, static_cast<const float*>(a), b, w, h, r0);
  rigLaunch(rigColsKRef(), colsGrid, block, stream_, static_cast<const float*>(b), a, w, h, r1);
  rigLaunch(rigColsKRef(), colsGrid, block, stream_, static_cast<const float*>(a), img.pixels, w, h, r2);
  // The passes may still be running; stream order protects the blocks.
  release(a, s1);
  release(b, s2);
}

// Both tests run even when the first fails, so the stream is drained either way; if both fail,
// lastError() holds the sync error. Call it on the launching thread, since launch errors are kept
// per thread.
bool CudaRig::finish() {
  const bool launched = check(device().lastLaunchError(), "rig launch");
  const bool synced = check(device().streamSynchronize(stream_), "rig sync");
  return launched && synced;
}

void trimRigInstance(int64_t idleMs) { CudaRig::instance().trim(idleMs); }

}  // namespace deduv::cu
