#pragma once
// The text card's words on the CPU: a face that can draw them, the lines laid
// out with the face's advances, letters jittered along the macro's splines
// and written on one by one, softened and grained, then laid over the body.
// The finished ink is cached by key in the rig's state.
#include <cstdint>
#include <functional>
#include <string>

#include "deduv/worker_pool.h"
#include "macro/text_body.h"
#include "macro/text_controls.h"
#include "macro/text_plane.h"
#include "macro/text_rig.h"

namespace macro {

struct InkResult {
  std::string key;  // "noink" when there is no face or no text
  std::string fontFamily, fontStyle;
  std::string warning;
  bool laid = false;  // the state's held ink (over the box) is the words' (and lies on the body if asked)
  bool rowsDone = false;  // the ink was drawn anew and InkRowsAfter ran over every row of the box
};

// Work that follows the ink row by row in the same pass while the rows are
// in cache: start runs once the ink's key and reach (the frame pixels that
// may hold ink) are known, before any rows; rows(lo, hi, ink) then runs for
// frame rows [lo, hi) of the box once the held ink (over the box) is final
// there. Run only when the ink is drawn anew (InkResult::rowsDone).
struct InkRowsAfter {
  std::function<void(const std::string& key, const CardBox& reach)> start;
  std::function<void(int32_t lo, int32_t hi, const float* ink)> rows;
};

// Draws (or reuses) the ink and, with layOver, lays it over body (else body
// is left as it is: the CPU card lays the ink as it reads). warning is the one the
// render has so far (the font override's); the result carries it on, or the
// face fallback's. Uses the state's bridge, splineKeys, inkKey and heldInk.
InkResult drawTextInk(TextRigState& state, const TextSettings& settings, int32_t frameWidth, int32_t frameHeight,
                      const CardBox& box, const CardGeometry& geometry, double sourceTime,
                      const std::string& warning, deduv::WorkerPool& pool, RgbaPlane& body, bool layOver = true,
                      const InkRowsAfter* after = nullptr);

// On: the words' planes are worked over the whole box rather than the inked
// pixels alone, as before that bound (the tests hold the two the same).
void setInkOverWholeBox(bool on);

// Blurs one float plane of width x height in place with three box passes a
// direction approximating a Gaussian of sigma; nothing when sigma < 0.3.
void softenPlane(float* plane, int32_t width, int32_t height, double sigma, deduv::WorkerPool& pool);

// The time the ink key holds: sourceTime with the jitter switch set, else
// constant over each 2000-frame period but its last 101 frames.
double inkKeyTime(double sourceTime, bool jitterSwitch);

}  // namespace macro
