// A drawing at a time: how far the pen has got, where it is, and each
// part's slide, opacity, ink, size and strokes (a flow's: its marks). Pure
// functions of the loaded drawing and t.
#include "scene/drawing_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/flow_travel.h"

namespace deduv {

// Answers, for a time t, where a loaded drawing stands, keeping nothing between calls.
// drawnLengthAt says how far the pen has got, and penAt turns that length into a point through
// penPointAt. For a part, partPointAt joins the slide from partStateAt with the size from scaleAt,
// and the stroke movers use it to carry linked lines along. partStrokesAt then gathers lines,
// widths and starts, but leaves the part's own slide and opacity to its caller. The easing here is
// slow at both ends: a quarter of the time gives 0.15625.
double changeProgress(double t, double at, double seconds) {
  // Written as a negated test so that a NaN time also counts as not begun.
  if (!(t > at)) return 0;
  const double u = std::min((t - at) / std::max(seconds, 1e-6), 1.0);
  return u * u * (3 - 2 * u);
}

// Finds the point at a length along the line and the unit heading there. cumulative must start at
// 0 and not decrease, since it is searched by halving. Lengths outside the line are held to its
// ends.
void pointAtLength(double total, const std::vector<double>& cumulative, const DrawingLine& line, double length,
                   double& x, double& y, double& dx, double& dy) {
  dx = dy = 0;
  const std::size_t n = std::min(cumulative.size(), line.size());
  if (n == 0) {
    x = y = 0;
    return;
  }
  if (n == 1) {
    x = line[0][0];
    y = line[0][1];
    return;
  }
  const double at = std::clamp(length, 0.0, std::max(total, 0.0));
  // The first and last entries stay out of the search, so k runs from 1 to n - 1 and both k - 1
  // and k are valid. With lengths 0, 1, 3 and at = 3, k is 2 and f is 1, the end point.
  const auto past = std::upper_bound(cumulative.begin() + 1, cumulative.begin() + std::ptrdiff_t(n - 1), at);
  const std::size_t k = std::size_t(past - cumulative.begin());
  const double span = std::max(cumulative[k] - cumulative[k - 1], 1e-12);
  const double f = (at - cumulative[k - 1]) / span;
  const DrawingPoint& a = line[k - 1];
  const DrawingPoint& b = line[k];
  x = a[0] + (b[0] - a[0]) * f;
  y = a[1] + (b[1] - a[1]) * f;
  const double segment = std::hypot(b[0] - a[0], b[1] - a[1]);
  // Two points at the same place have no heading, so dx and dy stay 0.
  if (segment > 0) {
    dx = (b[0] - a[0]) / segment;
    dy = (b[1] - a[1]) / segment;
  }
}

// Gives the drawn length on a scale where the whole drawing is full. A finished drawing returns
// full + 1, so a comparison against full cannot fail through rounding.
double Drawing::drawnLengthAt(double t, double full) const {
  if (drawPlan.empty()) {
    if (appear < 0) return full + 1;
    return full * std::clamp((t - appear) / std::max(drawSeconds, 1e-6), 0.0, 1.0);
  }
  double c = 0;
  for (const DrawOnSegment& s : drawPlan) {
    // A negative start marks a segment without a time: it counts as drawn as soon as the loop
    // reaches it.
    if (s.start < 0) {
      c = s.to;
      continue;
    }
    // Stopping here relies on the plan being in drawing order. A later segment cannot show before
    // this one has started.
    if (s.start > t) break;
    // A segment from 2 to 6 that starts at 1 and takes 4 seconds has reached 3 at t = 2.
    c = s.from + (s.to - s.from) * std::clamp((t - s.start) / std::max(s.seconds, 1e-6), 0.0, 1.0);
  }
  if (c >= totalLength - 1e-9) return full + 1;
  return c * full / std::max(totalLength, 1e-12);
}

// Reads the pen samples that fitBounds lays down. Before the first sample or past the last one it
// gives the nearest end with the pen up.
void Drawing::penPointAt(double length, double& x, double& y, bool& down) const {
  const std::size_t n = std::min({penLength.size(), penX.size(), penY.size(), penDown.size()});
  down = false;
  if (n == 0) {
    x = y = 0;
    return;
  }
  const auto past = std::upper_bound(penLength.begin(), penLength.begin() + std::ptrdiff_t(n), length);
  const std::size_t k = std::size_t(past - penLength.begin());
  if (k >= n || k == 0) {
    const std::size_t at = k >= n ? n - 1 : 0;
    x = penX[at];
    y = penY[at];
    return;
  }
  const double span = std::max(penLength[k] - penLength[k - 1], 1e-12);
  const double f = (length - penLength[k - 1]) / span;
  x = penX[k - 1] + (penX[k] - penX[k - 1]) * f;
  y = penY[k - 1] + (penY[k] - penY[k - 1]) * f;
  // The flag of sample k belongs to the move that arrives there, so a hop between two strokes
  // reads as pen up.
  down = penDown[k] != 0;
}

// False means there is no pen to show: drawing not begun, finished, resting, or hopping between
// strokes. x and y may already be written when the result is false.
bool Drawing::penAt(double t, double& x, double& y) const {
  if (appear < 0 || totalLength <= 0) return false;
  const double length = drawnLengthAt(t, totalLength);
  if (length <= 0 || length >= totalLength) return false;
  if (!drawPlan.empty()) {
    // Between timed segments the pen rests.
    const bool drawing = std::any_of(drawPlan.begin(), drawPlan.end(), [t](const DrawOnSegment& s) {
      return s.start >= 0 && s.start <= t && t < s.start + s.seconds;
    });
    if (!drawing) return false;
  }
  bool down = false;
  penPointAt(length, x, y, down);
  // The parameters hide the members of the same name; this->x and this->y shift the point by the
  // drawing's own place.
  x += this->x;
  y += this->y;
  return down;
}

// Opacity is a product of independent factors, so a part that is both dimmed and leaving gets the
// two effects multiplied. An index out of range gives no slide and full opacity.
void Drawing::partStateAt(int32_t part, double t, double& dx, double& dy, double& opacity) const {
  dx = dy = 0;
  opacity = 1;
  if (part < 0 || std::size_t(part) >= parts.size()) return;
  const DrawingPart& p = parts[std::size_t(part)];
  if (p.flowStroke < 0 && p.openAt >= 0 && t > p.openAt) {
    const double k = changeProgress(t, p.openAt, p.openSeconds);
    dx = k * p.openByX;
    dy = k * p.openByY;
  }
  // The fade ends at leaveAt rather than starting there: it takes the last 0.08 seconds before it.
  if (p.leaveAt >= 0) opacity *= std::clamp((p.leaveAt - t) / 0.08, 0.0, 1.0);
  // With dimLevel 0.4, the factor 0.15 seconds after dimAt is 1 - 0.6 * 0.5 = 0.7.
  if (p.dimAt >= 0 && t > p.dimAt) opacity *= 1 - (1 - p.dimLevel) * std::min((t - p.dimAt) / 0.3, 1.0);
  if (p.fadeInAt >= 0) opacity *= std::clamp((t - p.fadeInAt) * 4, 0.0, 1.0);
  if (!p.changes.empty()) {
    double level = 1;
    // Level changes build on one another in list order, each moving from the level reached so far
    // towards its own value.
    for (const PartChange& c : p.changes)
      if (c.kind == 1) level += (c.value - level) * changeProgress(t, c.at, c.seconds);
    opacity *= std::clamp(level, 0.0, 1.0);
  }
}

// Later sources win: the drawing's ink, the part's own, the recolour over 0.4 seconds, then the
// colour changes in list order. Reordering these steps changes the result where they overlap.
void Drawing::partColourAt(int32_t part, double t, std::array<double, 3>& out) const {
  out = colour;
  if (part < 0 || std::size_t(part) >= parts.size()) return;
  const DrawingPart& p = parts[std::size_t(part)];
  if (p.hasColour) out = p.colour;
  auto blend = [&out](const std::array<double, 3>& to, double k) {
    for (std::size_t i = 0; i < 3; ++i) out[i] += (to[i] - out[i]) * k;
  };
  if (p.recolorAt >= 0 && t > p.recolorAt) blend(p.recolour, std::min((t - p.recolorAt) / 0.4, 1.0));
  for (const PartChange& c : p.changes) {
    if (c.kind != 0) continue;
    const double k = changeProgress(t, c.at, c.seconds);
    if (k > 0) blend(c.colour, k);
  }
}

// Returns false when the size is back at 1, even if size changes exist, so callers can skip the
// scaling.
bool DrawingPart::scaleAt(double t, double& sx, double& sy, double& cx, double& cy) const {
  sx = sy = 1;
  cx = cy = 0;
  bool any = false;
  for (const PartChange& c : changes) {
    if (c.kind != 2) continue;
    // The first size change lends its pivot before it begins; a later one takes the pivot over
    // once it has started.
    if (!any) {
      cx = c.pivotX;
      cy = c.pivotY;
    }
    any = true;
    const double k = changeProgress(t, c.at, c.seconds);
    sx += (c.scaleX - sx) * k;
    sy += (c.scaleY - sy) * k;
    if (k > 0) {
      cx = c.pivotX;
      cy = c.pivotY;
    }
  }
  return any && (std::fabs(sx - 1) > 1e-9 || std::fabs(sy - 1) > 1e-9);
}

// Scales about the pivot first and slides afterwards, so the slide itself is not scaled. An index
// out of range returns the point as it came.
void Drawing::partPointAt(int32_t part, double t, double x, double y, double& outX, double& outY) const {
  outX = x;
  outY = y;
  if (part < 0 || std::size_t(part) >= parts.size()) return;
  double dx = 0, dy = 0, opacity = 1;
  partStateAt(part, t, dx, dy, opacity);
  double sx = 1, sy = 1, cx = 0, cy = 0;
  if (parts[std::size_t(part)].scaleAt(t, sx, sy, cx, cy)) {
    outX = cx + (x - cx) * sx;
    outY = cy + (y - cy) * sy;
  }
  outX += dx;
  outY += dy;
}

// Moves one end of a run with part a and the other with part b, sharing the difference out by
// length along the run. Both indices are inclusive.
void Drawing::stretchBetweenParts(int32_t a, int32_t b, double t, DrawingLine& line, int32_t first,
                                  int32_t last) const {
  if (first < 0 || last < 0 || std::size_t(last) >= line.size() || first >= last) return;
  const std::size_t i0 = std::size_t(first), i1 = std::size_t(last);
  // An end tied to no part gets a zero move and so stays put.
  auto moveOf = [&](int32_t part, const DrawingPoint& p, double& mx, double& my) {
    mx = my = 0;
    if (part < 0 || std::size_t(part) >= parts.size()) return;
    double x = p[0], y = p[1];
    partPointAt(part, t, p[0], p[1], x, y);
    mx = x - p[0];
    my = y - p[1];
  };
  double dX = 0, dY = 0, eX = 0, eY = 0;
  // Both end moves are taken before the loop below changes the points they are measured from.
  moveOf(a, line[i0], dX, dY);
  moveOf(b, line[i1], eX, eY);
  if (dX == 0 && dY == 0 && eX == 0 && eY == 0) return;
  std::vector<double> arc(i1 - i0 + 1, 0.0);
  for (std::size_t i = i0 + 1; i <= i1; ++i) {
    const double step = std::hypot(line[i][0] - line[i - 1][0], line[i][1] - line[i - 1][1]);
    arc[i - i0] = arc[i - i0 - 1] + (std::isfinite(step) ? step : 0);  // a marker point adds nothing
  }
  const double total = std::max(arc.back(), 1e-9);
  for (std::size_t i = i0; i <= i1; ++i) {
    // If a stays and b moves by 8, a point a quarter of the way along moves by 2.
    const double s = arc[i - i0] / total;
    line[i][0] += (1 - s) * dX + s * eX;
    line[i][1] += (1 - s) * dY + s * eY;
  }
}

void Drawing::moveStrokeWithPart(int32_t part, double t, DrawingLine& line) const {
  if (line.empty() || part < 0 || std::size_t(part) >= parts.size()) return;
  const DrawingPart& p = parts[std::size_t(part)];
  // This case shifts the whole stroke by its anchor's move, so its shape is kept; the links below
  // can bend it instead.
  if (p.follows && p.followFrom >= 0) {
    double ax = p.anchorX, ay = p.anchorY;
    partPointAt(p.followFrom, t, p.anchorX, p.anchorY, ax, ay);
    const double mx = ax - p.anchorX, my = ay - p.anchorY;
    for (DrawingPoint& q : line) {
      q[0] += mx;
      q[1] += my;
    }
    return;
  }
  if (line.size() >= 2 && (p.followFrom >= 0 || p.followTo >= 0))
    stretchBetweenParts(p.followFrom, p.followTo, t, line, 0, int32_t(line.size() - 1));
  // These runs are stretched after the whole line, so they start from points that may already have
  // moved.
  for (const FollowSegment& s : p.followSegments)
    if (s.first >= 0 && s.last >= 0 && std::size_t(s.last) < line.size())
      stretchBetweenParts(s.fromPart, s.toPart, t, line, s.first, s.last);
}

namespace {

// One mark of a flow at (x, y) heading (ux, uy); `along` finds the path
// point at another length (for a dash's far end).
template <class Along>
DrawingLine flowMark(int32_t kind, double x, double y, double ux, double uy, double b, double c, double spacing,
                     double direction, const Along& along) {
  const double nx = -uy, ny = ux;  // left of the heading
  const double r = 0.3 * b;
  const double pi = std::numbers::pi;
  DrawingLine mark;
  // The last step repeats the first angle and closes the outline: 10 segments make 11 points.
  auto circle = [&](double radius, int segments) {
    for (int i = 0; i <= segments; ++i) {
      const double a = 2 * pi * i / segments;
      mark.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
    }
  };
  switch (kind) {
    case 1:
      circle(r, 10);
      break;
    case 2: {
      double fx = x, fy = y;
      // The far end is looked up on the path, so it stays on a curve, though the dash between is
      // straight. pointAtLength holds it within the path's ends.
      along(c + 0.4 * spacing * direction, fx, fy);
      mark = {{x, y}, {fx, fy}};
      break;
    }
    case 3:
      for (int i = 0; i <= 12; ++i) {
        const double k = 2 * pi * i / 12;
        // The radius runs from 0.32 b at the front to 0.176 b at the back; the factor 1.6 below
        // then draws the front out to 0.512 b.
        const double m = (0.45 * std::fabs(std::cos(k / 2)) + 0.55) * 0.32 * b;
        double f = std::cos(k) * m;
        if (std::cos(k) > 0) f *= 1.6;
        const double s = std::sin(k) * m;
        mark.push_back({x + f * ux + s * nx, y + f * uy + s * ny});
      }
      break;
    case 4:
      for (int i = 0; i <= 8; ++i) {
        const double a = i * pi / 4;
        // Long and short radii alternate every 45 degrees, which makes a four-pointed star that
        // does not turn with the heading.
        const double radius = (i % 2 == 0 ? 0.55 : 0.16) * b;
        mark.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
      }
      break;
    case 5:
      mark = {{x + r * (ux + nx), y + r * (uy + ny)},
              {x + r * (-ux + nx), y + r * (-uy + ny)},
              {x + r * (-ux - nx), y + r * (-uy - ny)},
              {x + r * (ux - nx), y + r * (uy - ny)},
              {x + r * (ux + nx), y + r * (uy + ny)}};
      break;
    case 6:
      circle(0.45 * b, 12);
      break;
    default:
      // An open chevron with its tip on the path and its arms trailing 0.7 b behind.
      mark = {{x - 0.7 * b * ux + 0.6 * b * nx, y - 0.7 * b * uy + 0.6 * b * ny},
              {x, y},
              {x - 0.7 * b * ux - 0.6 * b * nx, y - 0.7 * b * uy - 0.6 * b * ny}};
      break;
  }
  return mark;
}

double markWidth(int32_t kind, double b) {
  if (kind == 6) return std::max(0.14 * b, 0.0012);
  if (kind == 3 || kind == 5) return std::max(0.5 * b, 0.0015);
  return std::max(0.32 * b, 0.0015);
}

}  // namespace

// The three lists run in step, one entry for each line. An ordinary part gives its own strokes, a
// flow gives marks set along one stroke.
void Drawing::partStrokesAt(int32_t part, double t, std::vector<DrawingLine>& lines, std::vector<double>& widths,
                            std::vector<double>& starts) const {
  lines.clear();
  widths.clear();
  starts.clear();
  if (part < 0 || std::size_t(part) >= parts.size()) return;
  const DrawingPart& p = parts[std::size_t(part)];
  auto startOf = [this](std::size_t i) { return i < strokeStart.size() ? strokeStart[i] : 0.0; };

  if (p.flowStroke < 0) {
    double sx = 1, sy = 1, cx = 0, cy = 0;
    const bool scaled = p.scaleAt(t, sx, sy, cx, cy);
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      const int32_t owner = i < strokePart.size() ? strokePart[i] : 0;
      if (owner != part) continue;
      DrawingLine line = strokes[i];
      // Scaling comes before the links, which then move the already scaled line.
      if (scaled)
        for (DrawingPoint& q : line) q = {cx + (q[0] - cx) * sx, cy + (q[1] - cy) * sy};
      moveStrokeWithPart(part, t, line);
      lines.push_back(std::move(line));
      const int32_t group = i < strokeGroup.size() ? strokeGroup[i] : -1;
      const double own = i < strokeWidths.size() ? strokeWidths[i] : 0.0;
      // A grouped stroke carries its group in the width as a negative number, so group 3 becomes
      // -103. Otherwise its own width counts if positive, else the drawing's.
      widths.push_back(group >= 0 ? -(double(group) + 100) : own > 0 ? own : lineWidth);
      starts.push_back(startOf(i));
    }
    return;
  }

  if (std::size_t(p.flowStroke) >= strokes.size()) return;
  DrawingLine path = strokes[std::size_t(p.flowStroke)];
  // The path is moved before it is measured, so the marks keep their spacing on a stretched path.
  moveStrokeWithPart(part, t, path);
  if (path.empty()) return;
  std::vector<double> cumulative(path.size(), 0.0);
  for (std::size_t i = 1; i < path.size(); ++i)
    cumulative[i] = cumulative[i - 1] + std::hypot(path[i][0] - path[i - 1][0], path[i][1] - path[i - 1][1]);
  const double L = cumulative.back();
  if (!(L > 1e-6)) return;
  double direction = 1;
  const double travel = flowTravelAt(p, t, direction);
  // The lower limit keeps the loop below advancing when the spacing is zero or tiny.
  const double S = std::max(p.markSpacing, 0.005);
  const double b = p.markSize;
  const double base = startOf(std::size_t(p.flowStroke));
  auto along = [&](double length, double& x, double& y) {
    double ux = 0, uy = 0;
    pointAtLength(L, cumulative, path, length, x, y, ux, uy);
  };
  double c = std::fmod(travel, S);
  // fmod keeps the sign of travel, so a backward flow is brought into 0 to S: travel -0.03 with
  // spacing 0.1 starts at 0.07.
  if (c < 0) c += S;
  for (; c < L; c += S) {
    if (p.tail > 0 && (c < p.tail || c > L - p.tail)) continue;
    double x = 0, y = 0, ux = 0, uy = 0;
    pointAtLength(L, cumulative, path, std::min(std::max(c, 0.0), L), x, y, ux, uy);
    lines.push_back(flowMark(p.markKind, x, y, ux * direction, uy * direction, b, c, S, direction, along));
    widths.push_back(markWidth(p.markKind, b));
    // Offsets the mark by its stroke's place on the pen path, so it can be compared with the drawn
    // length.
    starts.push_back(base + c);
  }
}

}  // namespace deduv
