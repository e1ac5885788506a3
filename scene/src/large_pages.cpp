// Large pages for the reader's big buffers (see large_pages.h).
#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace deduv {
namespace {

constexpr std::size_t kPage = 4096;

std::size_t wholePages(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) return ::operator new(bytes);
  const std::size_t mapped = wholePages(bytes);
  if (mapped < bytes || mapped > ~std::size_t(0) - kLargeBlockBytes) throw std::bad_alloc();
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
  if (bytes < kLargeBlockBytes) ::operator delete(block);
  else munmap(block, wholePages(bytes));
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
