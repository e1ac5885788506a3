/*
 * Works out where a named thing on the stage is at time t, how big it is, which way it faces and
 * where its floor lies. subjectAt tries the name as the whole stage when empty, then as a card, a
 * ride along a flow, a part of a card and last a surface. The other public functions answer
 * narrower questions: the outline's corners, the depth of something flat, and whether it lies
 * flat. Nothing is kept between calls; everything comes from the StageDef passed in, and results
 * go out through the reference arguments.
 */
#include "scene/stage_subjects.h"

#include <algorithm>
#include <cmath>

#include "scene/card_pose.h"
#include "scene/flow_travel.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// The first card of a shared name wins. The pointer leads into stage.cards and lasts only as long
// as that list is left unchanged.
const StageCard* cardNamed(const StageDef& stage, const std::string& name) {
  for (const StageCard& c : stage.cards)
    if (c.name == name) return &c;
  return nullptr;
}

int surfaceNamed(const StageDef& stage, const std::string& name) {
  for (std::size_t i = 0; i < stage.surfaces.size(); ++i)
    if (stage.surfaces[i].name == name) return int(i);
  return -1;
}

// An index outside the list counts as no surface. Together with onNoSurface this leaves one other
// case, a card on an upright surface.
bool onFlatSurface(const StageDef& stage, const StageCard& card) {
  return card.surface >= 0 && std::size_t(card.surface) < stage.surfaces.size() &&
         !StageSurface::isUpright(stage.surfaces[std::size_t(card.surface)]);
}

bool onNoSurface(const StageDef& stage, const StageCard& card) {
  return card.surface < 0 || std::size_t(card.surface) >= stage.surfaces.size();
}

// The way a card is seen from: its normal laid level, turned towards the
// audience when it faces away.
V3 levelFacing(const V3& normal) {
  V3 h{normal.x, 0, normal.z};
  // A normal that points almost straight up or down has too little level part to give a direction,
  // so the card is taken to face +z.
  if (length(h) <= 0.3) return {0, 0, 1};
  h = v3Normalize(h);
  // Turns round only what clearly faces away: (0, 0, -1) becomes (0, 0, 1), while a card seen
  // nearly edge on, with z at -0.1, keeps its side.
  return h.z < -0.2 ? h * -1.0 : h;
}

V3 cardFacing(const StageDef& stage, const StageCard& card, const CardPose& pose) {
  // On a flat surface the surface's turn decides the facing, not the card's own normal, which
  // points up or down when the card lies there.
  if (onFlatSurface(stage, card))
    return rotateAbout({0, 0, 1}, kYAxis, stage.surfaces[std::size_t(card.surface)].turn * kDegree);
  return levelFacing(pose.normal);
}

// The card's middle: its pose position, raised half its height when it
// stands.
V3 cardBase(const StageDef& stage, const StageCard& card, const CardPose& pose) {
  if (cardLiesInPlane(stage, card)) return pose.position;
  return pose.position + pose.up * (card.boundsHalfHeight * card.scale);
}

// The four corners of a card's rectangle at its resting pose; a standing
// card's run from its feet up.
void cardCorners(const StageDef& stage, const StageCard& card, const CardPose& pose, std::vector<V3>& out) {
  const double a = card.boundsHalfWidth * card.scale;
  const double h = card.boundsHalfHeight * card.scale;
  const bool standing = !cardLiesInPlane(stage, card);
  // A standing card's position is at its feet, a lying one's in its middle. With h = 1 the range
  // is 0 to 2 for the first and -1 to 1 for the second.
  const double b0 = standing ? 0 : -h, b1 = standing ? 2 * h : h;
  const double xs[4] = {-a, a, a, -a}, ys[4] = {b0, b0, b1, b1};
  for (int i = 0; i < 4; ++i) out.push_back(pose.position + pose.across * xs[i] + pose.up * ys[i]);
}

void surfaceCorners(const StageSurface& surface, std::vector<V3>& out) {
  const SurfaceFrame f = surfaceFrame(surface);
  const double a = surface.width / 2;
  // For an upright surface `depth` is its height, measured up from the origin; a flat one is
  // centred on its origin.
  const double b0 = f.upright ? 0 : -surface.depth / 2, b1 = f.upright ? surface.depth : surface.depth / 2;
  const double xs[4] = {-a, a, a, -a}, ys[4] = {b0, b0, b1, b1};
  for (int i = 0; i < 4; ++i) out.push_back(f.origin + f.across * xs[i] + f.second * ys[i]);
}

bool allCards(const StageDef& stage, V3& centre, double& size, double& floor, double* width, double* height) {
  std::vector<V3> corners;
  for (const StageCard& c : stage.cards)
    if (!c.screen) cardCorners(stage, c, cardPoseAt(stage, c, 0, nullptr, false), corners);
  if (corners.empty()) {
    centre = {0, 0.3, 0};
    size = 2;
    return false;
  }
  V3 lo = corners[0], hi = corners[0];
  for (const V3& p : corners) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const double w = hi.x - lo.x, h = hi.y - lo.y, d = hi.z - lo.z;
  centre = (lo + hi) * 0.5;
  // Depth counts for less than width. A box 3 wide, 1 high and 6 deep gives size 3.6, and a height
  // of 1.8 below.
  size = std::max(std::max(h, 0.6 * d), w);
  floor = lo.y;
  if (width) *width = w;
  if (height) *height = std::max(0.3 * d, h);
  return true;
}

// "card/flow@ride": the point the flow's marks have reached at t.
bool rideAt(const StageDef& stage, const std::string& name, double t, V3& centre, double& size, V3& facing,
            double& floor, double* width, double* height) {
  // Cuts off the five characters of "@ride"; the caller has checked that the name ends so and is
  // longer.
  const std::string body = name.substr(0, name.size() - 5);
  const std::size_t slash = body.find('/');
  if (slash == std::string::npos) return false;
  const std::string cardName = body.substr(0, slash), flowName = body.substr(slash + 1);
  for (const StageCard& card : stage.cards) {
    if (card.name != cardName) continue;
    for (const CardPart& flow : card.drawingParts) {
      if (flow.name != flowName || flow.outline.size() < 2) continue;
      const auto& pts = flow.outline;
      // cum[i] is the length of the line from its first point to point i, so a distance travelled
      // can be turned into a place on it.
      std::vector<double> cum(pts.size(), 0.0);
      double x0 = pts[0][0], x1 = x0, y0 = pts[0][1], y1 = y0;
      for (std::size_t i = 1; i < pts.size(); ++i) {
        cum[i] = cum[i - 1] + std::hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]);
        x0 = std::min(x0, pts[i][0]), x1 = std::max(x1, pts[i][0]);
        y0 = std::min(y0, pts[i][1]), y1 = std::max(y1, pts[i][1]);
      }
      const double L = std::max(cum.back(), 1e-6);
      double direction = 1;
      double d = flowTravelAt(flow.part, t, direction);
      // A distance that isn't a finite number puts the point at the flow's start.
      if (!std::isfinite(d)) d = 0;
      // Ends closer than a twentieth of the length count as a closed loop: under 0.5 for a length
      // of 10.
      const bool closed = std::hypot(pts.back()[0] - pts[0][0], pts.back()[1] - pts[0][1]) < 0.05 * L;
      if (closed) {
        // On a loop the distance wraps round: with length 10, 23 becomes 3 and -2 becomes 8. An
        // open line stops at its ends instead.
        d = std::fmod(d, L);
        if (d < 0) d += L;
      } else {
        d = std::clamp(d, 0.0, L);
      }
      // The first point whose running length passes d ends the segment.
      std::size_t lo = 1, hi = pts.size() - 1;
      // With running lengths 0, 4 and 10 and d = 5, the search ends at index 2, and f below is (5
      // - 4) / 6. At d equal to the full length it stays on the last segment.
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (cum[mid] > d) hi = mid;
        else lo = mid + 1;
      }
      // Two points in the same place make a segment of no length; the small floor avoids dividing
      // by zero.
      const double span = std::max(cum[lo] - cum[lo - 1], 1e-12);
      const double f = std::clamp((d - cum[lo - 1]) / span, 0.0, 1.0);
      const double x = pts[lo - 1][0] + (pts[lo][0] - pts[lo - 1][0]) * f;
      const double y = pts[lo - 1][1] + (pts[lo][1] - pts[lo - 1][1]) * f;
      const CardPose pose = cardPoseAt(stage, card, t, nullptr, true);
      centre = cardBase(stage, card, pose) + pose.across * (x * card.scale) + pose.up * (y * card.scale);
      facing = levelFacing(pose.normal);
      // The frame is three quarters of the flow's longer extent, but at least three tenths of the
      // card's longer side. For half sizes 5 and 3 and a flow 8 long, that is 6 before scaling,
      // and size is 9.6.
      const double a = std::max(2 * 0.3 * std::max(card.boundsHalfWidth, card.boundsHalfHeight),
                                0.75 * std::max(x1 - x0, y1 - y0)) *
                       card.scale;
      size = 1.6 * a;
      if (width) *width = 1.6 * a;
      if (height) *height = a;
      floor = centre.y - a / 2;
      return true;
    }
  }
  return false;
}

bool partAt(const StageDef& stage, const std::string& name, double t, V3& centre, double& size, V3& facing,
            double& floor, double* width, double* height) {
  const std::size_t slash = name.find('/');
  const std::string cardName = name.substr(0, slash), partName = name.substr(slash + 1);
  for (const StageCard& card : stage.cards) {
    if (card.name != cardName) continue;
    for (const CardPartBox& b : card.partBoxes) {
      if (b.name != partName) continue;
      const CardPose pose = cardPoseAt(stage, card, t, nullptr, true);
      centre = cardBase(stage, card, pose) + pose.across * ((b.minX + b.maxX) / 2 * card.scale) +
               pose.up * ((b.minY + b.maxY) / 2 * card.scale);
      // The margin on each side is the larger of 4% of the card's longer side and 12% of the
      // part's. For half sizes 5 and 3 and a part 2 by 1, it is 0.4, giving 2.8 by 1.8.
      const double m = std::max(2 * 0.04 * std::max(card.boundsHalfWidth, card.boundsHalfHeight),
                                0.12 * std::max(b.maxX - b.minX, b.maxY - b.minY));
      const double w = (b.maxX - b.minX + 2 * m) * card.scale;
      double h = (b.maxY - b.minY + 2 * m) * card.scale;
      // Halved before size and floor are worked out, so both follow the lower height.
      if (card.pose == "lie") h /= 2;
      size = std::max(w, h);
      floor = centre.y - h / 2;
      facing = cardFacing(stage, card, pose);
      if (width) *width = w;
      if (height) *height = h;
      return true;
    }
  }
  return false;
}

}  // namespace

bool subjectAt(const StageDef& stage, const std::string& name, double t, V3& centre, double& size, V3& facing,
               double& floor, double* width, double* height) {
  facing = {0, 0, 1};
  floor = 0;
  if (name.empty()) return allCards(stage, centre, size, floor, width, height);
  // Comes before the split at a slash, so a card whose own name holds one isn't mistaken for a
  // part.
  if (const StageCard* card = cardNamed(stage, name)) {
    cardCentreAt(stage, *card, t, centre, size);
    const CardPose pose = cardPoseAt(stage, *card, t, nullptr, false);
    facing = cardFacing(stage, *card, pose);
    const double halfHeight = card->boundsHalfHeight * card->scale;
    floor = centre.y - halfHeight;
    double h = 2 * halfHeight;
    if (card->pose == "lie") {
      floor = centre.y;
      h /= 2;
    }
    if (width) *width = 2 * card->boundsHalfWidth * card->scale;
    if (height) *height = h;
    return true;
  }
  // A ride that can't be found isn't the end: the same name is still tried as a part and as a
  // surface.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "@ride") == 0 &&
      rideAt(stage, name, t, centre, size, facing, floor, width, height))
    return true;
  if (name.find('/') != std::string::npos && partAt(stage, name, t, centre, size, facing, floor, width, height))
    return true;
  const int s = surfaceNamed(stage, name);
  if (s >= 0) {
    const StageSurface& surface = stage.surfaces[std::size_t(s)];
    const SurfaceFrame f = surfaceFrame(surface);
    if (f.upright) {
      centre = f.origin + kYAxis * (surface.depth / 2);
      facing = f.normal;
      // Width counts half here: 8 wide and 3 high gives size 4.
      size = std::max(surface.depth, surface.width / 2);
      if (height) *height = surface.depth;
    } else {
      centre = f.origin;
      facing = rotateAbout({0, 0, 1}, kYAxis, surface.turn * kDegree);
      size = std::max(surface.width, surface.depth);
      if (height) *height = 0.4 * surface.depth;
    }
    if (width) *width = surface.width;
    floor = surface.height;
    return true;
  }
  centre = {0, 0.3, 0};
  size = 1;
  return false;
}

// The list is emptied first, so false always comes with no points. Rides and parts have no outline
// here and give false, unless a surface bears that very name.
bool subjectCorners(const StageDef& stage, const std::string& name, double t, std::vector<V3>& points) {
  points.clear();
  if (name.empty()) {
    for (const StageCard& c : stage.cards)
      if (!c.screen) cardCorners(stage, c, cardPoseAt(stage, c, t, nullptr, false), points);
    return !points.empty();
  }
  if (const StageCard* card = cardNamed(stage, name)) {
    // Only cards lying in their surface's plane have corners to give; a standing card returns
    // false although its name is known.
    if (!cardLiesInPlane(stage, *card)) return false;
    CardPose pose = cardPoseAt(stage, *card, t, nullptr, false);
    // A marching card takes only its position from the second pose; its directions stay those of
    // the first.
    if (!card->marchPath.empty()) pose.position = cardPoseAt(stage, *card, t, nullptr, true).position;
    cardCorners(stage, *card, pose, points);
    return true;
  }
  const int s = surfaceNamed(stage, name);
  if (s >= 0) surfaceCorners(stage.surfaces[std::size_t(s)], points);
  return !points.empty();
}

// Asks surfaces before cards, the other way round from subjectAt, so a flat surface wins a shared
// name. An upright one is passed over and the card is tried. depth is written only when the answer
// is true.
bool flatSubjectDepth(const StageDef& stage, const std::string& name, double& depth) {
  const int s = surfaceNamed(stage, name);
  if (s >= 0 && !StageSurface::isUpright(stage.surfaces[std::size_t(s)])) {
    depth = stage.surfaces[std::size_t(s)].depth;
    return true;
  }
  const StageCard* card = cardNamed(stage, name);
  if (card && card->pose == "lie" && (onNoSurface(stage, *card) || onFlatSurface(stage, *card))) {
    depth = 2 * card->boundsHalfHeight * card->scale;
    return true;
  }
  return false;
}

// A map counts as flat whatever stands on it. Any other flat surface does so only while no card
// stands on it, so an empty one is flat. Screen cards and marching cards don't count against it.
bool subjectLiesFlat(const StageDef& stage, const std::string& name) {
  const int s = surfaceNamed(stage, name);
  if (s >= 0) {
    const StageSurface& surface = stage.surfaces[std::size_t(s)];
    if (surface.kind == "map") return true;
    if (StageSurface::isUpright(surface)) return false;
    for (const StageCard& c : stage.cards)
      if (c.surface == s && !c.screen && c.marchPath.empty() && !cardLiesInPlane(stage, c)) return false;
    return true;
  }
  const StageCard* card = cardNamed(stage, name);
  // Being on no surface or on a flat one rules out just the card laid against an upright surface.
  return card && card->pose == "lie" && (onNoSurface(stage, *card) || onFlatSurface(stage, *card));
}

}  // namespace deduv
