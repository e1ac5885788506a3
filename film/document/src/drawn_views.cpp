// The turned views of a drawn figure.
#include "film/document/drawn_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "film/document/drawn_smooth.h"
#include "film/document/mirror_name.h"

namespace sl {

namespace {


// An empty entry, or a list shorter than the points, means the part's own bone.
const std::string& boneOfPoint(const DPart& part, std::size_t i) {
  return i < part.pointBones.size() && !part.pointBones[i].empty() ? part.pointBones[i] : part.bone;
}

void moveBy(DPart& part, double dx) { part.xform = Affine::translation(dx, 0) * part.xform; }

bool isBodyBone(const std::string& bone) {
  return bone == "torso" || bone == "chest" || bone == "hips" || bone == "waist";
}

}  // namespace

bool armsTodaySwitch() {
  // The environment is read once, on the first call. Being set is enough, even to an empty value,
  // and later changes have no effect.
  static const bool on = std::getenv("SL_ARMS_TODAY") != nullptr;
  return on;
}

bool isHeadOrEar(const std::string& name) { return name == "head" || (name.size() >= 3 && name.starts_with("ear")); }

double armTurnShift(double shoulder, const std::string& name, double turn, bool turned) {
  if (!turned || !(shoulder > 0) || name.size() < 2) return 0;
  static const char* const kArmWords[] = {"upperarm", "forearm", "hand", "shoulder", "elbow", "wrist"};
  if (std::none_of(std::begin(kArmWords), std::end(kArmWords), [&](const char* w) { return name.starts_with(w); }))
    return 0;
  const bool today = armsTodaySwitch();
  const bool near = name.size() >= 2 && name.compare(name.size() - 2, 2, ".R") == 0;
  const double f = near ? (today ? 0.95 : 0.55) : (today ? -0.55 : -0.4);
  return f * shoulder * std::min(turn / 0.9, 1.0);
}

// Works in half-widths from the middle of the head or body, shrinks the negative side, stretches
// the other, then slides the whole. For a head from -50 to 50 at turn 0.9, points above the eyes
// at the two edges land at -25.7 and 59.9. Bones of neither group come back unchanged.
V2 turnShapeWarp(const DrawnTurnContext& c, V2 point, const std::string& bone, double turn) {
  if (!c.shape || !(turn > 0)) return point;
  bool head = false;
  double lo = 0, hi = 0;
  if (isHeadOrEar(bone) && c.headMaxX > c.headMinX) {
    head = true;
    lo = c.headMinX;
    hi = c.headMaxX;
  } else if (isBodyBone(bone) && c.bodyMaxX > c.bodyMinX) {
    lo = c.bodyMinX;
    hi = c.bodyMaxX;
  } else {
    return point;
  }
  const double half = (hi - lo) / 2, mid = (hi + lo) / 2;
  const double d = std::clamp((point.x - mid) / std::max(half, 1e-6), -1.2, 1.2);
  double e = d < 0 ? d * (1 - (head ? 0.42 : 0.3) * turn) : d * (1 + (head ? 0.1 : 0.06) * turn);
  // The middle of the lower face comes forward most.
  if (head && point.y > c.eyeY && std::fabs(d) < 0.55) {
    // The push grows from 0.4 at the eyes to full at the bottom of the head and fades to nothing
    // at 0.55 half-widths from the middle.
    const double t = (point.y - c.eyeY) / std::max(c.headMaxY - c.eyeY, 1e-6);
    e += (0.4 + 0.6 * std::min(t, 1.0)) * (1 - std::fabs(d) / 0.55) * 0.38 * turn;
  }
  const double s = head ? 0.12 : 0.05;
  return {mid + e * half + s * turn * half, point.y};
}

void buildDrawnView(const DrawnTurnContext& c, DrawingView& view, double turn, bool turned) {
  view = DrawingView{};
  view.turn = turn;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    DPart part = c.parts[i];
    // A hand-given turned outline takes the place of the warp. At turn 0 the blend leaves the
    // points as they were, so the front view is unaffected.
    if (const auto outline = c.turned.find(i); outline != c.turned.end()) {
      const double k = std::min(turn, 1.0);
      for (std::size_t j = 0; j < part.pts.size() && j < outline->second.size(); ++j) {
        V2& p = part.pts[j];
        const V2 q = outline->second[j];
        p = {p.x + (q.x - p.x) * k, p.y + (q.y - p.y) * k};
      }
    } else if (c.shape && turn > 0) {
      if (!part.pts.empty()) {
        for (std::size_t j = 0; j < part.pts.size(); ++j) part.pts[j] = turnShapeWarp(c, part.pts[j], boneOfPoint(part, j), turn);
      } else if (isHeadOrEar(part.bone) && part.path && !part.path->points.empty()) {
        // A head drawn as a path keeps its shape and moves as a whole.
        const PathBounds b = part.path->bounds(part.xform);
        const V2 centre = {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
        moveBy(part, turnShapeWarp(c, centre, part.bone, turn).x - centre.x);
      }
    }
    // A point part slides through its points (its outline is drawn from
    // them); any other part through its placement.
    const double slide = i < c.slides.size() ? turn * c.slides[i] : 0.0;
    if (slide != 0) {
      if (part.pts.empty()) {
        moveBy(part, slide);
      } else {
        for (V2& p : part.pts) p.x += slide;
      }
    }
    // Mirroring comes before the arm shift, which tells the two arms apart by the name's ending.
    if (turned) {
      part.bone = mirrorName(part.bone);
      for (std::string& b : part.pointBones) b = mirrorName(b);
      part.name = mirrorName(part.name);
      part.clip = mirrorName(part.clip);
    }
    if (part.pts.empty()) {
      if (const double dx = armTurnShift(c.shoulder, part.bone, turn, turned); dx != 0) moveBy(part, dx);
    } else {
      for (std::size_t j = 0; j < part.pts.size(); ++j)
        part.pts[j].x += armTurnShift(c.shoulder, boneOfPoint(part, j), turn, turned);
      // The outline is built last, from points already warped, slid and shifted.
      auto path = std::make_shared<Path>();
      smoothPathThrough(part.pts, part.corners, part.closed, *path);
      // A single point draws nothing: no outline rather than an empty one.
      part.path = path->verbs.empty() ? nullptr : std::move(path);
    }
    view.parts.push_back(std::move(part));
  }
  // Joints get the same renaming and arm shift as the parts, so that arms stay on their joints.
  // The warp and slides do not move them.
  for (const auto& [name, at] : c.joints) {
    const std::string named = turned ? mirrorName(name) : name;
    view.joints[named] = {at.x + armTurnShift(c.shoulder, named, turn, turned), at.y};
  }
}

}  // namespace sl
