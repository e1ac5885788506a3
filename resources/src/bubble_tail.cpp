// The speech-bubble tail of caption cards: a white wedge with straight alpha
// whose middle row sits on the bubble's bottom edge. The upper half is the
// root hidden under the bubble body; the lower half hangs below it, curving
// to a point at the lower left (cards mirror it for a tail on the right).
#include <algorithm>
#include <cmath>
#include <vector>

#include "fast_png.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kTailWidth = 256, kTailHeight = 232;

// Across the picture (0..1) at depth v below the middle row (0..1): the
// wedge's centre line and half width; it closes at kTip.
constexpr float kTip = 0.94f;
float centreAt(float v) { return 0.5f - 0.36f * std::pow(std::clamp(v, 0.f, 1.f), 1.25f); }
float halfWidthAt(float v) {
  if (v < 0) return 0.16f + 0.1f * -v;  // the root widens into the body
  const float t = std::min(v / kTip, 1.f);
  return 0.16f * std::pow(1 - t, 1.2f);
}

std::vector<unsigned char> makeTail(const Options& options) {
  const int shrink = std::clamp(options.shrink, 0, 3);
  const int width = kTailWidth >> shrink, height = kTailHeight >> shrink;
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4, 0);
  for (int j = 0; j < height; ++j) {
    const float v = ((j + 0.5f) - height / 2.f) / (height / 2.f);  // rows top first: v grows downwards
    if (v >= kTip) continue;
    const float centre = centreAt(v), half = halfWidthAt(v);
    for (int i = 0; i < width; ++i) {
      const float u = (i + 0.5f) / width;
      // Inside distance in pixels, half a pixel of soft edge each side.
      const float inside = (half - std::fabs(u - centre)) * width;
      const float cover = std::clamp(inside + 0.5f, 0.f, 1.f);
      if (cover <= 0) continue;
      uint8_t* p = &px[(size_t(j) * size_t(width) + size_t(i)) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(cover * 255));
    }
  }
  return encodePngFast(px.data(), width, height, 4);
}

void addTailJobs(std::vector<Job>& jobs) {
  Job job;
  job.path = "velloratext/tail.png";
  job.cost = double(kTailWidth) * kTailHeight;
  job.make = makeTail;
  jobs.push_back(std::move(job));
}

}  // namespace

VELLORA_RESOURCE_FAMILY(bubble_tail, addTailJobs);

}  // namespace resgen
