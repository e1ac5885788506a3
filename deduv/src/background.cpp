/*
 * Turns a scene style into the parameter block for the sheet behind a frame and picks the texture
 * files it needs. makeBackgroundParams works out the procedural look; bakeBackground runs it on a
 * still copy of the style, takes the view out and, for a dressed frame, puts loaded pictures into
 * slots and switches off what they replace. backgroundLoads tells ahead of time which sheets or
 * tiles that takes. The two share dressed and dressingSheets, so a change to the bake's loads must
 * be made there too.
 */
#include "deduv/background.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/scene_pixel.h"
#include "deduv/sheets.h"
#include "deduv/tiles.h"
#include "angles.h"

namespace deduv {

// Indexed by deduvType clamped to 0..7, as is kCanvasTints, so a texture and its tint must keep
// the same position in both.
const std::array<const char*, 8> kCanvasTextures = {
    "deduv_tile_default.png", "canvas_2048.png",      "card_stock_2_2048.png", "construction_deduv_1_2048.png",
    "copy_deduv_1_2048.png",  "copy_deduv_2_2048.png", "kraft_light_2048.png", "heavy_brown_2048.png",
};
const std::array<std::array<float, 3>, 8> kCanvasTints = {{
    {1.22112f, 1.21944f, 1.23745f},
    {1.03282f, 1.03282f, 1.03282f},
    {1.00716f, 1.00716f, 1.00716f},
    {1.03379f, 1.03379f, 1.03379f},
    {1.07205f, 1.07205f, 1.07205f},
    {0.98151f, 0.98151f, 0.98151f},
    {1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f},
}};
const std::array<const char*, 3> kOverlayTextures = {"v3_deduv_bg_1024.png", "texture_alpha1_2048.png",
                                                     "texture_alpha3_2048.png"};
const std::array<double, 3> kOverlayScales = {1.8, 0.90007, 0.89974};
const std::array<double, 3> kOverlayCanvasScales = {0.9, 0.90007, 0.89974};
// This order is also that of the amounts arrays and of wearSlots: a wear's index means the same in
// all of them.
const std::array<const char*, 4> kWearNames = {"stains", "scratches", "dust", "mottle"};

std::string wearTextureName(int wear, int width, int height) {
  return std::string("canvas_") + kWearNames[std::size_t(std::clamp(wear, 0, 3))] +
         (width >= height ? "_land.png" : "_port.png");
}

// Picks whole repeats of a tile over an a by b output, where s is the tile's span as a fraction of
// b. For 1920 x 1080 and s = 0.9 the ideal short count is 1.11; one repeat costs 0.81 and two cost
// 1.29, so the result is 2 across and 1 down. The negated tests also turn away NaN.
Repeats fitRepeats(double a, double b, double s) {
  if (!(a >= 1) || !(b >= 1) || !(s > 0)) return {};
  const double m = std::min(a, b);
  const double d = std::max(a, b) / m;
  const double ideal = m / b / s;
  const auto longSide = [&](double e) { return std::max(std::floor(d * e + 0.5), 1.0); };
  // The long side must come out close to whole tiles (weighted 6x) while the
  // short side stays near the texture's own scale.
  const auto cost = [&](double e) { return 6.0 * std::fabs(std::log(d * e / longSide(e))) + std::fabs(std::log(ideal / e)); };
  // Only the whole counts on either side of the ideal compete; both are at least 1, so the
  // logarithms stay finite.
  const double e1 = std::max(std::floor(ideal), 1.0);
  const double e2 = std::max(std::floor(ideal) + 1.0, 1.0);
  const double e = cost(e2) < cost(e1) ? e2 : e1;
  const int shortCount = static_cast<int>(e);
  const int longCount = static_cast<int>(longSide(e));
  if (a < b) return {shortCount, longCount};
  return {longCount, shortCount};
}

namespace {

// Margin lines that go with each line pattern.
float marginKindFor(const SceneStyle& s) {
  if (!s.margin) return 0;
  if (s.lineKind < 1) return s.ruled ? 1.0f : 0.0f;
  switch (s.lineKind) {
    case 2: return 1;  // blue-lined
    case 6: return 2;  // double margin
    case 7: return 3;  // header line
    default: return 0;
  }
}

}  // namespace

void makeBackgroundParams(pk::BackgroundU& out, const SceneStyle& style, double t, double fps, int width, int height,
                          const pk::TileDesc* tiles) {
  out = pk::BackgroundU{};
  const double w = width, h = height;
  const double hs = h / 1080.0;
  const bool canvas = style.canvasMode;
  const bool typed = style.deduvType >= 1 && style.deduvType <= 7;

  out.width = float(w);
  out.height = float(h);
  out.centreX = float(w / 2);
  out.centreY = float(h / 2);
  double rotation = 0, offsetX = 0, offsetY = 0;
  if (!canvas) {
    // Frames each pose is held: stopMotion 2 at 60 fps gives 5, so frame 12 falls in step 2. The
    // small addends keep a quotient just under a whole number from dropping a step.
    const double hold = std::max(std::floor(style.stopMotion * fps / 24.0 + 1e-6), 1.0);
    const double step = std::floor(t / hold + 1e-9);
    rotation = sinHashNoise(step, 3) * style.wiggle * 0.708;
    const double amp = style.wander * 0.06849706666666666 * h;
    offsetX = std::sin(step * 12.9898 + 1) * amp;
    offsetY = std::sin(step * 12.9898 + 2) * amp;
  }
  const double rad = rotation * kPi / 180.0;
  out.cosA = float(std::cos(rad));
  out.sinA = float(std::sin(rad));
  // The floor on zoom limits the scale to 20 and avoids dividing by zero.
  out.viewScale = float(1.0 / std::max(style.zoom, 0.05));
  out.offsetX = float(offsetX);
  out.offsetY = float(offsetY);

  out.deduvR = float(style.deduvColor[0]);
  out.deduvG = float(style.deduvColor[1]);
  out.deduvB = float(style.deduvColor[2]);
  // Untyped, grain 0 gives base 0.995 and gain 0, while grain 1 gives 0.935 and 0.16; a typed
  // sheet keeps base 1 and takes the grain as its gain.
  out.grainBase = typed ? 1.0f : float(0.935 + (1 - style.grain) * 0.06);
  out.grainGain = typed ? float(style.grain) : float(style.grain * 0.16);

  out.deduvTile = typed ? kPlainTile + style.deduvType : kPlainTile;
  // Levels count from 1 and tiles from 0; level 0 shares the first tile with level 1.
  out.crinkleTile = std::clamp(style.crinkleLevel - 1, 0, 8);
  out.crinkleAmount = float(style.textureAmount * 0.3153);
  out.mottle = float(style.mottle);
  if (canvas) {
    // One seamless canvas: each tile spans the whole output.
    if (!tiles) tiles = tileLayout().data();
    const pk::TileDesc& dt = tiles[out.deduvTile];
    const pk::TileDesc& ct = tiles[out.crinkleTile];
    out.deduvTileScaleX = float(dt.width / w);
    out.deduvTileScaleY = float(dt.height / h);
    out.crinkleScaleX = float(ct.width / w);
    out.crinkleScaleY = float(ct.height / h);
    out.cellsX = 4;
    // A whole number of cells down the height, as near square as that allows: 1920 x 1080 gives
    // 2.25, rounded to 2. A very wide output still gets one.
    out.cellsY = std::max(1, int(std::lround(h * 4 / w)));
    out.cellScaleX = float(4 / w);
    out.cellScaleY = float(out.cellsY / h);
  } else {
    out.deduvTileScaleX = out.deduvTileScaleY = float(1 / hs);
    const double c = creaseTileScale(out.crinkleTile);
    out.crinkleScaleX = out.crinkleScaleY = float(1 / (c * 1.725 * 2 * hs));
    out.cellScaleX = out.cellScaleY = float(2.5 / h);
  }

  const bool patterned = style.lineKind >= 1;
  // Without a pattern, ruled falls back to kind 1 at a twelfth of the height, 90 for 1080; the
  // style's own spacing counts only with a pattern.
  out.lineKind = patterned ? float(style.lineKind) : (style.ruled ? 1.0f : 0.0f);
  out.lineSpacing = patterned ? float(h * std::max(style.lineSpacing, 0.002)) : float(h / 12);
  // A negative red marks the line colour as unset, and then all three channels take the default
  // blue.
  const bool ownLine = style.lineColor[0] >= 0;
  out.lineR = ownLine ? float(style.lineColor[0]) : 0.45f;
  out.lineG = ownLine ? float(style.lineColor[1]) : 0.62f;
  out.lineB = ownLine ? float(style.lineColor[2]) : 0.86f;
  out.lineOpacity = float(style.lineOpacity);
  out.vignette = canvas ? 0.0f : float(style.vignette * 0.8);
  out.vignetteSoftness = float(style.vignetteSoftness);
  out.canvasMode = canvas ? 1 : 0;
  out.stainStyle = style.stainStyle;
  out.marginKind = marginKindFor(style);
  out.marginR = float(style.marginColor[0]);
  out.marginG = float(style.marginColor[1]);
  out.marginB = float(style.marginColor[2]);
  out.stains = float(style.stains);
  out.scratches = float(style.scratches);
  out.dust = float(style.dust);
  const double luma = 0.2126 * style.deduvColor[0] + 0.7152 * style.deduvColor[1] + 0.0722 * style.deduvColor[2];
  // Luma with the Rec. 709 weights: a colour of 0.2, 0.3, 0.8 gives about 0.31 and counts as dark.
  out.darkDeduv = luma < 0.45 ? 1.0f : 0.0f;
}

namespace {

// The sheets the bake loads when it dresses the sheet: the canvas texture,
// the overlay, then canvas mode's wear textures; `out` as
// makeBackgroundParams leaves it.
std::vector<std::string> dressingSheets(const SceneStyle& style, const pk::BackgroundU& out, int width, int height) {
  std::vector<std::string> names;
  // Must stay first: the bake's prefetch starts at index 1 and leaves this one to the calling
  // thread.
  names.push_back(kCanvasTextures[std::size_t(std::clamp(style.deduvType, 0, 7))]);
  if (style.textureAmount > 0) names.push_back(kOverlayTextures[std::size_t(std::clamp(style.deduvTexture, 0, 2))]);
  if (style.canvasMode) {
    const float amounts[4] = {out.stains, out.scratches, out.dust, out.mottle};
    for (int k = 0; k < 4; ++k)
      if (amounts[k] > 0) names.push_back(wearTextureName(k, width, height));
  }
  return names;
}

// False when the bake leaves the sheet undressed.
bool dressed(const FlatFrame& frame) {
  return frame.deduvOn && !frame.idMatte && !frame.draft && frame.style.grain >= 0.5;
}

// With no wiggle or wander the parameters no longer depend on time, which is why backgroundLoads
// can pass any t and fps.
SceneStyle stillStyle(const SceneStyle& style) {
  SceneStyle still = style;
  still.wiggle = 0;
  still.wander = 0;
  still.vignette = 0;
  return still;
}

}  // namespace

BackgroundLoads backgroundLoads(const FlatFrame& frame, int width, int height) {
  BackgroundLoads loads;
  pk::BackgroundU out{};
  makeBackgroundParams(out, stillStyle(frame.style), 0, 24, width, height);
  if (dressed(frame)) {
    loads.sheets = dressingSheets(frame.style, out, width, height);
    return loads;
  }
  // Undressed: the draw samples the deduv tile, and the crinkle tile while
  // its relief shows (none in a draft).
  if (frame.deduvOn && !frame.idMatte) {
    loads.tileMask |= 1u << tileIndex(out.deduvTile);
    if (!frame.draft && out.crinkleAmount > 0.0f) loads.tileMask |= 1u << tileIndex(out.crinkleTile);
  }
  return loads;
}

// Appends its pictures after the slotCount already in use and raises the count. An undressed frame
// returns early with no picture placed and without the grain shift or flicker.
void bakeBackground(pk::BackgroundU& out, std::span<PicturePtr> slots, int32_t& slotCount, const FlatFrame& frame,
                    const BackgroundView& view, double t, double fps, int width, int height,
                    const BackgroundSources& sources) {
  const SceneStyle& style = frame.style;
  // The scene block carries the view, so the sheet itself holds still.
  makeBackgroundParams(out, stillStyle(style), 0, fps, width, height, sources.tiles);
  // stillStyle leaves the zoom in and makeBackgroundParams centres the pivot, so both are put back
  // to neutral here.
  out.centreX = out.centreY = 0;
  out.cosA = 1;
  out.sinA = 0;
  out.viewScale = 1;
  out.offsetX = out.offsetY = 0;
  out.vignette = 0;

  // A draft is never dressed, so these flat values are final.
  if (frame.draft) {
    out.grainBase = 0.9398f;
    out.grainGain = 0;
    out.crinkleAmount = 0;
    out.mottle = 0;
    out.stains = out.scratches = out.dust = 0;
  }
  if (!dressed(frame)) return;

  const auto load = [&](const std::string& name) { return sources.sheet ? sources.sheet(name) : loadSheet(name); };
  const int32_t capacity = int32_t(std::min<std::size_t>(slots.size(), 256));
  // Takes the next slot; 1-based slot number, 0 when the slots are full.
  const auto place = [&](const PicturePtr& picture) -> int32_t {
    if (!picture || slotCount >= capacity) return 0;
    slots[std::size_t(slotCount)] = picture;
    return ++slotCount;
  };
  const double w = width, h = height;

  // The sheets after the first decode on their own threads meanwhile (each
  // file decodes once; the loads below wait for them in the cache).
  SheetPrefetch prefetch;
  if (!sources.sheet) {
    const std::vector<std::string> names = dressingSheets(style, out, width, height);
    for (std::size_t k = 1; k < names.size(); ++k) prefetch.start(names[k]);
  }

  const int type = std::clamp(style.deduvType, 0, 7);
  const PicturePtr texture = load(kCanvasTextures[std::size_t(type)]);
  if (const int32_t slot = place(texture)) {
    // Slots count from 1, so a positive number means the texture was placed, as the canvas branch
    // below tests.
    out.textureSlot = slot;
    out.textureScaleX = float(2048.0 / (h * kCanvasTextureSpan));
    out.textureTintR = kCanvasTints[std::size_t(type)][0];
    out.textureTintG = kCanvasTints[std::size_t(type)][1];
    out.textureTintB = kCanvasTints[std::size_t(type)][2];
  }

  PicturePtr overlay;
  const int choice = std::clamp(style.deduvTexture, 0, 2);
  if (style.textureAmount > 0) {
    overlay = load(kOverlayTextures[std::size_t(choice)]);
    if (const int32_t slot = place(overlay)) {
      out.overlaySlot = slot;
      out.overlayScaleX = float(2048.0 / (h * kOverlayScales[std::size_t(choice)]));
      // At textureAmount 1 the first overlay gets 0.21 and the others 0.5.
      out.overlayAmount = float(std::min(style.textureAmount * 0.5 * (choice == 0 ? 0.42 : 1.0), 1.0));
    } else {
      // Without a slot the overlay must not be rescaled in canvas mode.
      overlay = nullptr;
    }
  }

  // The photographed textures replace the crinkle relief.
  out.crinkleAmount = 0;
  out.textureScaleY = out.textureScaleX;
  out.overlayScaleY = out.overlayScaleX;

  // Done before the wear amounts are read below, so the wear textures are weakened as well.
  if (style.fromBackground) {
    out.mottle *= 0.535f;
    out.stains *= 0.71f;
  }

  if (style.canvasMode) {
    if (out.textureSlot > 0) {
      // Whole repeats let opposite edges of the canvas meet: 2 repeats of a 2048 texel sheet over
      // 1920 pixels give a scale of 2.13.
      const Repeats r = fitRepeats(w, h, kCanvasTextureSpan);
      out.textureScaleX = float(r.x * texture->width / w);
      out.textureScaleY = float(r.y * texture->height / h);
    }
    if (overlay) {
      const Repeats r = fitRepeats(w, h, kOverlayCanvasScales[std::size_t(choice)]);
      out.overlayScaleX = float(r.x * overlay->width / w);
      out.overlayScaleY = float(r.y * overlay->height / h);
    }
    const float amounts[4] = {out.stains, out.scratches * 0.05f, out.dust * 0.01f, out.mottle};
    // Mottle has its own flag, so a mottle texture alone leaves the procedural stains, scratches
    // and dust on.
    bool procedural = false, mottled = false;
    for (int k = 0; k < 4; ++k) {
      if (!(amounts[k] > 0)) continue;
      const int32_t slot = place(load(wearTextureName(k, width, height)));
      if (!slot) continue;  // the procedural imperfection stays
      out.wearSlots[k] = slot;
      out.wearAmounts[k] = amounts[k];
      (k < 3 ? procedural : mottled) = true;
    }
    if (procedural) out.stains = out.scratches = out.dust = 0;
    if (mottled) out.mottle = 0;
  }

  if (style.grainBoil > 0 && frame.cameraBoil) {
    out.grainShiftX = float(h * sinHashNoise(view.step, 4) * style.grainBoil * 0.37);
    out.grainShiftY = float(h * sinHashNoise(view.step, 5) * style.grainBoil * 0.37);
  }

  if (style.textureFlicker >= 1) {
    // Unlike the hold above, the step length is not rounded: textureFlicker 1 at 30 fps lasts 1.25
    // frames.
    const double s = std::floor(t / std::max(style.textureFlicker * fps / 24.0, 1e-6) + 1e-9);
    // Subtracting step 0's noise makes the flicker start from no shift.
    const double dx = w * (sinHashNoise(s, 4) - sinHashNoise(0, 4));
    const double dy = h * (sinHashNoise(s, 5) - sinHashNoise(0, 5));
    // Turns the jump by the view's angle and multiplies it by its scale: unrotated at scale 0.5, a
    // jump of (10, 4) becomes (5, 2).
    out.flickerX = float((dy * view.sinA + dx * view.cosA) * view.scale);
    out.flickerY = float((dy * view.cosA - dx * view.sinA) * view.scale);
  }
}

}  // namespace deduv
