/*
 * Puts flat film layers into a three-dimensional stage and projects stage points to pixels.
 * layerPlacementAt turns a layer and a time into a LayerPlacement, first following a holder or
 * leader, then taking box, depth and base line from the layer's root; layerToStage applies that
 * placement to a film point. stagePointOnLayer chains both after asking bookOpenAngleAt for the
 * page angle, and projectStagePoint takes a stage point through cameraView. Y grows downwards, so
 * a box's maxY is its feet, and greater z is farther for an unturned camera. The holder recursion
 * shares one counter in renderState().
 */
#include "film/frames/stage_space.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "deduv/maths.h"
#include "film/document/world.h"
#include "film/frames/stage_reach.h"
#include "film/frames/frame_hooks.h"
#include "film/frames/layer_transform.h"
#include "film/frames/leader_hook.h"
#include "film/frames/render_state.h"
#include "film_lookups.h"

namespace sl {

namespace {

using deduv::V3;

constexpr double kNear = 20;        // nearest depth in front of the eye that is drawn
using frame_helpers::kMaxParentSteps;
constexpr int kMaxHolderDepth = 2;

double radians(double degrees) { return degrees * M_PI / 180.0; }

using frame_helpers::validLayer;
using frame_helpers::rootOf;
using frame_helpers::layerZ;

bool floorKnown(const World& film) {
  return film.book || film.bookLook || film.groundGiven || !film.kit.floor.empty() || !film.kit.setKind.empty();
}

int holderOrLeader(const World& film, int layer, double t) {
  const int h = holderOf(film, layer, t);
  return h >= 0 ? h : leaderOf(film, layer, t);
}

}  // namespace

deduv::V3 normalize3(const deduv::V3& v) {
  const double l = deduv::length(v);
  return l > 1e-12 ? v * (1.0 / l) : V3{0, 0, -1};
}

CameraView cameraView(const ShotCamera& camera, int h) {
  CameraView v;
  const double yaw = radians(camera.yaw), pitch = radians(camera.pitch);
  v.forward = normalize3({std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)});
  v.right = normalize3({v.forward.z, 0, -v.forward.x});
  v.up = deduv::cross(v.forward, v.right);
  v.eye = V3{camera.targetX, camera.targetY, camera.targetZ} - v.forward * camera.distance;
  // Distance in pixels at which the picture's half height fills half the field of view: h 1080 and
  // fov 90 give 540 / tan(45 degrees) = 540.
  v.focal = (h / 2.0) / std::tan(radians(camera.fov) / 2);
  return v;
}

bool projectStagePoint(const ShotCamera& camera, int w, int h, const deduv::V3& point, double& x, double& y) {
  const CameraView v = cameraView(camera, h);
  const V3 q = point - v.eye;
  const double depth = deduv::dot(q, v.forward);
  if (!(depth >= kNear)) return false;
  const double px = v.focal * deduv::dot(q, v.right) / depth + w / 2.0;
  const double py = v.focal * deduv::dot(q, v.up) / depth + h / 2.0;
  // A camera without a usable field of view sees nothing.
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  x = px;
  y = py;
  return true;
}

LayerPlacement neutralPlacement(const World& film) {
  LayerPlacement p;
  p.baseY = heldGround(film);
  return p;
}

deduv::V3 layerToStage(const LayerPlacement& p, double x, double y) {
  if (p.scale != 1) {
    x = (x - p.scalePivotX) * p.scale + p.scalePivotX;
    y = (y - p.scalePivotY) * p.scale + p.scalePivotY;
  }
  // g is the height above the base line. With baseY 800, no offset and a point at 500, g is 300: a
  // tilt of 90 gives Y 500 at depth z, a tilt of 0 gives Y 800 and brings the point 300 nearer.
  const double g = p.baseY - (y + p.yOffset);
  const double tilt = radians(p.tilt);
  double Y = p.baseY - std::sin(tilt) * g;
  if (p.fixedYSet && p.fixedY < 1e299) Y = p.fixedY;
  double Z = p.z - std::cos(tilt) * g;
  const double dx = x - p.pivotX;
  double X = x;
  if (p.turn != 0) {
    const double turn = radians(p.turn);
    X = std::cos(turn) * dx + p.pivotX;
    Z += std::sin(turn) * dx;
  }
  if (p.bend != 0) Z += layerBow(p, dx);
  return {X, Y, Z};
}

LayerPlacement layerPlacementAt(const World& film, int layer, double t, double bookAngle) {
  return layerPlacementAt(film, layer, t, bookAngle, holderOrLeader);
}

LayerPlacement layerPlacementAt(const World& film, int i, double t, double bookAngle, HolderLookup holder) {
  LayerPlacement P = neutralPlacement(film);
  if (!validLayer(film, i)) return P;

  // A held or led layer goes where its figure is; two figures holding each
  // other stop after two levels and keep their own places.
  if (holder) {
    int& depth = renderState().placementDepth;
    // With A held by B and B by C, the counter goes 0, 1, 2 and C is placed by its own data even
    // if something holds it. The holder's placement is returned whole, so nothing of the held
    // layer's own is mixed in.
    if (depth < kMaxHolderDepth) {
      const DepthRaise raise(depth);
      const int h = holder(film, i, t);
      if (h != i && validLayer(film, h)) return layerPlacementAt(film, h, t, bookAngle, holder);
    }
  }

  const double unit = film.kit.depthUnit;
  const Layer& own = film.layers[std::size_t(i)];
  const int r = rootOf(film, i);

  // A sign stands just behind the layer it names, in that layer's place.
  std::optional<Layer> signCopy;
  const Layer* root = &film.layers[std::size_t(r)];
  const int named = own.leaderTarget;
  if (!own.signStyle.empty() && own.parentIndex < 0 && validLayer(film, named) && !own.zGiven) {
    const Layer& s = film.layers[std::size_t(rootOf(film, named))];
    // The film is const, so the borrowed place goes into a copy. Setting zGiven also keeps the
    // depth scaling below from touching the sign; popup is set for a lying or standing target
    // while lie is cleared, so the sign itself never lies down.
    Layer& c = signCopy.emplace(own);
    c.depth = s.depth;
    c.page = s.page;
    c.popup = s.popup || s.lie || s.stand;
    c.lie = false;
    c.tilt = 0;
    if (s.yaw != 0 && !s.lie) c.yaw = s.yaw;
    c.z = layerZ(film, s) + 0.7 * unit;
    c.zGiven = true;
    root = &c;
  }
  const Layer& rl = *root;
  const bool sign = !rl.signStyle.empty();

  // The box is the root's, so layers under the same root share one pivot and one base line.
  const FilmBox box = layerWorldBoxAt(film, r, t);
  const double minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;

  P.z = layerZ(film, rl);
  if (i != r && own.zGiven) P.z = heldDepth(film, P.z + own.z);
  P.pivotX = (minX + maxX) / 2;
  P.bendHalfWidth = std::max((maxX - minX) / 2, 1.0);
  P.baseY = rl.pivot == 1 ? (minY + maxY) / 2 : rl.pivot == 2 ? minY : maxY;
  P.yOffset = 0;

  // Standing on the ground, or a figure on what is under its feet.
  const bool rig = layerHasRig(film, rl);
  if (rl.stand && (i != r || !rig || rl.onIndex < 0)) {
    // Ground 900 and feet at 850 give an offset of 50; the base line moves along so that the hinge
    // stays at the same place on the layer.
    P.yOffset = heldGround(film) - maxY;
    P.baseY += P.yOffset;
  } else if (useChange48()) {
    if (floorKnown(film) && (rl.popup || !film.book) && !rl.lie && i == r && rig &&
        !layerRestsOnSomething(film, r, t)) {
      double supportY = heldGround(film);
      const int s = layerSupportAt(film, i, t, supportY);
      P.yOffset = supportY - maxY;
      P.baseY += P.yOffset;
      // The hinge moves from the feet to the foot of the support, so figure and support swing as
      // one when the page tilts.
      if (s >= 0) P.baseY = film.layers[std::size_t(s)].stand ? heldGround(film) : layerWorldBoxAt(film, s, t).maxY;
    }
  } else if (rl.popup && !rl.lie && i == r && rig && (maxY - minY) * 0.25 > std::fabs(heldGround(film) - maxY) &&
             !layerRestsOnSomething(film, r, t)) {
    P.yOffset = heldGround(film) - maxY;
    P.baseY += P.yOffset;
  }

  if (sign && maxY < heldGround(film)) P.baseY = heldGround(film);

  P.tilt = withinTurn(rl.tilt) + 90;
  P.turn = withinTurn(rl.yaw);

  // Brought forward by its depth, a layer shrinks to keep its flat size. A
  // field of view that gives no distance (0, or 180 and more) scales nothing.
  if (!rl.zGiven && P.z != 0 && !film.book) {
    const StageBox box = heldStageBox(film);
    const double D = ((box.y1 - box.y0) / 2) / std::tan(radians(film.kit.fieldOfView) / 2);
    if (std::isfinite(D) && D > 1e-9) {
      // With a distance of 540 and z at -108 the factor is 432 / 540 = 0.8. Pivot, base line and
      // bend width take the same scale because layerToStage scales the point before measuring from
      // them.
      const double f = std::max((D + P.z) / D, 0.2);
      const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
      P.scale = f;
      P.scalePivotX = cx;
      P.scalePivotY = cy;
      P.pivotX = (P.pivotX - cx) * f + cx;
      P.baseY = (P.baseY - cy) * f + cy;
      P.bendHalfWidth *= f;
    }
  }

  if (rl.lie) {
    P.tilt = 0;
    P.fixedYSet = true;
    P.fixedY = heldGround(film) - 0.5;
  }

  if (film.book) {
    if (rl.popup || sign) {
      // The page angle replaces the upright 90 set above: with no tilt of its own the layer lies
      // flat at 0, and at 90 it stands as it would without a book.
      P.tilt = withinTurn(rl.tilt) + bookAngle;
    } else if (!rl.lie) {
      P.baseY = heldGround(film);
      P.tilt = bookAngle + withinTurn(rl.tilt);
    }
  }

  const std::string& material = rl.material.empty() ? film.kit.materialKind : rl.material;
  P.bend = material == "deduv" ? film.kit.deduvCurl : 0;
  return P;
}

deduv::V3 stagePointOnLayer(const World& film, int layer, double t, V2 point) {
  int page = 1;
  const double angle = bookOpenAngleAt(film, t, page);
  return layerToStage(layerPlacementAt(film, layer, t, angle), point.x, point.y);
}

double bookOpenAngleAt(const World& film, double t, int& page) {
  page = 1;
  if (!film.book) return 90;
  double angle = 90;
  // One open action anywhere in the film, even after t, means the book starts closed.
  for (const Action& a : film.actions)
    if (a.verb == "open") {
      angle = 0;
      break;
    }
  for (const Action& a : film.actions) {
    // Stopping here relies on actions sorted by start time. A later action overwrites the angle of
    // an earlier one, while unnumbered page turns add up.
    if (a.start > t) break;
    const double b = t - a.start;
    const double L = a.forSeconds > 0 ? a.forSeconds : 1.4;
    if (a.verb == "open") {
      angle = deduv::easeInOutCubic(b / L) * 90;
    } else if (a.verb == "page") {
      // The old page folds down during the first 45 percent and the new one rises in the rest:
      // with 1.4 seconds the number changes at 0.63.
      const double F = 0.45 * L;
      if (b < F) {
        angle = (1 - deduv::easeInOutCubic(b / F)) * 90;
      } else {
        // A page number past what an int holds is held at its end.
        page = a.toIsNumber ? int(std::clamp(a.toNumber, double(INT_MIN), double(INT_MAX))) : page + 1;
        angle = deduv::easeInOutCubic((b - F) / (L - F)) * 90;
      }
    }
  }
  return angle;
}

std::string baseLayerId(std::string_view reference) {
  return std::string(reference.substr(0, reference.find_first_of("./")));
}

bool layerHasRig(const World& film, const Layer& layer) {
  if (layer.draw.empty()) return false;
  const auto d = film.drawings.find(layer.draw);
  return d != film.drawings.end() && !d->second.rig.empty();
}

// Nothing ends a rest: from the first matching action's start on, the answer stays true for later
// times.
bool layerRestsOnSomething(const World& film, int layer, double t) {
  if (!validLayer(film, layer)) return false;
  const std::string& id = film.layers[std::size_t(layer)].id;
  for (const Action& a : film.actions) {
    if (a.start > t) break;
    if ((a.verb == "sit" || a.verb == "kneel" || a.verb == "stand") && baseLayerId(a.target) == id) return true;
  }
  return false;
}

int layerSupportAt(const World& film, int i, double t, double& supportY) {
  supportY = heldGround(film);
  if (!validLayer(film, i)) return -1;
  const Layer& l = film.layers[std::size_t(i)];
  // A named support wins without any check of distance, depth or visibility.
  if (validLayer(film, l.onIndex)) {
    supportY = layerWorldBoxAt(film, l.onIndex, t).minY;
    return l.onIndex;
  }
  if (film.supportLayers.empty()) return -1;
  const FilmBox own = layerWorldBoxAt(film, i, t);
  const double feet = own.maxY;
  const double g = std::max(own.maxY - own.minY, 1.0);
  const double c = (own.minX + own.maxX) / 2;
  const double z = layerZ(film, l);
  int best = -1;
  double bestGap = 0, bestTop = heldGround(film);
  for (const int s : film.supportLayers) {
    if (!validLayer(film, s) || !film.layerShownAt(s, t)) continue;
    if (std::fabs(layerZ(film, film.layers[std::size_t(s)]) - z) > 1.6 * film.kit.depthUnit) continue;
    const FilmBox b = layerWorldBoxAt(film, s, t);
    // The middle must be 8 percent inside either end: a support from 200 to 300 accepts 208 to
    // 292.
    const double inset = 0.08 * (b.maxX - b.minX);
    if (c < b.minX + inset || c > b.maxX - inset) continue;
    if (b.minY > heldGround(film) - 0.05 * g) continue;
    const double gap = std::fabs(feet - b.minY);
    // A figure 400 high reaches supports less than 140 from its feet; on a tie the earlier in the
    // list stays.
    if (gap < 0.35 * g && (best < 0 || gap < bestGap)) {
      best = s;
      bestGap = gap;
      bestTop = b.minY;
    }
  }
  if (best >= 0) supportY = bestTop;
  return best;
}

bool useChange48() {
  // Read once per process, so setting the variable later changes nothing; an empty value counts as
  // set.
  static const bool current = std::getenv("SL_BEFORE48") == nullptr;
  return current;
}

}  // namespace sl
