#pragma once
// Row copies of float frames, past the caches when the frame is larger than
// they are: such a frame is written once and read later, so streaming stores
// save the read of every written line and leave the caches to the work.
#include <cstddef>
#include <cstdint>

namespace deduv {

// Whether a frame of this many pixels is written with streaming stores.
bool streamsFrame(int64_t pixels);

// Copies n floats. With stream, an aligned destination gets streaming stores;
// call streamFence() before another thread may read them.
void copyFloats(float* dst, const float* src, size_t n, bool stream);

// Orders this thread's streaming stores before its later stores.
void streamFence();

}  // namespace deduv
