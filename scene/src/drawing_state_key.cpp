// The drawing state key: one short entry per visible change of a part, so
// that a card holding the drawing is redrawn exactly when the text changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "scene/drawing.h"

namespace deduv {
namespace {

template <typename... Args>
void appendFormat(std::string& out, const char* format, Args... args) {
  char buffer[192];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n > 0) out.append(buffer, std::size_t(std::min(n, int(sizeof buffer) - 1)));
}

// NaN counts as moved: the comparisons below are written so that it does.
bool moved(double dx, double dy) { return dx != 0 || dy != 0; }

}  // namespace

std::string Drawing::stateKeyAt(double t) const {
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const DrawingPart& p = parts[i];
    const int32_t self = int32_t(i);
    double dx = 0, dy = 0, opacity = 1;
    partStateAt(self, t, dx, dy, opacity);
    if (p.flowStroke >= 0) {
      // A flow's open time is when it starts running.
      if (p.openAt < 0 || t >= p.openAt) appendFormat(key, "f%.0f", std::floor(t * 24 + 0.5));
      if (p.fadeInAt >= 0 || !p.changes.empty()) appendFormat(key, "o%zu:%.3f", i, opacity);
      continue;
    }
    if (p.recolorAt >= 0 && t > p.recolorAt)
      appendFormat(key, "c%zu:%d", i, int(std::min((t - p.recolorAt) / 0.4, 1.0) * 24));
    if (moved(dx, dy) || opacity != 1) appendFormat(key, "g%zu:%.4f,%.4f,%.3f", i, dx, dy, opacity);
    if (!p.changes.empty()) {
      std::array<double, 3> c{};
      partColourAt(self, t, c);
      double sx = 1, sy = 1, cx = 0, cy = 0;
      p.scaleAt(t, sx, sy, cx, cy);
      appendFormat(key, "k%zu:%.3f,%.3f,%.3f,%.4f,%.4f", i, c[0], c[1], c[2], sx, sy);
    }
    const auto linked = [&](int32_t j) {
      if (j < 0 || std::size_t(j) >= parts.size()) return;
      double jx = 0, jy = 0, jOpacity = 1, sx = 1, sy = 1, cx = 0, cy = 0;
      partStateAt(j, t, jx, jy, jOpacity);
      const bool scaled = parts[std::size_t(j)].scaleAt(t, sx, sy, cx, cy);
      if (moved(jx, jy) || scaled) appendFormat(key, "l%zu:%d:%.4f,%.4f,%.4f,%.4f", i, int(j), jx, jy, sx, sy);
    };
    linked(p.followFrom);
    linked(p.followTo);
    for (const FollowSegment& s : p.followSegments) {
      linked(s.fromPart);
      linked(s.toPart);
    }
  }
  return key;
}

}  // namespace deduv
