/*
 * Forwards list block allocation and release to the large-page allocator, byte count included.
 */
#include "scene/block_list.h"

#include "large_pages.h"

namespace deduv {

void* allocateListBlock(std::size_t bytes) { return allocateLargeBlock(bytes); }

void freeListBlock(void* block, std::size_t bytes) noexcept { freeLargeBlock(block, bytes); }

}  // namespace deduv
