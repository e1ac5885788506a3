#pragma once
// An overlay's recorded draw calls laid over a rendered frame, so a person
// can look at what the overlay drew: lines, line loops, points and texts
// (in a small built-in font) in the colours the overlay set.

#include <vector>

#include "vellora_host/image.h"
#include "vellora_host/records.h"

namespace vh {

// The frame with the calls drawn on it in canonical coordinates at scale
// (canonical units per pixel), alpha made opaque where lines fall. Calls
// outside the frame are clipped.
Image drawOverlayCalls(const Image& frame, const std::vector<DrawCall>& calls, double scale = 1.0);

}  // namespace vh
