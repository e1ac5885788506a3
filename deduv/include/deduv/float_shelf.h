#pragma once
// Large buffers kept between frames: a new card's planes and the CPU rig's
// images are the same sizes frame after frame, and fresh ones cost a page
// fault every 4 KiB and a zero-fill before any pixel is drawn. One shelf for
// the process, bounded in bytes, safe from any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace deduv {

// A buffer of exactly n elements. One taken from the shelf keeps what its
// last user wrote: the caller writes every element it reads.
std::vector<float> takeFloats(size_t n);
std::vector<int32_t> takeInts(size_t n);
// Back to the shelf; the oldest kept buffers go when it is full.
void shelveFloats(std::vector<float>&& v);
void shelveInts(std::vector<int32_t>&& v);

// The bytes the shelf holds now (for tests and benches).
size_t shelvedBytes();
// Empties the shelf.
void clearShelf();

}  // namespace deduv
