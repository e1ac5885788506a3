#pragma once
// An allocator for a reader's long lists (a large scene's pieces run to
// tens of MB): a list past 2 MB lives in 2 MB pages and, once freed, is
// kept a while for the next list of its size, so a scene read again does
// not have the system zero its memory afresh each time.
// (scene/src/block_list.cpp)
#include <cstddef>
#include <new>

namespace deduv {

void* allocateListBlock(std::size_t bytes);
void freeListBlock(void* block, std::size_t bytes) noexcept;

template <class T>
class BlockListAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks align as operator new does");

  BlockListAllocator() noexcept = default;
  template <class U>
  BlockListAllocator(const BlockListAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateListBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { freeListBlock(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const BlockListAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace deduv
