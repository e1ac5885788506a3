// The demo set: what a finished plan looks like without the plan builder.
#include "scene/stage_demo.h"

#include <cmath>

#include "deduv/flat_frame.h"
#include "deduv/maths.h"
#include "scene/stage_bins.h"
#include "scene/stage_texture.h"

namespace deduv {

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

StageF3 linearRgb(double r, double g, double b, double k = 1) {
  return StageF3{float(srgbToLinear(float(r)) * k), float(srgbToLinear(float(g)) * k), float(srgbToLinear(float(b)) * k)};
}

// A plain tiled surface.
StageQuad tiledSurface(const V3& origin, const V3& u, const V3& v, int tile, double scale, double strength, double r,
                  double g, double b) {
  StageQuad q = makeStageQuad(origin, u, v);
  q.flags = kStagePlain;
  q.tileIndex = tile;
  q.tileScale = float(scale);
  q.strength = float(strength);
  q.r = float(r), q.g = float(g), q.b = float(b);
  return q;
}

// The card's picture: a cream sheet with torn paper shapes on it.
SceneFrame demoCardPicture(int w, int h) {
  FlatFrame f;
  f.style.deduvColor = {0.96, 0.92, 0.82};
  f.style.textureAmount = 0.6;
  f.vignette = 0;
  f.shadowStrength = 0.45;
  auto piece = [&](double x, double y, double size, double rotation, std::array<double, 3> colour, int seed) {
    FlatItem it;
    it.x = x, it.y = y, it.size = size, it.rotation = rotation, it.seed = seed;
    it.deduvColor = colour;
    f.items.push_back(it);
  };
  piece(0.5, 0.2, 0.55, 3, {0.36, 0.55, 0.33}, 1);    // hill
  piece(0.3, 0.42, 0.34, 45, {0.74, 0.25, 0.2}, 2);   // roof
  piece(0.3, 0.28, 0.26, -4, {0.93, 0.86, 0.66}, 3);  // house
  piece(0.74, 0.74, 0.2, 20, {0.96, 0.74, 0.22}, 4);  // sun
  piece(0.62, 0.3, 0.12, 10, {0.25, 0.38, 0.62}, 5);  // pond
  SceneFrame frame;
  frame.bake(f, 0, 24, w, h);
  return frame;
}

}  // namespace

void setStageCamera(StagePlan& plan, int width, int height, const StageLook& look) {
  plan.width = float(width), plan.height = float(height);
  const V3 forward = normalize(look.target - look.eye);
  const V3 right = normalize(cross(forward, V3{0, 1, 0}));
  const V3 up = cross(right, forward);
  const double t = std::tan(look.lensDegrees * 0.5 * kDegrees);
  plan.camPos = toF3(look.eye);
  plan.camForward = toF3(forward);
  plan.camRight = toF3(right * (t * width / std::max(height, 1)));
  plan.camUp = toF3(up * t);
  plan.nearClip = 0.01f;
  plan.exposure = 1;
  plan.focus = float(std::max(look.focus, 0.01));
  plan.aperture = float(0.5 * height / t * look.cameraAperture * 0.003);
  plan.maxBlur = float(std::max(2.0, height * 26.0 / 1080));
  plan.blurTile = kStageTile;
  plan.shadowTiles = kStageTile;
  plan.bloomCell = std::max(4, int(std::lround(height / 135.0)));
  plan.bloomCols = (width + plan.bloomCell - 1) / plan.bloomCell;
  plan.bloomRows = (height + plan.bloomCell - 1) / plan.bloomCell;
}

StagePlan stageDemoPlan(int width, int height) {
  StagePlan plan;
  StageLook look;
  look.eye = V3{0.35, 0.62, 2.7};
  look.target = V3{-0.05, 0.32, 0};
  look.lensDegrees = 38;
  look.focus = 2.55;
  look.cameraAperture = 5;
  setStageCamera(plan, width, height, look);

  // A low afternoon sun from the front left, warm; a cool sky fill.
  const V3 target{0, 0.3, -0.2};
  const V3 dir = normalize(V3{0.55, -0.62, -0.56});
  plan.lampKind = 2;
  plan.shadows = 1;
  plan.perspective = 0;
  plan.shadowSize = 4096;
  plan.lightDir = toF3(dir);
  plan.lightPos = toF3(target - dir * 60.0);
  const V3 lr = normalize(cross(dir, V3{0, 1, 0}));
  plan.lightRight = toF3(lr);
  plan.lightUp = toF3(cross(lr, dir));
  const double area = 2.6;
  plan.shadowScale = float(area);
  plan.shadowBias = float(area * 0.002);
  plan.shadowSoftRadius = float(1.4 * 2.5);
  plan.lampColor = linearRgb(1.0, 0.86, 0.68, 0.95 * 2.0 * 1.25);
  plan.lightFalloff = 1.1f;
  plan.fillSky = linearRgb(0.62, 0.68, 0.8, 0.75);
  plan.fillGround = linearRgb(0.55, 0.45, 0.36, 0.5);
  plan.background = linearRgb(0.72, 0.74, 0.78);
  plan.fogNear = 2.6f, plan.fogFar = 9.0f;
  plan.vignette = 0.45f, plan.grain = 0.035f;
  plan.seed = 1;
  plan.bloom = 1;
  plan.bloomAmount = 0.5f, plan.bloomThreshold = 0.75f;
  plan.bloomRadius = float(std::max(0.5, 0.035 * height / plan.bloomCell));
  plan.backlightOn = 1;
  plan.backlight = linearRgb(1.0, 0.9, 0.75, 0.5);
  plan.rim = 0.8f;
  plan.backlightBackground = 0;

  // Floor and back wall from the tile library.
  plan.items.push_back(tiledSurface({-3.6, 0, 2.2}, {7.2, 0, 0}, {0, 0, -3.6}, 16, 520, 0.9, 0.66, 0.55, 0.43));
  plan.items.push_back(tiledSurface({-3.6, 0, -1.4}, {7.2, 0, 0}, {0, 3.2, 0}, 11, 300, 1.3, 0.8, 0.79, 0.73));
  plan.itemCards = {-1, -2};

  // The picture card, standing a little turned, its foot on the floor.
  const int cw = 480, ch = 360;
  StageTextureSlot slot;
  slot.frame = demoCardPicture(cw, ch);
  slot.key = "demo-card";
  slot.x1 = slot.width = cw;
  slot.y1 = slot.height = ch;
  plan.textureSlots.push_back(std::move(slot));
  const double turn = -18 * kDegrees;
  const V3 across{std::cos(turn) * 0.72, 0, -std::sin(turn) * 0.72};
  StageQuad card = makeStageQuad(V3{-0.62, 0.0, 0.05}, across, V3{0, 0.54, 0});
  card.flags = kStageEdgeAa;
  card.slot = 0;
  card.texWidth = cw, card.texHeight = ch, card.texLevels = stageTextureLevels(cw, ch);
  card.transmission = 0.15f;
  card.rimWeight = 1;
  card.sizeU = card.sizeV = 0;
  plan.items.push_back(card);
  plan.itemCards.push_back(0);

  // A paper tree: a green triangle on a brown trunk, behind and to the right.
  // A paper fir: a green triangle on a brown trunk, behind and to the right.
  StageQuad crown = tiledSurface({0.3, 0.16, -0.55}, {0.56, 0, 0}, {0.28, 0.74, 0}, 13, 400, 0.5, 0.24, 0.46, 0.26);
  crown.flags |= kStageTriangle | kStageEdgeAa;
  plan.items.push_back(crown);
  plan.items.push_back(tiledSurface({0.54, 0, -0.56}, {0.08, 0, 0}, {0, 0.17, 0}, 16, 400, 0.5, 0.45, 0.3, 0.2));
  plan.itemCards.push_back(1);
  plan.itemCards.push_back(1);

  // A paper moon pinned high on the wall, glowing (it blooms).
  StageQuad moon = tiledSurface({0.75, 1.12, -1.38}, {0.34, 0, 0}, {0, 0.34, 0}, 12, 500, 0.4, 1.0, 0.95, 0.8);
  moon.flags |= kStageDisc | kStageEdgeAa | kStageNoShadow;
  moon.glow = 1.6f;
  plan.items.push_back(moon);
  plan.itemCards.push_back(2);

  // A far hill cut-out that the fog greys.
  StageQuad hill = tiledSurface({-2.2, 0, -1.0}, {1.6, 0, 0}, {0.8, 0.55, 0}, 13, 300, 0.5, 0.45, 0.55, 0.5);
  hill.flags |= kStageTriangle | kStageEdgeAa;
  plan.items.push_back(hill);
  plan.itemCards.push_back(3);

  plan.itemLayers.assign(plan.items.size(), -1);
  binStagePlan(plan);
  return plan;
}

}  // namespace deduv
