#pragma once
// The last finished CPU frame of one effect instance, handed back while the
// next render asks for the same key and rectangle.
#include <cstdint>
#include <mutex>
#include <vector>

#include "deduv/img_desc.h"
#include "deduv/uninit_allocator.h"

namespace deduv {

// Compared field by field; the hold gives the fields no meaning. The double
// uses ordinary equality, so a NaN never matches.
struct FrameHoldKey {
  uint64_t words[4] = {0, 0, 0, 0};
  double time = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const FrameHoldKey& o) const {
    return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] &&
           words[3] == o.words[3] && time == o.time && width == o.width && height == o.height;
  }
};

// Output pixel rectangle, x1 and y1 exclusive.
struct HoldRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool operator==(const HoldRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// A frame drawn into the caller's own packed rows of rect, which the hold is
// to take by swap (FrameHold::swapIn) once the caller has done with them.
struct FrameHoldPending {
  bool pending = false;
  FrameHoldKey key;
  HoldRect rect;
};

// A frame is held only once all its rows are in: store and a draw into
// taken memory fill rows the hold has let go of, and fetch copies under the
// lock, so concurrent renders of one instance never see a half-stored frame.
class WorkerPool;

// Held rows: grown without a fill, since every row is written before it is
// held (a frame-sized fill per size change cost as much as a copy).
using HeldFloats = std::vector<float, UninitAllocator<float>>;

class FrameHold {
public:
  using Key = FrameHoldKey;
  using Rect = HoldRect;

  FrameHold() = default;
  FrameHold(const FrameHold&) = delete;
  FrameHold& operator=(const FrameHold&) = delete;

  // Keeps a copy of rect from the image view (pixels addresses view (x0, y0)).
  // With a pool, the rows copy on its threads: one core alone cannot move a
  // large frame at the memory's full speed.
  void store(const Key& key, const float* pixels, const pk::ImgDesc& view, const Rect& rect,
             WorkerPool* pool = nullptr);
  // Copies the held rows into the view on a match of key and rect; otherwise
  // leaves the view untouched and returns false.
  bool fetch(const Key& key, float* pixels, const pk::ImgDesc& view, const Rect& rect, WorkerPool* pool = nullptr);
  // A frame drawn straight into held memory, saving store's copy: take hands
  // out the held rows' memory sized for rect (the held frame is dropped), the
  // caller fills rect's rows (packed, from y0 up), and put holds them under
  // key. A take without its put only leaves nothing held.
  HeldFloats take(const Rect& rect);
  void put(const Key& key, const Rect& rect, HeldFloats&& rows);
  // put without giving up memory: rows (rect's rows packed from its start;
  // a longer buffer's tail is kept unread) become the held frame and rows
  // gets the memory held before (contents stale, any size), so a caller that
  // reuses its buffer pays neither a copy nor a fresh allocation. False, and
  // nothing changed, when rows is shorter than rect's rows.
  bool swapIn(const Key& key, const Rect& rect, HeldFloats& rows);
  // Forgets the frame and releases its memory.
  void clear();

  uint64_t hits() const;
  uint64_t misses() const;

private:
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
  mutable std::mutex lock_;
  bool valid_ = false;
  Key key_;
  Rect rect_;
  HeldFloats pixels_;  // rows of rect from y0 up, RGBA per pixel from x0 (may run on past them)
};

}  // namespace deduv
