/*
 * Copies runs of floats, either plainly or with stores that bypass the caches, for frames too
 * large to stay in them. After streaming, a thread calls streamFence before others read what it
 * wrote.
 */
#include "deduv/row_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deduv {

// Past about half a last-level cache a frame does not stay cached anyway.
bool streamsFrame(int64_t pixels) { return pixels * 16 >= (int64_t(16) << 20); }

void copyFloats(float* dst, const float* src, size_t n, bool stream) {
#if defined(__SSE2__)
  // _mm_stream_ps faults on an address that is not 16-byte aligned, so other destinations fall
  // through to the memcpy below.
  if (stream && (reinterpret_cast<uintptr_t>(dst) & 15) == 0) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4);
      const __m128 c = _mm_loadu_ps(src + i + 8), d = _mm_loadu_ps(src + i + 12);
      _mm_stream_ps(dst + i, a);
      _mm_stream_ps(dst + i + 4, b);
      _mm_stream_ps(dst + i + 8, c);
      _mm_stream_ps(dst + i + 12, d);
    }
    for (; i + 4 <= n; i += 4) _mm_stream_ps(dst + i, _mm_loadu_ps(src + i));
    if (i < n) std::memcpy(dst + i, src + i, (n - i) * sizeof(float));
    return;
  }
#endif
  (void)stream;
  if (n > 0) std::memcpy(dst, src, n * sizeof(float));
}

void streamFence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace deduv
