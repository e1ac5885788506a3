// The draw-on schedule of a drawing, built once while it is read: strokes
// with their own start time open a segment of the pen path, the strokes
// after them join it, and a segment that would start before the one before
// it has finished waits for it.
#include <algorithm>
#include <cmath>

#include "scene/world.h"

namespace deduv {

void World::planDrawOn(Drawing& d, double firstSeconds) const {
  d.drawPlan.clear();
  const std::size_t n = d.strokes.size();
  auto atOf = [&](std::size_t i) { return i < d.strokeAt.size() ? d.strokeAt[i] : -1.0; };
  auto secondsOf = [&](std::size_t i) { return i < d.strokeSeconds.size() ? d.strokeSeconds[i] : -1.0; };
  bool timed = false;
  for (std::size_t i = 0; i < n && !timed; ++i) timed = atOf(i) >= 0 || secondsOf(i) > 0;
  if (!timed) return;

  double length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) length += 0.02;
    const DrawingLine& s = d.strokes[i];
    for (std::size_t j = 1; j < s.size(); ++j) length += std::hypot(s[j][0] - s[j - 1][0], s[j][1] - s[j - 1][1]);
    const double a = atOf(i), b = secondsOf(i);
    if (i == 0 || a >= 0) {
      DrawOnSegment segment;
      segment.start = a >= 0 ? a : d.appear;  // only the first stroke comes here untimed
      segment.seconds = b;
      segment.from = d.drawPlan.empty() ? 0 : d.drawPlan.back().to;
      d.drawPlan.push_back(segment);
    } else if (b > 0 && d.drawPlan.back().seconds < 0) {
      d.drawPlan.back().seconds = b;
    }
    d.drawPlan.back().to = length;
  }

  const double speed = std::max(drawSpeed, 0.01);
  for (std::size_t k = 0; k < d.drawPlan.size(); ++k) {
    DrawOnSegment& s = d.drawPlan[k];
    if (s.seconds <= 0)
      s.seconds = k == 0 && firstSeconds > 0 ? firstSeconds : std::max((s.to - s.from) / speed, 0.05);
    if (k > 0) {
      const DrawOnSegment& previous = d.drawPlan[k - 1];
      if (previous.start > s.start) s.start = previous.start + previous.seconds;
    }
  }
  if (d.appear < 0 && d.drawPlan.front().start >= 0) d.appear = d.drawPlan.front().start;
  if (d.appear >= 0) d.drawSeconds = d.drawPlan.back().start + d.drawPlan.back().seconds - d.appear;
}

}  // namespace deduv
