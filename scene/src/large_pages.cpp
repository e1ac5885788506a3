// Large pages for the reader's big buffers (see large_pages.h).
#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace deduv {
namespace {

constexpr std::size_t kPage = 4096;

std::size_t wholePages(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// The last read's blocks, kept for the next read of the same size (a scene
// read again after an edit): fresh memory is zeroed by the system page by
// page, which cost as much as reading the tree into it. Bounded, handed
// back to the system to reclaim at will (MADV_FREE: its pages are only
// taken back under memory pressure), and unmapped at unload. Plain data
// with a constant-initialised lock, so it is usable whatever the order in
// which statics go.
struct KeptBlock {
  void* at;
  std::size_t mapped;
};
constexpr std::size_t kMostKept = 16;
// Room for a large scene's tree and its pieces list together (a read takes
// both); a block past kMostKeptBlock alone is not kept.
constexpr std::size_t kMostKeptBytes = std::size_t(128) << 20;
constexpr std::size_t kMostKeptBlock = std::size_t(64) << 20;
std::mutex gKeptLock;
KeptBlock gKept[kMostKept];
std::size_t gKeptCount = 0, gKeptBytes = 0;
bool gClosed = false;  // set at unload: blocks freed after it are unmapped

void* takeKept(std::size_t mapped) {
  const std::lock_guard<std::mutex> hold(gKeptLock);
  for (std::size_t i = gKeptCount; i-- > 0;) {
    if (gKept[i].mapped != mapped) continue;
    void* at = gKept[i].at;
    gKeptBytes -= mapped;
    for (std::size_t k = i + 1; k < gKeptCount; ++k) gKept[k - 1] = gKept[k];
    --gKeptCount;
    return at;
  }
  return nullptr;
}

// Keeps the block, dropping the oldest kept ones to make room; false when
// it can't be kept.
bool keep(void* block, std::size_t mapped) noexcept {
  if (mapped > kMostKeptBlock) return false;
  KeptBlock dropped[kMostKept];
  std::size_t first = 0;
  {
    const std::lock_guard<std::mutex> hold(gKeptLock);
    if (gClosed) return false;
    while (first < gKeptCount && (gKeptCount - first >= kMostKept || gKeptBytes + mapped > kMostKeptBytes)) {
      gKeptBytes -= gKept[first].mapped;
      dropped[first] = gKept[first];
      ++first;
    }
    for (std::size_t k = first; k < gKeptCount; ++k) gKept[k - first] = gKept[k];
    gKeptCount -= first;
    gKept[gKeptCount++] = {block, mapped};
    gKeptBytes += mapped;
  }
  for (std::size_t k = 0; k < first; ++k) munmap(dropped[k].at, dropped[k].mapped);  // outside the lock
  return true;
}

// Unmaps the kept blocks when the library goes.
struct KeptRelease {
  KeptRelease() = default;
  KeptRelease(const KeptRelease&) = delete;
  KeptRelease& operator=(const KeptRelease&) = delete;
  ~KeptRelease() {
    const std::lock_guard<std::mutex> hold(gKeptLock);
    gClosed = true;
    for (std::size_t i = 0; i < gKeptCount; ++i) munmap(gKept[i].at, gKept[i].mapped);
    gKeptCount = gKeptBytes = 0;
  }
};
KeptRelease gKeptRelease;

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) return ::operator new(bytes);
  const std::size_t mapped = wholePages(bytes);
  if (mapped < bytes || mapped > ~std::size_t(0) - kLargeBlockBytes) throw std::bad_alloc();
  if (void* kept = takeKept(mapped)) return kept;
  // Mapped 2 MB over, then trimmed to a 2 MB-aligned span.
  void* p = mmap(nullptr, mapped + kLargeBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (at + kLargeBlockBytes - 1) & ~std::uintptr_t(kLargeBlockBytes - 1);
  const std::uintptr_t end = at + mapped + kLargeBlockBytes, used = aligned + mapped;
  if (aligned > at) munmap(p, aligned - at);
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  adviseLargePages(reinterpret_cast<void*>(aligned), mapped);
  return reinterpret_cast<void*>(aligned);
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kLargeBlockBytes) {
    ::operator delete(block);
    return;
  }
  const std::size_t mapped = wholePages(bytes);
#if defined(MADV_FREE)
  // The system may take the pages back whenever it needs them; until then
  // the next read writes over them without a fault.
  if (madvise(block, mapped, MADV_FREE) == 0 && keep(block, mapped)) return;
#endif
  munmap(block, mapped);
}

void adviseLargePages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (at + kLargeBlockBytes - 1) & ~std::uintptr_t(kLargeBlockBytes - 1);
  const std::uintptr_t to = (at + bytes) & ~std::uintptr_t(kLargeBlockBytes - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint: failure is fine
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace deduv
