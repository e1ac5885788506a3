#pragma once
// Large buffers kept between frames: a new card's planes and the CPU rig's
// images are the same sizes frame after frame, and fresh ones cost a page
// fault every 4 KiB and a zero-fill before any pixel is drawn. One shelf for
// the process, bounded in bytes, safe from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace deduv {

// std::allocator whose value-less construct leaves the element unwritten:
// a kept buffer that grows (or a fresh one) is not zero-filled first. Every
// user writes the elements it reads, as with a buffer off the shelf.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() noexcept = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T, class U>
bool operator==(const UnfilledAllocator<T>&, const UnfilledAllocator<U>&) noexcept {
  return true;
}

using KeptFloats = std::vector<float, UnfilledAllocator<float>>;
using KeptInts = std::vector<int32_t, UnfilledAllocator<int32_t>>;

// A buffer of exactly n elements. Its elements hold whatever was there
// before (a kept buffer keeps what its last user wrote): the caller writes
// every element it reads.
KeptFloats takeFloats(size_t n);
KeptInts takeInts(size_t n);
// Back to the shelf; the oldest kept buffers go when it is full.
void shelveFloats(KeptFloats&& v);
void shelveInts(KeptInts&& v);

// The bytes the shelf holds now (for tests and benches).
size_t shelvedBytes();
// Empties the shelf.
void clearShelf();

}  // namespace deduv
