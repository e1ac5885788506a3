/*
 * Keeps one copy of a rectangle of float pixels, four floats each, under a key, so a later request
 * for the same key and rectangle is answered by a copy. A store takes the buffer out with take,
 * fills it with no lock held and hands it back through put; swapIn instead trades in a buffer the
 * caller already has. One mutex guards the buffer, key, rectangle, valid flag and counters.
 */
#include "deduv/frame_hold.h"

#include <utility>

#include "deduv/row_copy.h"
#include "deduv/worker_pool.h"

namespace deduv {

namespace {

size_t rowFloats(const HoldRect& r) { return r.x1 > r.x0 ? size_t(r.x1 - r.x0) * 4 : 0; }
size_t rowCount(const HoldRect& r) { return r.y1 > r.y0 ? size_t(r.y1 - r.y0) : 0; }

// Float offset of pixel (x, y) in a view.
ptrdiff_t at(const pk::ImgDesc& v, int32_t x, int32_t y) {
  // The stride counts floats: with x0 = 10, y0 = 20 and stride 400, pixel (12, 21) lies at 400 + 8
  // = 408.
  return ptrdiff_t(y - v.y0) * v.stride + ptrdiff_t(x - v.x0) * 4;
}

// Calls copyRows(lo, hi) over [0, rows), on the pool's threads when there is one.
template <class F>
void forRows(WorkerPool* pool, size_t rows, const F& copyRows) {
  if (pool && rows > 1) pool->parallelFor(0, int32_t(rows), [&](int32_t lo, int32_t hi) { copyRows(size_t(lo), size_t(hi)); });
  else copyRows(0, rows);
}

}  // namespace

void FrameHold::store(const Key& key, const float* pixels, const pk::ImgDesc& view, const Rect& rect,
                      WorkerPool* pool) {
  HeldFloats held = take(rect);
  const size_t row = rowFloats(rect), rows = rowCount(rect);
  if (row > 0) {
    const bool stream = streamsFrame(int64_t(row / 4) * int64_t(rows));
    forRows(pool, rows, [&](size_t lo, size_t hi) {
      for (size_t r = lo; r < hi; ++r)
        copyFloats(held.data() + r * row, pixels + at(view, rect.x0, rect.y0 + int32_t(r)), row, stream);
      // Fenced once per chunk, on the thread that copied it, since a store fence orders just its
      // own thread's stores.
      if (stream) streamFence();
    });
  }
  put(key, rect, std::move(held));
}

bool FrameHold::fetch(const Key& key, float* pixels, const pk::ImgDesc& view, const Rect& rect, WorkerPool* pool) {
  // Held through the whole copy, so no store, swapIn or clear can take pixels_ away meanwhile.
  std::lock_guard<std::mutex> guard(lock_);
  if (!valid_ || !(key_ == key) || !(rect_ == rect)) {
    ++misses_;
    return false;
  }
  const size_t row = rowFloats(rect), rows = rowCount(rect);
  if (row > 0) {
    const float* held = pixels_.data();
    const bool stream = streamsFrame(int64_t(row / 4) * int64_t(rows));
    forRows(pool, rows, [&](size_t lo, size_t hi) {
      for (size_t r = lo; r < hi; ++r)
        copyFloats(pixels + at(view, rect.x0, rect.y0 + int32_t(r)), held + r * row, row, stream);
      if (stream) streamFence();
    });
  }
  ++hits_;
  return true;
}

HeldFloats FrameHold::take(const Rect& rect) {
  std::lock_guard<std::mutex> guard(lock_);
  // From here until a put, fetch misses. A second store in that time finds pixels_ empty and fills
  // a buffer of its own; the last put wins.
  valid_ = false;
  HeldFloats rows;
  rows.swap(pixels_);
  // resize keeps the capacity, so a steady rectangle never reallocates.
  rows.resize(rowFloats(rect) * rowCount(rect));
  return rows;
}

void FrameHold::put(const Key& key, const Rect& rect, HeldFloats&& rows) {
  std::lock_guard<std::mutex> guard(lock_);
  if (rows.size() != rowFloats(rect) * rowCount(rect)) return;  // not rect's rows: hold nothing
  pixels_.swap(rows);
  key_ = key;
  rect_ = rect;
  valid_ = true;
}

bool FrameHold::swapIn(const Key& key, const Rect& rect, HeldFloats& rows) {
  std::lock_guard<std::mutex> guard(lock_);
  if (rows.size() < rowFloats(rect) * rowCount(rect)) return false;
  // The caller gets the former buffer back in rows. A larger buffer than needed will do, as fetch
  // reads the rectangle's floats from its front.
  pixels_.swap(rows);
  key_ = key;
  rect_ = rect;
  valid_ = true;
  return true;
}

void FrameHold::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  valid_ = false;
  // Swapping with a temporary gives the memory back, where a resize to zero would keep the
  // capacity.
  HeldFloats().swap(pixels_);
}

uint64_t FrameHold::hits() const {
  std::lock_guard<std::mutex> guard(lock_);
  return hits_;
}

uint64_t FrameHold::misses() const {
  std::lock_guard<std::mutex> guard(lock_);
  return misses_;
}

}  // namespace deduv
