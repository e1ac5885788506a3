#pragma once
// Large buffers kept between frames: a new card's planes and the CPU rig's
// images are the same sizes frame after frame, and fresh ones cost a page
// fault every 4 KiB and a zero-fill before any pixel is drawn. One shelf for
// the process, bounded in bytes, safe from any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deduv/uninit_allocator.h"

namespace deduv {

// Kept buffers are not zero-filled when they grow or are new: every user
// writes the elements it reads, as with a buffer off the shelf.
using KeptFloats = std::vector<float, UninitAllocator<float>>;
using KeptInts = std::vector<int32_t, UninitAllocator<int32_t>>;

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
