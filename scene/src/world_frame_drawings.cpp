// The hand-drawn layer of the flat world frame: the marks of the routes, the
// drawings with their ink revealed up to the pen, the glowing pen tips, and
// the hand that holds the pen.
#include <algorithm>
#include <cmath>

#include "deduv/scene_pictures.h"
#include "world_frame_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// The hand picture's side in screen widths; its nib sits kNibOffset from the
// centre along both axes (towards the left for the right hand).
constexpr double kHandSide = 0.34;
constexpr double kNibOffset = (0.93 - 0.5) * kHandSide;

// An item's exit frame from a scene time; never for a negative time.
double exitFrame(const WorldFrameBuild& b, double seconds) { return seconds >= 0 ? b.fps * seconds : -1; }

std::vector<std::vector<ShapePoint>> shapeLines(const std::vector<DrawingLine>& lines) {
  std::vector<std::vector<ShapePoint>> out(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out[i].reserve(lines[i].size());
    for (const DrawingPoint& p : lines[i]) out[i].push_back({p[0], p[1]});
  }
  return out;
}

// Each stroke's width as the strokes picture reads it: an outline of fill
// group k as -(k + 100), else its own width (<= 0: the drawing's).
std::vector<double> widthCodes(const Drawing& d) {
  if (d.strokeGroup.empty()) return d.strokeWidths;
  std::vector<double> codes(d.strokes.size(), -1.0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i < d.strokeGroup.size() && d.strokeGroup[i] >= 0)
      codes[i] = -(double(d.strokeGroup[i]) + 100);
    else if (i < d.strokeWidths.size())
      codes[i] = d.strokeWidths[i];
  }
  return codes;
}

// Pixels a screen width of strokes gets: the frame's width, fewer when the
// camera is zoomed out so that thin lines keep their least width on screen.
double strokeScale(const WorldFrameBuild& b) {
  if (!thinFixEnabled()) return b.width;
  return b.width * std::min(std::max(b.zoom, 0.05), 1.0);
}

// The ink item common to a drawing and to each of its parts.
FlatItem inkItem(const WorldFrameBuild& b, const Drawing& d, PicturePtr picture, double drawn, double bw, double bh) {
  FlatItem item;
  item.picture = std::move(picture);
  item.shapeOnly = true;
  item.deduvColor = d.colour;
  item.writeOn = true;
  item.revealAt = drawn;
  item.revealSoftness = d.lineWidth * 0.6;
  item.edgeScale = 0;
  item.lift = 0;
  item.kind = 1;
  item.enter = 0;
  item.size = std::max(bw, bh) * b.aspect;
  item.exit = 0;
  item.exitAt = exitFrame(b, d.disappear);
  return item;
}

FlatItem glowDot(const WorldFrameBuild& b, const Drawing& d, double gx, double gy) {
  FlatItem item;
  item.picture = makeGlowDotPicture(d.tipColour[0], d.tipColour[1], d.tipColour[2]);
  item.x = gx + 0.5;
  item.y = gy * b.aspect + 0.5;
  item.size = std::max(d.lineWidth * 10, 0.03) * b.aspect;
  item.kind = 1;
  item.edgeScale = 0;
  item.lift = 0;
  item.wiggle = item.wander = 0;  // steady
  item.seed = 7777;
  item.enter = 0;
  item.shadowStrength = 0;
  // Light alone: the dot's picture has no outline, so a sheet under it
  // would show as a square.
  item.bare = true;
  return item;
}

bool tipShows(const Drawing& d, double t) { return d.tipGlow && (d.disappear < 0 || t < d.disappear); }

void addPartsDrawing(WorldFrameBuild& b, const Drawing& d, int32_t number, FlatFrame& frame,
                     std::vector<FlatItem>& glows) {
  const double drawn = d.drawnLengthAt(b.t, d.totalLength);
  if (drawn <= 0) return;
  std::vector<DrawingLine> lines;
  std::vector<double> widths, starts;
  for (std::size_t j = 0; j < d.parts.size(); ++j) {
    const int32_t part = int32_t(j);
    double dx = 0, dy = 0, opacity = 1;
    d.partStateAt(part, b.t, dx, dy, opacity);
    if (opacity <= 0.001) continue;
    d.partStrokesAt(part, b.t, lines, widths, starts);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const DrawingLine& line : lines)
      for (const DrawingPoint& p : line) {
        x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
      }
    if (!(x0 <= x1)) continue;  // no points
    // The pen lengths where its strokes start, so each part's ink is
    // revealed when the pen reaches it, not from its own beginning.
    double bw = 0, bh = 0, total = 0;
    PicturePtr picture = makeStrokesPicture(shapeLines(lines), widths, d.lineWidth, strokeScale(b), 0.02,
                                            number * 31 + part * 5 + 7, bw, bh, total, &starts);
    if (!picture) continue;
    FlatItem item = inkItem(b, d, std::move(picture), drawn, bw, bh);
    d.partColourAt(part, b.t, item.deduvColor);
    item.x = (x0 + x1) / 2 + d.x + dx + 0.5;
    item.y = ((y0 + y1) / 2 + d.y + dy) * b.aspect + 0.5;
    item.seed = number * 13 + 101 + part;
    item.opacity = opacity;
    frame.items.push_back(std::move(item));
  }
  double px = 0, py = 0;
  if (tipShows(d, b.t) && d.penAt(b.t, px, py)) glows.push_back(glowDot(b, d, px, py));
}

// Whether t lies in one of the schedule's timed runs (or there are none):
// between runs the pen rests.
bool penMoving(const Drawing& d, double t) {
  if (d.drawPlan.empty()) return true;
  return std::any_of(d.drawPlan.begin(), d.drawPlan.end(), [t](const DrawOnSegment& s) {
    return s.start >= 0 && s.start <= t && t < s.start + s.seconds;
  });
}

void addPlainDrawing(WorldFrameBuild& b, const Drawing& d, int32_t number, FlatFrame& frame,
                     std::vector<FlatItem>& glows) {
  double bw = 0, bh = 0, total = 0;
  PicturePtr picture = makeStrokesPicture(shapeLines(d.strokes), widthCodes(d), d.lineWidth, strokeScale(b), 0.02,
                                          number * 31 + 7, bw, bh, total);
  if (!picture) return;
  const double drawn = d.drawnLengthAt(b.t, total);
  const double a = d.appear;
  HandTravel& travel = b.handTravel;
  if (drawn <= 0) {  // not started: the whiteboard hand may be on its way here
    if (a >= 0 && a < travel.nextStart && b.t < a && !d.penX.empty()) {
      travel.nextStart = a;
      travel.nextStartX = d.penX.front() + d.x;
      travel.nextStartY = d.penY.front() + d.y;
    }
    return;
  }
  FlatItem item = inkItem(b, d, std::move(picture), drawn, bw, bh);
  item.x = d.centreX + d.x + 0.5;
  item.y = (d.centreY + d.y) * b.aspect + 0.5;
  item.seed = number * 13 + 101;

  if (a >= 0 && drawn < total && penMoving(d, b.t)) {
    double px = 0, py = 0;
    bool down = false;
    d.penPointAt(drawn, px, py, down);
    if (down) {
      item.penX = (px - d.centreX) / bw + 0.5;
      item.penY = (py - d.centreY) / bh + 0.5;
      item.penRadius = d.lineWidth * 0.62 / bw;
      if (tipShows(d, b.t)) glows.push_back(glowDot(b, d, px + d.x, py + d.y));
    }
    if (d.hand != "none") {
      // A moment behind the ink, so the nib trails the line it draws.
      double hx = 0, hy = 0;
      d.penPointAt(d.drawnLengthAt(b.t - 0.02, total), hx, hy, down);
      HandPose& hand = b.hand;
      if (!hand.set || a > hand.key) hand = {true, hx + d.x, hy + d.y, a, d.hand};
    }
  } else {
    const double e = a + d.drawSeconds;
    if (a >= 0 && e > travel.lastEnd && b.t >= e && !d.penX.empty()) {
      travel.lastEnd = e;
      travel.lastEndX = d.penX.back() + d.x;
      travel.lastEndY = d.penY.back() + d.y;
    }
  }
  frame.items.push_back(std::move(item));
}

}  // namespace

void addPathMarks(const WorldFrameBuild& b, FlatFrame& frame) {
  if (b.world.look != "deduv") return;  // the whiteboard reader made its routes drawings
  for (const PathPiece& path : b.world.paths) {
    for (std::size_t j = 0; j < path.marks.size(); ++j) {
      const PathMark& mark = path.marks[j];
      FlatItem item;
      item.picture = makeMarkPicture(mark.kind, mark.variant);
      if (!item.picture) continue;
      item.shapeOnly = true;
      item.deduvColor = path.colour;
      item.edgeScale = 0;
      item.kind = 1;
      // Footsteps press into the sheet; dashes and arrow heads stand a little.
      item.lift = mark.kind == kMarkFoot || mark.kind == kMarkFootMirrored ? 0.05 : 0.12;
      item.x = mark.x + 0.5;
      item.y = mark.y * b.aspect + 0.5;
      item.size = b.aspect * mark.size;
      item.rotation = mark.angle;
      item.seed = path.pieceIndex * 97 + int32_t(j) * 13 + 5;
      item.enter = 5;  // pop
      item.enterAt = b.fps * mark.t;
      item.enterFrames = b.fps * 0.18;
      item.overshoot = 0.6;
      item.exit = 0;
      item.exitAt = exitFrame(b, path.disappear);
      frame.items.push_back(std::move(item));
    }
  }
}

void addDrawings(WorldFrameBuild& b, FlatFrame& frame) {
  std::vector<FlatItem> glows;
  for (std::size_t i = 0; i < b.world.drawings.size(); ++i) {
    const Drawing& d = b.world.drawings[i];
    if (d.onCard) continue;
    if (d.parts.empty())
      addPlainDrawing(b, d, int32_t(i), frame, glows);
    else
      addPartsDrawing(b, d, int32_t(i), frame, glows);
  }
  for (FlatItem& glow : glows) frame.items.push_back(std::move(glow));
}

void addDrawingHand(const WorldFrameBuild& b, FlatFrame& frame) {
  HandPose pose = b.hand;
  const HandTravel& travel = b.handTravel;
  // Between two whiteboard drawings close in time the hand glides from the
  // end of one to the start of the next; after a longer gap it is away.
  if (!pose.set && b.world.look == "whiteboard" && b.world.hand != "none" && travel.lastEnd >= 0 &&
      travel.nextStart < 1e29 && travel.nextStart - travel.lastEnd < 0.8) {
    const double p = std::clamp((b.t - travel.lastEnd) / std::max(travel.nextStart - travel.lastEnd, 1e-6), 0.0, 1.0);
    const double s = (3 - 2 * p) * p * p;
    pose.set = true;
    pose.x = (travel.nextStartX - travel.lastEndX) * s + travel.lastEndX;
    pose.y = (travel.nextStartY - travel.lastEndY) * s + travel.lastEndY;
    pose.side = b.world.hand;
  }
  if (!pose.set) return;
  const bool left = pose.side == "left";
  FlatItem item;
  item.picture = makeHandPicture(left);
  if (!item.picture) return;
  // The hand rocks a little as it writes; the picture turns about its nib.
  const double angle = 2 * std::sin(5.3 * b.t) + 3 * std::sin(2.1 * b.t);
  const double k = left ? kNibOffset : -kNibOffset;
  const double c = std::cos(angle * kDegree), s = std::sin(angle * kDegree);
  item.x = pose.x - (c * k - s * kNibOffset) + 0.5;
  item.y = (pose.y - (s * k + c * kNibOffset)) * b.aspect + 0.5;
  item.rotation = angle;
  item.size = b.aspect * kHandSide;
  item.kind = 1;
  item.edgeScale = 0;
  item.lift = 0.9;
  item.seed = 9999;
  item.enter = 0;
  frame.items.push_back(std::move(item));
}

}  // namespace deduv
