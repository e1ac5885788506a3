// The plan's card items: block cards as faces, every other card as its
// content layers placed on the card's pose, each layer moved by the card's
// motions or its figure's pose, swung open or wrapped on a globe.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "deduv/scene_pictures.h"
#include "scene/card_layer_key.h"
#include "scene/card_layers.h"
#include "scene/card_motions.h"
#include "scene/card_pose.h"
#include "scene/stage_items.h"
#include "stage_plan_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// A rectangle in card units about the card's content centre.
struct CardRect {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Where card units land on the stage: the card's pose, scale, the foot
// shift of a standing card and the layer's gap in front.
struct CardPlace {
  V3 position{}, across{1, 0, 0}, up{0, 1, 0}, normal{0, 0, 1};
  double s = 1;
  double b = 0;    // 0, or minus half the height for a card standing on its foot
  double gap = 0;  // along the normal

  V3 at(double x, double y, double out = 0) const {
    return position + across * (s * x) + up * (s * (y - b)) + normal * (gap + s * out);
  }
};

// A card-units point with an offset out of the card (card units).
struct CardPoint {
  double x = 0, y = 0, out = 0;
};

// Corners 0 (x0, y0), 1 (x1, y0) and 3 (x0, y1) after a move give the item.
void placeCorners(StageQuad& item, const CardPlace& place, const CardPoint& c0, const CardPoint& c1,
                  const CardPoint& c3) {
  const V3 o = place.at(c0.x, c0.y, c0.out);
  setQuadGeometry(item, o, place.at(c1.x, c1.y, c1.out) - o, place.at(c3.x, c3.y, c3.out) - o);
}

// The three corners of a rectangle moved by a 2 x 2 map and offset about a pivot.
void placeMoved(StageQuad& item, const CardPlace& place, const CardRect& r, const MotionPose& m, double px,
                double py) {
  auto move = [&](double x, double y) {
    const double dx = x - px, dy = y - py;
    return CardPoint{px + m.a * dx + m.b * dy + m.dx, py + m.c * dx + m.d * dy + m.dy, 0};
  };
  placeCorners(item, place, move(r.x0, r.y0), move(r.x1, r.y0), move(r.x0, r.y1));
}

bool motionAppliesTo(const CardMotion& motion, const StageCardLayer& layer, std::size_t layers) {
  if (motion.part.empty()) return true;
  return layers >= 2 && layer.index >= 0 && motion.partIndex == layer.index;
}

// The card's pixel density: fine enough for its size on screen, a power of
// two so that small moves keep the cached content, and bounded.
double cardDensity(const PlanBuild& b, const StageCard& card, const CardPose& pose, bool screen, bool crowd) {
  const double s = pose.scale * card.scale;
  const double aspect = double(b.width) / double(std::max(b.height, 1));
  const double hw = card.boundsHalfWidth, hh = card.boundsHalfHeight;
  const double lens = 0.5 * b.height / std::max(b.k, 1e-9);
  V3 centre = pose.position;
  const bool standing = card.pose != "lie" && card.pose != "pin" && !cardLiesInPlane(b.stage, card);
  if (standing && !screen) centre = centre + pose.up * (card.scale * hh);
  const double depth = dot(centre - b.eye, b.forward);
  double c = 0;
  if (screen) {
    const double p = s * b.width / std::max(0.04 * b.k * aspect, 1e-9);
    c = std::exp2(std::ceil(std::log2(std::max(p, 32.0))));
  } else if (crowd) {
    const double p = s * lens / std::max(depth - card.scale * hh, 0.03);
    c = std::exp2(std::floor(std::log2(std::max(p, 32.0))));
  } else {
    const double p = s * lens / std::max(depth - 0.5 * card.scale * std::max(2 * hw, 2 * hh), 0.03);
    c = std::exp2(std::ceil(std::log2(std::max(p, 32.0))));
  }
  const double m = std::max(2 * std::max(hw, hh), 1e-6);
  return std::min({c, 4096 / (m * 1.2),
                   std::exp2(std::floor(std::log2(std::max(std::max(b.width, b.height) * 1.25 / m, 32.0))))});
}

// "open": the layer swings out of the card about a hinge line of the
// part's extent, towards the front.
void placeOpen(StageQuad& item, const PlanBuild& b, const StageCard& card, const CardMotion& motion,
               const StageCardLayer& layer, const CardPlace& place, const CardRect& r) {
  CardRect e;
  cardContentRect(b.world, card, motion.partIndex >= 0 ? motion.partIndex : layer.index, e.x0, e.x1, e.y0, e.y1);
  const double angle = (motion.amount < 0 ? 100 : motion.amount) * kDegree * motionEnvelope(motion, b.ts, 1.2);
  const double cs = std::cos(angle), sn = std::sin(angle);
  auto swing = [&](double x, double y) {
    CardPoint p{x, y, 0};
    double d = 0;
    if (motion.hinge == "left") {
      d = x - e.x0, p.x = e.x0 + d * cs;
    } else if (motion.hinge == "right") {
      d = e.x1 - x, p.x = e.x1 - d * cs;
    } else if (motion.hinge == "bottom") {
      d = y - e.y0, p.y = e.y0 + d * cs;
    } else {
      d = e.y1 - y, p.y = e.y1 - d * cs;
    }
    p.out = d * sn;
    return p;
  };
  placeCorners(item, place, swing(r.x0, r.y0), swing(r.x1, r.y0), swing(r.x0, r.y1));
}

// "globe": the item spans the part's extent and shows the layer through a
// window of it, turning.
void placeGlobe(StageQuad& item, const PlanBuild& b, const StageCard& card, const CardMotion& motion,
                const CardPlace& place, const CardRect& r) {
  CardRect e;
  cardContentRect(b.world, card, motion.partIndex, e.x0, e.x1, e.y0, e.y1);
  const double w = std::max(e.x1 - e.x0, 1e-9), h = std::max(e.y1 - e.y0, 1e-9);
  placeCorners(item, place, {e.x0, e.y0, 0}, {e.x1, e.y0, 0}, {e.x0, e.y1, 0});
  item.flags |= kStageGlobe;
  item.r = float(2 * (r.x0 - e.x0) / w - 1);
  item.g = float(2 * (r.y0 - e.y0) / h - 1);
  item.b = float(2 * (r.x1 - e.x0) / w - 1);
  item.strength = float(2 * (r.y1 - e.y0) / h - 1);
  const double speed = motion.speed < 0 ? 0.08 : motion.speed;
  const double until = motion.until < 0 ? b.ts : std::min(b.ts, motion.until);
  item.turn = float(std::max(until - std::max(motion.at, 0.0), 0.0) * speed * 2 * kPi + motion.phase);
}

void placeWiggle(StageQuad& item, const PlanBuild& b, const CardMotion& motion) {
  item.flags |= kStageWiggle;
  item.amount = float((motion.amount < 0 ? 0.035 : motion.amount) * motionFade(motion, b.ts));
  item.frequency = float(motion.waves);
  item.hinge = motion.pivot == "bottom" ? 1.0f : 0.0f;
  const double speed = motion.speed < 0 ? 1.2 : motion.speed;
  item.phase = float(b.ts * speed * 2 * kPi + motion.phase);
}

// A layer of one figure part follows that part's pose: turned about the
// piece's rest place, moved to the posed place, mirrored about its axis.
bool placeOnFigure(StageQuad& item, const PlanBuild& b, const StageCard& card, const StageCardLayer& layer,
                   const std::vector<FigurePartPose>& poses, const CardPlace& place, const CardRect& r) {
  if (layer.index < 0 || std::size_t(layer.index) >= card.pieces.size()) return false;
  const int32_t p = card.pieces[std::size_t(layer.index)];
  if (p < 0 || std::size_t(p) >= b.world.pieces.size()) return false;
  const Piece& piece = b.world.pieces[std::size_t(p)];
  if (piece.figure != card.figure || piece.figurePart < 0 || std::size_t(piece.figurePart) >= poses.size())
    return false;
  const FigurePartPose& pose = poses[std::size_t(piece.figurePart)];
  const double restX = piece.x - card.boundsCentreX, restY = piece.y - card.boundsCentreY;
  const double posedX = pose.x - card.boundsCentreX, posedY = pose.y - card.boundsCentreY;
  const double axis = pose.turnAxisX - card.boundsCentreX;
  const double cs = std::cos(pose.angle * kDegree), sn = std::sin(pose.angle * kDegree);
  auto move = [&](double x, double y) {
    const double dx = x - restX, dy = y - restY;
    CardPoint q{posedX + cs * dx - sn * dy, posedY + sn * dx + cs * dy, 0};
    q.x = (q.x - axis) * pose.turnScale + axis;
    return q;
  };
  placeCorners(item, place, move(r.x0, r.y0), move(r.x1, r.y0), move(r.x0, r.y1));
  return true;
}

bool partHidden(const PlanBuild& b, const StageCard& card, const StageCardLayer& layer,
                const std::vector<FigurePartPose>& poses) {
  if (layer.index < 0 || std::size_t(layer.index) >= card.pieces.size()) return false;
  const int32_t p = card.pieces[std::size_t(layer.index)];
  if (p < 0 || std::size_t(p) >= b.world.pieces.size()) return false;
  const Piece& piece = b.world.pieces[std::size_t(p)];
  return piece.figurePart >= 0 && std::size_t(piece.figurePart) < poses.size() &&
         poses[std::size_t(piece.figurePart)].hidden;
}

void addCard(PlanBuild& b, std::size_t i) {
  const StageCard& card = b.stage.cards[i];
  StagePlan& plan = b.plan;
  CardPose pose = cardPoseAt(b.stage, card, b.t, &b.eye, true);
  if (!pose.shown || !(card.opacity > 0)) return;
  if (card.block) {
    buildStageItems(card, pose, b.eye, b.forward, b.right, 2 * b.k / std::max(b.height, 1), int(i), plan);
    return;
  }
  const bool screen = card.screen || card.on == "screen";
  if (screen) {
    // Fixed to the screen: just in front of the lens, as large as the
    // frame at that distance, turned in the frame's plane.
    const double aspect = double(b.width) / double(std::max(b.height, 1));
    const double o = b.stage.isometric ? std::tan(16 * kDegree) * 0.02 / std::max(b.k, 1e-6) : 0.02;
    const double S = 2 * o * b.k * aspect;
    const StagePair at = heldCardSpot(card.at);
    const V3 centre = b.eye + b.forward * o + b.right * (S * at[0]) +
                      b.up * (S * (at[1] + pose.position.y - heldCardPoint(card.pos).y));
    const double a = std::atan2(pose.across.y, pose.across.x);
    pose.position = centre;
    pose.across = b.up * std::sin(a) + b.right * std::cos(a);
    pose.up = b.up * std::cos(a) - b.right * std::sin(a);
    pose.normal = b.forward * -1.0;
    pose.scale *= S;
  }
  const bool figureCard = card.figure >= 0 && std::size_t(card.figure) < b.world.figures.size();
  const bool crowd = figureCard && b.world.figures[std::size_t(card.figure)].members.size() >= 2 && !screen;
  const double density = cardDensity(b, card, pose, screen, crowd);
  const std::shared_ptr<const PaintSet> set = buildCardLayers(b.world, b.stage, int(i), density, b.t);
  if (!set || set->layers.empty()) return;
  std::vector<FigurePartPose> poses;
  // The card's march carries a walking figure: it walks on the spot within its card.
  if (figureCard) b.world.figures[std::size_t(card.figure)].poseAt(b.t, true, poses);

  const std::size_t n = set->layers.size();
  const bool splits = cardSplitsMovingParts(card);
  const bool inPlane = card.pose == "lie" || card.pose == "pin" || cardLiesInPlane(b.stage, card);
  const double hw = card.boundsHalfWidth, hh = card.boundsHalfHeight;
  const bool thinLine = card.drawing >= 0 && thinFixEnabled();
  for (std::size_t w = 0; w < n; ++w) {
    const StageCardLayer& layer = set->layers[w];
    if (partHidden(b, card, layer, poses)) continue;
    CardPlace place;
    place.position = pose.position;
    place.across = pose.across, place.up = pose.up, place.normal = pose.normal;
    place.s = pose.scale * card.scale;
    place.b = inPlane || screen ? 0 : -hh;
    if (n >= 2) {
      place.gap = card.layerGap * (splits ? 0.25 : 1) * double(w);
      if (layer.index < 0 && figureCard) place.gap *= double(card.pieces.size()) / double(n);
    }
    const CardRect r{layer.cardX0, layer.cardX1, layer.cardY0, layer.cardY1};
    StageQuad item;

    // The plain placement, then each kind of move in turn replaces it.
    placeCorners(item, place, {r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x0, r.y1, 0});
    for (const CardMotion& motion : card.motions) {
      if (isQuadMotion(motion) || !motionAppliesTo(motion, layer, n)) continue;
      const CardRect e = motion.part.empty() ? CardRect{-hw, hw, -hh, hh} : r;
      const MotionPose m = cardMotionAt(motion, b.ts, e.y1 - e.y0, int(w + 7 * i), 2 * hh);
      const bool bottom = motion.pivot == "bottom" || (motion.pivot.empty() && m.bottomPivot);
      const double py = bottom ? e.y0 + (e.y1 - e.y0) * 0.08 : (e.y0 + e.y1) / 2;
      placeMoved(item, place, r, m, (e.x0 + e.x1) / 2, py);
    }
    if (figureCard) placeOnFigure(item, b, card, layer, poses, place, r);
    for (const CardMotion& motion : card.motions) {
      if (!isQuadMotion(motion) || !motionAppliesTo(motion, layer, n)) continue;
      if (motion.kind == "wiggle") {
        placeWiggle(item, b, motion);
      } else if (motion.kind == "open") {
        placeOpen(item, b, card, motion, layer, place, r);
      } else if (motion.kind == "globe" && n >= 2) {
        placeGlobe(item, b, card, motion, place, r);
      }
    }

    if (card.revealOn) {
      const double u = (hw * 2 * pose.opacity - hw - r.x0) / std::max(r.x1 - r.x0, 1e-9);
      if (u <= 0) continue;
      item.uMax = float(u);
    }
    if (card.unlit) item.flags |= kStageUnlit;
    if (!card.shadow || (splits && w > 0)) item.flags |= kStageNoShadow;
    if (screen) item.flags |= kStageUnlit | kStageNoShadow | kStageSharp;
    if (thinLine) item.flags |= kStageThinLine;
    item.transmission = float(card.through);
    item.glow = float(card.glow);
    if (!card.glowPerPiece.empty()) {
      const bool valid = layer.index >= 0 && std::size_t(layer.index) < card.glowPerPiece.size() &&
                         card.glowPerPiece[std::size_t(layer.index)] >= 0;
      item.glow = valid ? float(card.glowPerPiece[std::size_t(layer.index)]) : 0.0f;
    }
    item.rimWeight = float(card.rim);
    item.opacity = float(card.opacity);
    item.brightness = float(card.bright);
    item.slot = registerCardLayer(plan, layer);
    if (b.spikeA) {
      StageQuad tried = item;
      if (addCardLayerPieces(plan, tried, layer)) item = tried;
    }
    plan.items.push_back(item);
    plan.itemCards.push_back(int(i));
    plan.itemLayers.push_back(layer.index);
  }
}

}  // namespace

void addCardItems(PlanBuild& b) {
  for (std::size_t i = 0; i < b.stage.cards.size(); ++i) addCard(b, i);
}

}  // namespace deduv
