// The stage plan of one frame: camera, light and finish first, then the
// items in stage order (surfaces, cards, pen dots, contact shadows), cut to
// the renderer's limit, sized, binned, and the world's print pass.
#include "scene/stage_plan_build.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

#include "deduv/diag_hook.h"
#include "deduv/maths.h"
#include "deduv/print_params.h"
#include "scene/card_layers.h"
#include "scene/card_motions.h"
#include "scene/card_pose.h"
#include "scene/stage_bins.h"
#include "scene/stage_camera.h"
#include "scene/stage_items.h"
#include "scene/stage_light.h"
#include "scene/stage_switches.h"
#include "scene/stage_texture.h"
#include "scene/world_frame.h"
#include "stage_plan_steps.h"
#include "shared_helpers.h"

namespace deduv {
namespace {

// Builds the plan of one frame by passing a single PlanBuild through a fixed chain of steps, each
// adding to the same StagePlan. The camera step comes first because it leaves the eye, the axes
// and k, from which the later steps work out poses and pixel densities. Surfaces, cards, pen dots
// and contact shadows then append items, with card and layer numbers in parallel lists. Their
// order decides what the item limit drops, and texture sizes, counts and tiles are worked out only
// from the items that remain.
StageF3 linear(const StageColour& c, double k) {
  return StageF3{float(srgbToLinear(float(c[0])) * k), float(srgbToLinear(float(c[1])) * k),
                 float(srgbToLinear(float(c[2])) * k)};
}

// The smallest power of two not below x: 100 gives 128 and 64 stays 64. x must be above zero for
// the logarithm, which the caller ensures with a floor of 64.
double powerOfTwoAbove(double x) { return std::exp2(std::ceil(std::log2(x))); }

// 3. The camera's axes; a view straight up or down takes its right axis
// from the depth axis instead of the vertical.
void setCamera(PlanBuild& b) {
  StagePlan& plan = b.plan;
  const StageCamera cam = stageCameraAt(b.world, b.t);
  b.eye = cam.eye;
  b.forward = v3Normalize(cam.look - cam.eye);
  V3 reference{0, 1, 0};
  // Beyond about 84 degrees of tilt the cross product with the vertical gets too short to give a
  // steady direction. The sign follows the view, so that looking straight up and straight down
  // both give a right axis of +x, the same as a level view along -z.
  if (std::abs(b.forward.y) > 0.995) reference = b.forward.y > 0 ? V3{0, 0, 1} : V3{0, 0, -1};
  b.right = v3Normalize(cross(b.forward, reference));
  b.up = cross(b.right, b.forward);
  // The tangent of half the lens angle, which is in degrees: a lens of 90 gives 1. It is half the
  // height of the view at distance 1, and the card and surface densities divide by it.
  b.k = std::tan(cam.lens * kPi / 360);
  const double aspect = double(b.width) / double(std::max(b.height, 1));
  plan.width = float(b.width);
  plan.height = float(b.height);
  plan.camPos = toF3(b.eye);
  // The right and up axes carry the half width and half height of the view at distance 1 in their
  // lengths; only the forward axis stays a unit vector.
  plan.camRight = toF3(b.right * (b.k * aspect));
  plan.camUp = toF3(b.up * b.k);
  plan.camForward = toF3(b.forward);
  plan.focus = float(std::max(cam.focus, 0.01));
  // Half the height over k is the focal length in pixels, so the blur keeps its proportion to the
  // frame at other sizes: height 1080 with k 0.5 gives 1080, and a camera aperture of 1 then gives
  // 3.24.
  plan.aperture = float(0.5 * b.height / std::max(b.k, 1e-9) * cam.aperture * 0.003);
  plan.maxBlur = float(std::max(2.0, b.height * 26.0 / 1080));
  plan.blurTile = kStageTile;
}

// 4-8. Light, backlight, sky, the least light of a lit card, bloom.
void setLight(PlanBuild& b, double frame) {
  StagePlan& plan = b.plan;
  const StageDef& stage = b.stage;
  const LightState L = stageLightAt(stage, b.t);
  plan.background = linear(L.background, 1);
  plan.fogNear = stage.isometric ? 0.0f : float(stage.fogNear);
  plan.fogFar = stage.isometric ? 0.0f : float(stage.fogFar);
  plan.exposure = float(stage.exposure);
  plan.nearClip = 0.01f;
  plan.fillSky = linear(L.fillSky, L.fillStrength);
  plan.fillGround = linear(L.fillGround, L.fillStrength);
  plan.vignette = float(stage.vignette);
  plan.grain = float(stage.grain);
  // Frames from 0 on give seeds 1 to 97 and then repeat: frame 96 gives 97 and frame 97 gives 1
  // again. The same frame has the same grain seed each time it is built.
  plan.seed = int32_t(std::lround(frame) % 97 + 1);
  plan.lampKind = int32_t(std::lround(L.lampKind));
  const V3 toTarget = L.lampTarget - L.lampPos;
  const V3 dir = v3Normalize(toTarget);
  plan.lightDir = toF3(dir);
  plan.lightRef = float(length(toTarget));
  plan.lampColor = linear(L.lampColor, L.lampIntensity * (plan.lampKind == 2 ? 1.25 : 2.0));
  // The lamp angle is the full cone, hence the halving. Softness moves the inner edge towards the
  // axis: 60 degrees at softness 0.5 puts the outer edge at 30 degrees and the inner one at 15.
  plan.cosOuter = float(std::cos(L.lampAngle / 2 * kDegree));
  plan.cosInner = float(std::cos(L.lampAngle / 2 * (1 - L.lampSoftness) * kDegree));
  plan.lightFalloff = 1.1f;
  const V3 reference = std::abs(dir.y) > 0.99 ? V3{0, 0, -1} : V3{0, 1, 0};
  const V3 lightRight = v3Normalize(cross(dir, reference));
  plan.lightRight = toF3(lightRight);
  plan.lightUp = toF3(cross(lightRight, dir));
  plan.shadows = plan.lampKind != 0 ? 1 : 0;
  plan.lightPos = toF3(L.lampPos);
  if (plan.lampKind == 1) {
    plan.perspective = 1;
    plan.shadowSize = 2048;
    plan.shadowScale = float(std::tan(std::min(L.lampAngle / 2 + 4, 160.0) * kDegree));
    plan.shadowBias = 0.0015f;
    // Heights above 1080 widen the radius in proportion, so 2160 doubles it, while smaller frames
    // keep a factor of 1.
    plan.shadowSoftRadius = float(std::max(1.0, b.height / 1080.0) * L.shadowSoftness * 3);
  } else if (plan.lampKind == 2) {
    // Kind 2 shines in parallel, so the lamp's own position matters only for its direction and is
    // replaced by a point 60 units back from the target. lightRef still holds the lamp's real
    // distance.
    plan.lightPos = toF3(L.lampTarget - dir * 60.0);
    plan.perspective = 0;
    plan.shadowSize = 4096;
    plan.shadowScale = float(L.lampArea);
    plan.shadowBias = float(L.lampArea * 0.002);
    plan.shadowSoftRadius = float(L.shadowSoftness * 2.5);
  }

  if (stage.backlightOn && L.backlightIntensity > 0) {
    plan.backlightOn = 1;
    plan.backlight = linear(L.backlightColor, L.backlightIntensity);
    plan.rim = float(stage.backlightRim);
    plan.backlightBackground = float(stage.backlightBackground);
    plan.rimTop = stage.rimOnTopEdgesOnly ? 1.0f : 0.0f;
  }
  if (stage.skyOn) {
    plan.skyOn = 1;
    plan.skyTop = linear(L.skyTop, stage.skyBrightness);
    plan.skyHorizon = linear(L.skyHorizon, stage.skyBrightness);
  }
  if (L.readable > 0.001) {
    plan.readableOn = 1;
    // A warm tint unless the backlight is on, when its colour takes over, scaled so that the
    // strongest channel is 1 and none falls below 0.25: (0.8, 0.4, 0) gives 1, 0.625 and 0.25. The
    // floor of 1e-6 on m keeps a black backlight from dividing by zero.
    double f[3] = {1.0, 0.86, 0.7};
    if (stage.backlightOn) {
      const StageColour& c = L.backlightColor;
      const double m = std::max({c[0], c[1], c[2], 1e-6});
      for (int i = 0; i < 3; ++i) f[i] = 0.25 + 0.75 * c[std::size_t(i)] / m;
    }
    plan.readableColour = StageF3{float(L.readable * f[0]), float(L.readable * f[1]), float(L.readable * f[2])};
  }
  if (stage.bloomAmount > 0) {
    plan.bloom = 1;
    // Bloom works on a coarse grid of square cells, never under 4 pixels: height 1080 gives 8. The
    // column and row counts round up so that a partial cell at the edge is covered, 1921 pixels
    // making 241 columns.
    plan.bloomCell = std::max(4, int(std::lround(b.height / 135.0)));
    plan.bloomCols = (b.width + plan.bloomCell - 1) / plan.bloomCell;
    plan.bloomRows = (b.height + plan.bloomCell - 1) / plan.bloomCell;
    plan.bloomAmount = float(stage.bloomAmount);
    plan.bloomThreshold = float(stage.bloomThreshold);
    plan.bloomRadius = float(std::max(0.5, stage.bloomRadius * b.height / plan.bloomCell));
  }
  plan.shadowTiles = float(kStageTile);
}

// The three lists must stay the same length, since an item's index also finds its card and layer;
// items are added together here and cut together in keepItemLimit.
void appendItem(StagePlan& plan, const StageQuad& item, int card, int layer) {
  plan.items.push_back(item);
  plan.itemCards.push_back(card);
  plan.itemLayers.push_back(layer);
}

// The first layer of a surface's look, or false (drawn plain). A look
// whose piece has no extent on the sheet can't be scaled onto the surface.
bool lookLayer(PlanBuild& b, const StageSurface& surface, double distance, double& hw, double& hh,
               StageCardLayer& layer) {
  // The layer builder works on cards, so the look is wrapped in a temporary stage of one flat
  // card, which takes only the boil setting from the real stage.
  StageCard card;
  card.name = "surface:" + surface.name;
  card.piece = surface.look;
  card.deduv = "flat";
  const Piece* first = nullptr;
  for (std::size_t p = 0; p < b.world.pieces.size(); ++p) {
    if (b.world.pieces[p].name != surface.look) continue;
    card.pieces.push_back(int32_t(p));
    // Every piece of that name goes on the card, but the first alone sets the bounds and so the
    // scale.
    if (!first) first = &b.world.pieces[p];
  }
  if (!first || !lookHalfExtents(*first, hw, hh)) return false;
  double cx = 0, cy = 0, fw = 0, fh = 0;
  first->footprint(cx, cy, fw, fh);
  card.boundsCentreX = cx, card.boundsCentreY = cy;
  card.boundsHalfWidth = hw, card.boundsHalfHeight = hh;
  const double d = surface.width * (0.5 * b.height / b.k) /
                   std::max(distance - 0.5 * std::max(surface.width, surface.depth), 0.05) / (2 * hw);
  // d is the pixels one piece unit covers at the surface's nearest reach. Width 4, depth 2,
  // distance 6, hw 1 and a focal length of 1080 pixels give 540, rounded up to 1024. The other
  // bound keeps the layer, with a fifth to spare, within 4096 pixels across.
  const double density = std::min(4096 / (2 * hw * 1.2), powerOfTwoAbove(std::max(64.0, d)));
  StageDef lookStage;
  lookStage.boil = b.stage.boil;
  lookStage.cards.push_back(std::move(card));
  const std::shared_ptr<const PaintSet> set = buildCardLayers(b.world, lookStage, 0, density, b.t);
  if (!set || set->layers.empty()) return false;
  layer = set->layers.front();
  return true;
}

// 10. The surfaces: a look piece's picture spread over the surface, else a
// plain tiled sheet of the surface's colour.
void addSurfaces(PlanBuild& b) {
  StagePlan& plan = b.plan;
  for (std::size_t i = 0; i < b.stage.surfaces.size(); ++i) {
    const StageSurface& surface = b.stage.surfaces[i];
    if (!surface.shown) continue;
    const SurfaceFrame f = surfaceFrame(surface);
    const bool upright = StageSurface::isUpright(surface);
    V3 origin, centre;
    // An upright surface's frame starts at the middle of its lower edge and its depth runs
    // upwards; a flat one's frame starts at its centre. Both end up with a corner as origin, as
    // setQuadGeometry takes it, and with the centre for placing a look.
    if (upright) {
      origin = f.origin - f.across * (surface.width / 2);
      centre = f.origin + f.second * (surface.depth / 2);
    } else {
      origin = f.origin - f.across * (surface.width / 2) - f.second * (surface.depth / 2);
      centre = f.origin;
    }
    V3 edgeU = f.across * surface.width, edgeV = f.second * surface.depth;
    StageQuad item;
    double hw = 0, hh = 0;
    StageCardLayer layer;
    if (!surface.look.empty() && lookLayer(b, surface, length(f.origin - b.eye), hw, hh, layer)) {
      // These factors stretch the piece's extent over the whole surface. The layer's own rectangle
      // may differ from that extent, so it is scaled about the centre: from -1.1 to 1.1 with hw 1
      // on a width of 4 it spans 4.4.
      const double sx = surface.width / (2 * hw), sy = surface.depth / (2 * hh);
      origin = centre + f.across * (layer.cardX0 * sx) + f.second * (layer.cardY0 * sy);
      edgeU = f.across * ((layer.cardX1 - layer.cardX0) * sx);
      edgeV = f.second * ((layer.cardY1 - layer.cardY0) * sy);
      item.slot = registerCardLayer(plan, layer);
      if (b.spikeA) {
        // The pieces are tried on a copy, so a refusal leaves the textured item as it was.
        StageQuad tried = item;
        if (addCardLayerPieces(plan, tried, layer)) item = tried;
      }
    } else {
      item.flags = kStagePlain;
      item.tileIndex = 2;
      item.r = float(surface.colour[0]), item.g = float(surface.colour[1]), item.b = float(surface.colour[2]);
      item.strength = float(surface.crinkle);
      item.tileScale = 600;
      item.sizeU = float(surface.width);
      item.sizeV = float(surface.depth);
    }
    // A flat top stops the lamp for what lies below it (the floor under a
    // table), so a shadow falling on it ends at its edge.
    if (!upright) item.flags |= kStageTop;
    item.transmission = float(surface.through);
    item.glow = float(surface.glow);
    item.rimWeight = 1;
    item.opacity = 1, item.uMin = 0, item.uMax = 1, item.brightness = 1;
    setQuadGeometry(item, origin, edgeU, edgeV);
    // Surfaces are stored as negative card numbers, surface 0 as -1 and surface 2 as -3, so they
    // can't be taken for cards. Hidden surfaces still use up their number.
    appendItem(plan, item, -1 - int(i), -1);
  }
}

// 12. A glowing dot under the pen of every card drawing that shows a hand.
void addPenDots(PlanBuild& b) {
  for (std::size_t i = 0; i < b.stage.cards.size(); ++i) {
    const StageCard& card = b.stage.cards[i];
    if (card.drawing < 0 || std::size_t(card.drawing) >= b.world.drawings.size()) continue;
    const Drawing& d = b.world.drawings[std::size_t(card.drawing)];
    if (d.hand.empty() || d.hand == "none") continue;
    double px = 0, py = 0;
    if (!d.penAt(b.t, px, py)) continue;
    const CardPose pose = cardPoseAt(b.stage, card, b.t, &b.eye, true);
    if (!pose.shown) continue;
    const double s = pose.scale * card.scale;
    const double q = s * std::max(d.lineWidth * 10, 0.02);
    // A standing card's pose position is at its foot while pen positions are measured from the
    // content's centre, so half the height is added; a card lying in the plane is placed by its
    // centre.
    const double foot = cardLiesInPlane(b.stage, card) ? 0 : card.boundsHalfHeight;
    const V3 centre = pose.position + pose.across * (s * (px - card.boundsCentreX)) +
                      pose.up * (s * (py - card.boundsCentreY + foot)) + pose.normal * 0.004;
    StageQuad dot;
    dot.flags = kStageUnlit | kStageNoShadow | kStageSpot;
    dot.r = float(d.tipColour[0]), dot.g = float(d.tipColour[1]), dot.b = float(d.tipColour[2]);
    dot.strength = 1;
    dot.glow = 3.0f;
    setQuadGeometry(dot, centre - pose.across * (q / 2) - pose.up * (q / 2), pose.across * q, pose.up * q);
    appendItem(b.plan, dot, int(i), -1);
  }
}

// 13. A soft dark spot under the feet of every card standing on a flat
// surface, fading as it lifts off or lies down.
void addContactShadows(PlanBuild& b) {
  const double c = b.stage.contactShadows;
  if (!(c > 0)) return;
  for (const StageCard& card : b.stage.cards) {
    if (card.screen || card.pose != "stand" || !card.shadow || !(card.opacity > 0)) continue;
    if (card.surface < 0 || std::size_t(card.surface) >= b.stage.surfaces.size()) continue;
    const StageSurface& surface = b.stage.surfaces[std::size_t(card.surface)];
    if (StageSurface::isUpright(surface)) continue;
    const CardPose pose = cardPoseAt(b.stage, card, b.t, &b.eye, true);
    if (!pose.shown) continue;
    const double s = pose.scale * card.scale;
    const double h = s * 2 * card.boundsHalfHeight;
    // 1 while the card touches the surface, falling to 0 once it is a quarter of its height above:
    // a card 2 high lifted by 0.25 gives 0.5.
    const double closeness =
        std::clamp(1 - (pose.position.y - surface.height) / std::max(h * 0.25, 0.01), 0.0, 1.0);
    const double strength = std::abs(pose.up.y) * closeness * (1 - card.lieAt(b.t)) * c;
    if (!(strength > 0.01)) continue;
    // The spot follows the card's width direction flattened onto the ground, so it stays level
    // when the card rolls. A card whose width points straight up has no such direction and gets no
    // spot.
    const V3 flat{pose.across.x, 0, pose.across.z};
    if (length(flat) < 1e-6) continue;
    const V3 a = normalize(flat);
    const V3 side = cross(V3{0, 1, 0}, a);
    const double half = card.footHalfWidth > 0 ? card.footHalfWidth : card.boundsHalfWidth;
    const double lu = half * 2 * 1.3 * s + 0.02;
    // The depth is 0.35 of the width, but the upper bounds of half the card's height and 0.14 win:
    // a width of 1.32 asks for 0.462 and gets 0.14 on a tall card.
    const double lv = std::min(std::max(0.35 * lu, 0.02), std::min(h / 2, 0.14));
    V3 centre = pose.position + a * (s * card.footOffset);
    // Lifted slightly so that the spot doesn't share a plane with the surface.
    centre.y = surface.height + 0.0015;
    StageQuad spot;
    spot.flags = kStageUnlit | kStageNoShadow | kStageSpot;
    spot.r = 0.035f, spot.g = 0.025f, spot.b = 0.02f;
    spot.strength = float(std::min(strength, 0.9));
    setQuadGeometry(spot, centre - a * (lu / 2) - side * (lv / 2), a * lu, side * lv);
    // No card owns the spot; the number lies far below the small negatives given to surfaces.
    appendItem(b.plan, spot, -100000, -1);
  }
}

// 14. The renderer draws at most kMaxStageItems: the rest (late cards, pen
// dots, contact shadows) are left out, and a scene that needs more is
// reported once rather than losing them unsaid.
void keepItemLimit(const World& world, StagePlan& plan) {
  if (plan.items.size() <= std::size_t(kMaxStageItems)) return;
  plan.itemsLeftOut = int(plan.items.size()) - kMaxStageItems;
  // Cutting the tail drops what was appended last, so surfaces outlast cards, and cards outlast
  // the dots and shadows.
  plan.items.resize(std::size_t(kMaxStageItems));
  plan.itemCards.resize(std::size_t(kMaxStageItems));
  plan.itemLayers.resize(std::size_t(kMaxStageItems));
  static std::mutex mutex;
  static std::set<std::pair<const World*, std::uint64_t>> told;
  {
    // The record of told worlds is shared by all calls, and plans may be built on several threads.
    // The generation is part of the key, so a world that gets a new one is reported again.
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.insert({&world, world.generation}).second) return;
  }
  diagf("stage: warning: %d draw items, only the first %d are drawn (%d left out: cards late in the stage, pen dots "
        "or contact shadows)",
        plan.itemsLeftOut + kMaxStageItems, kMaxStageItems, plan.itemsLeftOut);
}

}  // namespace

// Prefers the half sizes of the piece's object part and falls back to its footprint. hw and hh are
// written even when the result is false, so callers must test it before using them. NaN fails the
// comparisons and infinity the finite test.
bool lookHalfExtents(const Piece& piece, double& hw, double& hh) {
  const ObjectPart& of = piece.objectPart();
  if (of.objectHalfWidth > 0 && of.objectHalfHeight > 0) {
    hw = of.objectHalfWidth, hh = of.objectHalfHeight;
  } else {
    double cx = 0, cy = 0;
    piece.footprint(cx, cy, hw, hh);
  }
  // A piece with no extent can't be spread over anything: the scale would
  // divide by zero.
  return hw > 1e-9 && hh > 1e-9 && std::isfinite(hw) && std::isfinite(hh);
}

void setItemTextureSizes(StagePlan& plan) {
  for (StageQuad& item : plan.items) {
    // The reset comes first so that an item with no valid slot ends with size zero and one level.
    item.texWidth = 0, item.texHeight = 0, item.texLevels = 1;
    if (item.slot < 0 || std::size_t(item.slot) >= plan.textureSlots.size()) continue;
    const StageTextureSlot& slot = plan.textureSlots[std::size_t(item.slot)];
    item.texWidth = slot.x1 - slot.x0;
    item.texHeight = slot.y1 - slot.y0;
    item.texLevels = stageTextureLevels(item.texWidth, item.texHeight);
  }
}

StagePlan buildStagePlan(const World& world, double frame, double fps, int width, int height) {
  // 1-2.
  const auto start = std::chrono::steady_clock::now();
  StagePlan plan;
  if (!world.stage) return plan;
  // Written as a negated test so that NaN is caught along with zero and negative rates.
  if (!(fps > 0) || !std::isfinite(fps)) fps = 24;
  if (!std::isfinite(frame)) frame = 0;
  // b works on this plan itself, so what the steps write through it is what gets returned.
  PlanBuild b{world, *world.stage, plan};
  b.width = std::max(width, 1);
  b.height = std::max(height, 1);
  b.t = frame / fps;
  b.ts = poseTime(b.t);

  setCamera(b);
  setLight(b, frame);

  // 9. Card layers go straight in as pieces only on spike "a".
  b.spikeA = b.stage.spike == "a";
  addSurfaces(b);
  addCardItems(b);
  addPenDots(b);
  addContactShadows(b);
  keepItemLimit(world, plan);

  // 15-16. Each item's texture size and levels, the counts.
  setItemTextureSizes(plan);
  // Counted after the limit, so dropped items aren't included.
  plan.pieceItemCount = int(std::count_if(plan.items.begin(), plan.items.end(),
                                          [](const StageQuad& q) { return (q.flags & kStagePieces) != 0; }));
  plan.pieces.scene.pieceCount = int32_t(plan.pieces.pieces.size());

  // 17-18. Screen tiles, and shadow tiles while the lamp casts shadows.
  binStagePlan(plan);
  if (!plan.shadows) {
    // Equal starts describe one tile with no items, and the single 0 keeps the item list from
    // being empty.
    plan.shadowTileStarts = {0, 0};
    plan.shadowTileItems = {0};
  }

  // 19-20. A stage drawn as a picture inside a flat scene leaves the print
  // to the scene around it.
  plan.buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!insideStageFrame()) plan.print = makePrintParams(printLook(world.print), b.width, b.height);
  return plan;
}

}  // namespace deduv
