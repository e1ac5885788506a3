// Flat items to piece blocks.
#include "deduv/piece_bake.h"

#include <algorithm>
#include <cmath>

#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/scene_pixel.h"
#include "deduv/tiles.h"
#include "angles.h"

namespace deduv {

namespace {

// Index into the tile table right after the crinkle tiles, which are clamped to 0 to 8.
constexpr int kGrainTile = 9;

// When lo is above hi, hi wins; a NaN passes through unchanged.
double clip(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// An item's value when set (>= 0), else the frame's.
double pick(double item, double frame) { return item >= 0 ? item : frame; }

// What a linked item leaves for its children in bakePieces: x and y in pixels with motion offsets
// already added, rotation in degrees. alphaRatio is the motion's fade without the item's own
// opacity, so a child can apply its own instead. A record that is not live makes its children skip
// the frame.
struct Placement {
  int32_t id = 0;
  double x = 0, y = 0, rotation = 0, scale = 1, alphaRatio = 0, lift = 0;
  bool live = false;
};

// Searches from the newest slot back and returns -1 when the picture has none.
int lastSlotOf(const SceneFrame& frame, const PicturePtr& picture) {
  for (int i = frame.pictureCount - 1; i >= 0; --i)
    if (frame.pictures[std::size_t(i)] == picture) return i;
  return -1;
}

// Returns -1 and leaves the frame unchanged when every slot is taken. It does not look for an
// equal picture, so callers try lastSlotOf first.
int takePieceSlot(SceneFrame& frame, const PicturePtr& picture) {
  if (frame.pictureCount >= kSceneSlots) return -1;
  frame.pictures[std::size_t(frame.pictureCount)] = picture;
  return frame.pictureCount++;
}

// A texture offset that jumps with the texture step, within one tile period.
float tileOffset(double textureStep, double seed, int size, double shift) {
  // With noise 0, size 256 and shift 128 this is 128 + 128 = 256, which fmod wraps to 0. The max
  // keeps fmod from dividing by zero.
  const double v = (sinHashNoise(textureStep, seed) * 0.5 + 0.5) * size + shift;
  return float(std::fmod(v, std::max(size, 1)));
}

}  // namespace

// Both inputs are first folded into one number f. The logs of octaves, amplitude and frequency are
// then piecewise linear in f with knots K0 to K6, so the curves have no jumps. At a = b = 0.5, e
// and f are 0 and every exponent vanishes: octaves 10, amplitude 2.46, frequency about 1.38 /
// scale, depth about 0.11. The scale must be above zero because it divides the frequency.
EdgeFit edgeFit(double a, double b, double scale) {
  constexpr double K0 = -0.3929649453439329, K1 = -0.07620660881064303, K2 = 0.25084844504787024,
                   K3 = 1.1989286574392581, K4 = 1.5005772181940646, K5 = 1.9247229158358694,
                   K6 = 2.074318377764947;
  // At most one of the two max terms is non-zero, which gives each side of 0.5 its own slope: b =
  // 1 gives e = 0.399, b = 0 gives e = -1.788.
  const double e = 2 * 0.3994830364306169 * std::max(b - 0.5, 0.0) - 2 * 1.7884928221438103 * std::max(0.5 - b, 0.0);
  const double f =
      2 * 1.4121631006453395 * std::max(a - 0.5, 0.0) - 2 * 0.4700036292457356 * std::max(0.5 - a, 0.0) - e;
  EdgeFit r;
  // Each clip yields the part of f inside one segment, so a segment adds nothing until f reaches
  // it and a constant once f has passed it. Octaves change just for f between K0 and 0 and stay at
  // 10 above that.
  r.octaves = 10 * std::exp(6.703166979064534 * clip(f, K1, 0) + 3.468297948182496 * (clip(f, K0, K1) - K1));
  r.amplitude = 2.46 * std::exp(1.3352240900205163 * (clip(f, K4, K5) - K4));
  // There is no term for K4 to K5: over that stretch the amplitude grows and the frequency holds
  // still.
  r.frequency = 4.52 * 0.30531 / scale *
                std::exp(2.7632109915119054 * clip(f, 0, K2) + 0.7950506639887628 * (clip(f, K2, K3) - K2) +
                         2.0968857174745588 * (clip(f, K3, K4) - K3) + 2.7104104822403814 * (clip(f, K5, K6) - K5));
  // S is the log of depth that the other terms account for; taking it from e leaves the depth
  // factor. The a / 0.3 ramp below brings the depth to zero at a = 0.
  const double S = -0.11588395238691662 * (clip(f, K0, K1) - K1) - 0.1540452387550023 * clip(f, K1, 0) +
                   0.8844959444092348 * clip(f, 0, K2) - 0.09849931490415817 * (clip(f, K2, K3) - K2) +
                   0.697659277981257 * (clip(f, K3, K4) - K3) - 1.3868419185896412 * (clip(f, K4, K5) - K4) +
                   1.4721116070223992 * (clip(f, K5, K6) - K5);
  r.depth = 0.095 * 1.15789 * std::min(a / 0.3, 1.0) * std::exp(e - S);
  return r;
}

// Tells which tiles bakePieces will give this item a non-zero amount of, one bit per tile. The
// tile choice, the draft rule and the two factors must stay the same as in bakePieces, or a piece
// could use a tile whose bit is not set.
std::uint32_t itemTileMask(const FlatItem& item, const FlatFrame& flat) {
  if (item.bare) return 0;
  // Texture numbers count from 1 and 0 or less means the frame's: 3 picks tile 2, and anything
  // past 9 is held at tile 8.
  const int crinkleTile = std::clamp((item.deduvTexture > 0 ? item.deduvTexture : flat.deduvTexture) - 1, 0, 8);
  const double textureAmount = flat.draft ? 0 : pick(item.textureAmount, flat.textureAmount);
  const double grainAmount = flat.draft ? 0 : pick(item.grain, flat.grain);
  std::uint32_t mask = 0;
  // Compared as a float because the block stores a float: an amount that rounds to zero there
  // needs no tile.
  if (float(textureAmount * 0.3153) > 0.0f) mask |= 1u << tileIndex(crinkleTile);
  if (float(grainAmount * 0.35728) > 0.0f) mask |= 1u << tileIndex(kGrainTile);
  return mask;
}

// Turns each item into a block in one pass: parallax, overrides, size, edge, motions, parent
// placement, culling, then the fields, shadow and fold. Work that needs the whole list follows:
// slots for shape pictures, removal of dropped pieces, and child indexes. Parents must come before
// their children in flat.items, since a child looks its parent up among the records published so
// far.
void bakePieces(SceneFrame& frame, const FlatFrame& flat, const PieceView& view, double t, double fps, int width,
                int height, const BakeSources& sources) {
  // The tile library loads on first use; a frame without pieces needs none of it.
  const pk::TileDesc* tiles = sources.background.tiles;
  // Returns a reference because the address of the result is kept in fold.slot until fillPieceFold
  // has run.
  const auto folds = [&](int kind) -> const FoldSlot& { return sources.folds ? sources.folds(kind) : loadFold(kind); };
  const double W = width, H = height, hs = view.hs;

  std::vector<Placement> published;
  std::vector<std::pair<std::size_t, PicturePtr>> pending;  // shape pictures, slotted after the loop
  // Holds indexes into frame.pieces, not into flat.items.
  std::vector<std::size_t> drops;

  // The limit counts blocks pushed, so hidden or culled items use none of it; once it is reached,
  // the remaining items are left out.
  for (std::size_t i = 0; i < flat.items.size() && frame.pieces.size() < std::size_t(kMaxScenePieces); ++i) {
    // 1. Parallax: a piece nearer the camera moves more with the view.
    const FlatItem* it = &flat.items[i];
    // Declared outside the branch because `it` may point at it for the rest of the step.
    FlatItem near;
    if (!(it->depth == 0)) {
      near = *it;
      // Depth 1 at zoom 1 gives a = 0.1, c = 1 / 0.9 and f = 1, so the size is unchanged; at zoom
      // 2, c = 1.25 and f = 1.125, so it grows. The floor of 1/3 holds c to at most 3 and keeps
      // the divisor positive.
      const double a = it->depth * 0.1;
      const double c = 1 / std::max(1 - a * view.zoom, 1.0 / 3.0);
      const double f = (1 - a) * c;
      const double ax = std::isnan(it->anchorX) ? it->x : it->anchorX;
      const double ay = std::isnan(it->anchorY) ? it->y : it->anchorY;
      // The anchor moves away from the view centre by c while the item's offset from it scales by
      // f, like its size. Items sharing an anchor and a depth therefore keep their arrangement.
      near.x = (ax - view.fracX) * c + view.fracX + (it->x - ax) * f;
      near.y = (ay - view.fracY) * c + view.fracY + (it->y - ay) * f;
      near.size *= f;
      if (a > 0) near.lift = std::max(near.lift, 0.0) + 4 * a;
      it = &near;
    }
    const FlatItem& item = *it;

    // 2-4. Seeds, overrides, holds.
    const double seedF = double(item.seed) + 17.0 * double(i);
    // Same choice as in itemTileMask; change both together.
    const int crinkleTile = std::clamp((item.deduvTexture > 0 ? item.deduvTexture : flat.deduvTexture) - 1, 0, 8);
    const double roughness = std::max(flat.draft ? 0.0 : pick(item.edgeRoughness, flat.edgeRoughness), 0.0);
    const double waviness = std::max(pick(item.edgeWaviness, flat.edgeWaviness), 0.0);
    const double textureAmount = flat.draft ? 0 : pick(item.textureAmount, flat.textureAmount);
    const double grainAmount = flat.draft ? 0 : pick(item.grain, flat.grain);
    const double textureSize = pick(item.textureSize, flat.textureSize);
    const double wiggle = pick(item.wiggle, flat.wiggle);
    const double wander = pick(item.wander, flat.wander);
    const double shadowStrength = flat.draft ? 0 : pick(item.shadowStrength, flat.shadowStrength);
    double shadowDistance = pick(item.shadowDistance, flat.shadowDistance);
    const double shadowBlur = pick(item.shadowBlur, flat.shadowBlur);
    // NaN marks an unset angle, because negative angles are valid.
    double shadowAngle = std::isnan(item.shadowAngle) ? flat.shadowAngle : item.shadowAngle;

    double step = view.step;
    if (item.stopMotion >= 0) {
      // Holds are given in frames at 24 a second and rounded down to whole frames: 2 at 30 fps is
      // 2.5, so each step lasts 2 frames. The small terms stop rounding error from losing a step.
      const double hold = std::max(std::floor(item.stopMotion * fps / 24 + 1e-6), 1.0);
      step = std::floor(t / hold + 1e-9);
    }
    double textureStep = view.textureStep;
    if (item.textureFlicker >= 0) {
      // Below 1 the texture is frozen. Unlike the hold above, the length stays fractional: 2 at 30
      // fps gives 2.5 frames, so the step changes at t = 3 and t = 5.
      textureStep = item.textureFlicker < 1
                        ? 0
                        : std::floor(t / std::max(item.textureFlicker * fps / 24, 1e-6) + 1e-9);
    }

    // 5. Size in pixels.
    const double sizePx = std::max(H * item.size, 1.0);
    double halfW = sizePx / 2, halfH = sizePx / 2, k = 1, u = 1, v = 1;
    if (const PicturePtr& pic = item.picture) {
      const double lw = pic->layoutWidth >= 1 ? pic->layoutWidth : pic->width;
      const double lh = pic->layoutHeight >= 1 ? pic->layoutHeight : pic->height;
      // The longer side gets sizePx: a 400 by 200 layout at 100 pixels gives k = 4, halfW = 50 and
      // halfH = 25. u and v then convert piece pixels to the picture's real pixels, so an 800-wide
      // picture has u = 8.
      k = std::max(lw, lh) / sizePx;
      halfW = lw / 2 / k;
      halfH = lh / 2 / k;
      u = pic->width / (2 * halfW);
      v = pic->height / (2 * halfH);
    }
    // The larger share of the frame the piece covers, by height or width: 540 pixels square in
    // 1920 by 1080 gives 0.5.
    const double rel = std::max(2 * halfH / H, 2 * halfW / W);

    // 6-7. Margin and edge model.
    const double thickness = item.edgeThickness >= 0 ? item.edgeThickness * W / H : flat.edgeThickness;
    const double m = thickness * H / W * 1.875 * 2 * rel * W * item.edgeScale;
    // The floor on rel matters because edgeFit divides by it.
    const EdgeFit fit = edgeFit(std::min(roughness, 1.0), std::min(waviness, 1.0), std::max(rel, 0.01));
    double oct = fit.octaves, amp = fit.amplitude, freq = fit.frequency, curve, rim;
    // Kind 2 ignores the fitted curve and lets roughness run to 2; it is also the one kind with a
    // rim. Kind 1 has neither curve nor rim.
    if (item.kind == 2) {
      oct = 10;
      amp = 2.46;
      curve = std::min(roughness, 2.0) * 0.02;
      rim = std::min(roughness, 2.0);
      freq = 3.2;
    } else if (item.kind == 1) {
      curve = 0;
      rim = 0;
    } else {
      curve = fit.depth * 0.5;
      rim = 0;
    }
    const double rimPx = rim * 0.0045 * W, rimK = rim * 0.0375;
    // Distance to a corner plus the margin, so it holds at any rotation.
    const double R = std::sqrt(halfW * halfW + halfH * halfH) + m;
    const double band = curve * 0.5 * R + 1;
    // How far the rim goes beyond the curve band, never below zero; without a rim it is 0.
    const double reach = rimPx > 0 ? std::max((rimPx + R) * rimK * 0.5 + rimPx + 1 - band, 0.0) : 0;
    // Radius at scale 1, which both the motions and the view test use.
    const double rad = band + R;

    // 8. Placement, shaken on its own unless the whole camera boils.
    double x = W * item.x, y = H * item.y, rotation = item.rotation;
    if (!flat.cameraBoil) {
      // The step is held between changes, so the shake jumps with it and does not glide.
      rotation += sinHashNoise(step, seedF + 3) * wiggle * 0.708;
      const double shake = wander * 0.2 * 2 * rel * 0.1396 * W;
      x += std::sin(step * 12.9898 + 1 + seedF) * shake;
      y += std::sin(step * 12.9898 + 2 + seedF) * shake;
    }

    // 9. Folds first, then entrance and exit motions.
    PieceMotion mo;
    // Motions multiply this, so the item's opacity must be in place first.
    mo.alpha = item.opacity;
    PieceFold fold;
    fold.halfW = halfW;
    fold.halfH = halfH;
    fold.margin = m;
    if (item.foldIn >= 0 || item.foldOut >= 0) {
      fold.time = foldPoseAt(item, t, fps);
      // A fold run by progress needs no pose pictures, so no slot is fetched for it.
      if (fold.time.pose >= 0 && fold.time.progress < 0) {
        fold.slot = &folds(fold.time.kind);
        if (fold.time.kind == kAirplaneFold) {
          fold.airplaneFirstMatte = fold.slot->firstMatte;
          fold.flying = fold.time.pose < fold.airplaneFirstMatte;
        }
      }
    }
    // The box around the view circle; slide motions start and end a full radius outside it.
    const double vx0 = view.x - view.radius, vx1 = view.x + view.radius;
    const double vy0 = view.y - view.radius, vy1 = view.y + view.radius;
    if (item.enter != 0 || item.enterAt > 0) {
      if (t < item.enterAt) mo.visible = false;
      // A fold-in replaces the entrance motion.
      if (item.enter != 0 && item.foldIn < 0 && t < item.enterAt + item.enterFrames)
        applyPieceMotion(item.enter, (t - item.enterAt) / std::max(item.enterFrames, 1.0), item.overshoot, vx0, vx1,
                         vy0, vy1, x, y, rad, mo);
    }
    if (item.exitAt >= 0 && t >= item.exitAt) {
      if (item.foldOut < 0) {
        // An exit is the motion run backwards: with exitAt 100 and 10 frames, t = 103 passes 0.7.
        // Once it is over, or when there is none, the piece is hidden.
        if (item.exit != 0 && t < item.exitAt + item.exitFrames)
          applyPieceMotion(item.exit, 1 - (t - item.exitAt) / std::max(item.exitFrames, 1.0), item.overshoot, vx0,
                           vx1, vy0, vy1, x, y, rad, mo);
        else
          mo.visible = false;
      } else if (fold.time.pose == -2) {
        mo.visible = false;
      }
    }
    const bool folded = foldShown(fold);

    // 10. Publish the placement for children.
    std::size_t own = published.size();
    if (item.linkId > 0) {
      Placement rec;
      rec.id = item.linkId;
      rec.x = x + mo.dx;
      rec.y = y + mo.dy;
      rec.rotation = rotation;
      rec.scale = mo.scale;
      rec.alphaRatio = item.opacity > 0 ? mo.alpha / item.opacity : 0;
      rec.lift = mo.lift;
      // Children are not shown on a folded parent.
      rec.live = mo.visible && mo.scale > 0.001 && mo.alpha > 0 && !folded;
      published.push_back(rec);
    }

    // 11. A child takes its parent's placement instead of its own motions.
    bool parented = false;
    if (item.parentId > 0) {
      const Placement* rec = nullptr;
      // Searched from the end, so the latest record wins when ids repeat.
      for (std::size_t r = published.size(); r-- > 0;) {
        if (published[r].id == item.parentId) {
          rec = &published[r];
          break;
        }
      }
      if (!rec || !rec->live) continue;
      const double rho = rec->rotation * kDeg;
      const double ox = item.parentOffsetX * rec->scale, oy = item.parentOffsetY * rec->scale;
      // Both offsets are fractions of the frame's width, turned with the parent: at 90 degrees, an
      // offset of (0.1, 0) lands 0.1 W further along y.
      x = rec->x + W * (ox * std::cos(rho) - oy * std::sin(rho));
      y = rec->y + W * (ox * std::sin(rho) + oy * std::cos(rho));
      rotation = rec->rotation + item.parentRotation;
      // The parent's record already includes its motion offset; keeping one here would add a
      // second.
      mo.dx = mo.dy = 0;
      mo.scale = rec->scale;
      mo.alpha = rec->alphaRatio * item.opacity;
      mo.lift = rec->lift;
      mo.visible = true;
      parented = true;
    }

    // 12-13. Hidden pieces, and pieces the view cannot reach.
    const double s = mo.scale, alpha = mo.alpha;
    // Written as negated comparisons so that NaN is skipped too.
    if (!mo.visible || !(s > 0.001) || !(alpha > 0)) continue;
    // A child is not tested against the view itself: a parent culled here is marked not live, and
    // its children then skip.
    if (!parented) {
      const double px = x + mo.dx, py = y + mo.dy;
      // A flying airplane is drawn larger and far off its resting place, hence the fourfold
      // radius.
      const double reach2 = s * rad * (fold.flying && folded ? 4 : 1) + H * 0.1;
      const bool seen = std::hypot(px - view.x, py - view.y) <= reach2 + view.radius ||
                        (view.next && std::hypot(px - view.nextX, py - view.nextY) <= reach2 + view.nextRadius);
      if (!seen) {
        if (item.linkId > 0) published[own].live = false;
        continue;
      }
    }

    // 14. Picture slot.
    const std::size_t index = frame.pieces.size();
    int32_t slot = -1;
    bool drop = false;
    if (item.picture) {
      // Shape pictures wait so that pictures whose content is drawn get slots first.
      if (item.shapeOnly) {
        pending.emplace_back(index, item.picture);
      } else {
        slot = lastSlotOf(frame, item.picture);
        if (slot < 0) slot = takePieceSlot(frame, item.picture);
        // A write-on piece without a slot is removed at the end; other pieces stay with slot -1.
        drop = slot < 0 && item.writeOn;
      }
    }

    // 15. The block.
    pk::PieceU p{};
    p.cx = float(x + mo.dx);
    p.cy = float(y + mo.dy);
    p.cosA = float(std::cos(rotation * kDeg));
    p.sinA = float(std::sin(rotation * kDeg));
    // Divided by s because positions in the drawn piece are already scaled: u = 8 at s = 2 reads 4
    // picture pixels per pixel.
    p.picScaleX = float(u / s);
    p.picScaleY = float(v / s);
    p.outlineScale = float(k / s);
    p.halfW = float(s * halfW);
    p.halfH = float(s * halfH);
    p.margin = float(s * m);
    p.noiseCell = float(s);
    p.tearWidth = float(s * band);
    p.edgeUnit = float(hs * s);
    p.opacity = float(alpha);
    p.deduvR = float(item.deduvColor[0]);
    p.deduvG = float(item.deduvColor[1]);
    p.deduvB = float(item.deduvColor[2]);
    p.edgeShade = item.kind == 1 ? 0.0f : 0.06f;

    // Fetched for the first piece that gets this far, then kept for the rest.
    if (!tiles) tiles = tileLayout().data();
    const pk::TileDesc& ct = tiles[crinkleTile];
    p.crinkleAmount = item.bare ? 0.0f : float(textureAmount * 0.3153);
    // The floor keeps the reciprocal finite when the texture size is zero.
    p.crinkleScale =
        float(1 / std::max(creaseTileScale(crinkleTile) * rel * 2.5 * textureSize * hs * s, 1e-6));
    p.crinkleOffsetX = tileOffset(textureStep, seedF + 4, ct.width, ct.width / 2.0);
    p.crinkleOffsetY = tileOffset(textureStep, seedF + 5, ct.height, ct.height / 2.0);
    const pk::TileDesc& gt = tiles[kGrainTile];
    p.grainAmount = item.bare ? 0.0f : float(grainAmount * 0.35728);
    p.grainScale = float(1 / (hs * 0.5 * s));
    p.grainOffsetX = tileOffset(textureStep, seedF + 6, gt.width, 0);
    p.grainOffsetY = tileOffset(textureStep, seedF + 7, gt.height, 0);

    p.kind = item.kind;
    p.pictureSlot = slot;
    // Unsigned arithmetic, so large seeds wrap instead of overflowing.
    p.seed = int32_t(uint32_t(item.seedMix) * 7919u + uint32_t(item.seed) + 31u * uint32_t(i));
    p.crinkleTile = crinkleTile;
    p.grainTile = kGrainTile;
    p.flags = (item.shapeOnly ? pk::kPieceNoPicture : 0) | (item.writeOn ? pk::kPieceWriteOn : 0) |
              (item.bare ? pk::kPieceBare : 0) | (item.noDeduv ? pk::kPieceNoDeduv : 0) |
              (flat.idMatte ? pk::kPieceIdMatte : 0);
    if (item.writeOn) {
      p.revealAt = float(item.revealAt);
      p.revealSoftness = float(item.revealSoftness);
      // Pen places are fractions of the piece with 0.5 at its centre, so 1 gives halfW * s.
      p.penX = float((item.penX - 0.5) * 2 * halfW * s);
      p.penY = float((item.penY - 0.5) * 2 * halfH * s);
      p.penRadius = float(item.penRadius * 2 * halfW * s);
    }
    // -1 means no fold pictures; fillPieceFold replaces it when it has slots for both.
    p.animSlotA = p.animSlotB = -1;
    p.foldScale = 1;
    p.curveAmount = float(curve);
    p.curveFrequency = float(freq * 1.72 / W / std::max(s, 0.001));
    p.curveAmplitude = float(amp);
    p.curveOctaves = float(oct);
    p.rimMargin = float(s * rimPx);
    p.rimCurve = float(rimK);
    p.edgeReach = float(s * reach);
    p.attachAlpha = float(item.attachAlpha);

    // 16. Shadow; with the lamp on, pieces cast away from it.
    const double lift3 = std::min(std::max(item.lift, 0.0) + 3 * mo.lift, 3.0);
    if (flat.lightStrength > 0 && std::isnan(item.shadowAngle)) {
      // Points from the lamp to the piece. The y term is negated here and the sine again in
      // shadowDy, so the shadow falls away from the lamp in a frame whose y runs down.
      shadowAngle = std::atan2(-(item.y - flat.lightY) * H / W, item.x - flat.lightX) / kDeg;
      // Grows from 0.6 under the lamp to 1.8 at one light radius, and stops at 2.2.
      shadowDistance *= std::min(
          std::hypot((item.x - flat.lightX) * W / H, item.y - flat.lightY) * 1.2 / std::max(flat.lightRadius, 0.05) +
              0.6,
          2.2);
    }
    // The lift factor is 1 at lift 0.5: 0.5 * 0.02 + 0.004 = 0.014. The softness below has the
    // same neutral lift.
    const double off = 2 * shadowDistance * rel * H * 1.25 * (lift3 * 0.02 + 0.004) / 0.014;
    p.shadowDx = float(std::cos(shadowAngle * kDeg) * off);
    p.shadowDy = float(-std::sin(shadowAngle * kDeg) * off);
    p.shadowSoftness = float(std::max(shadowBlur * 25 * hs * (lift3 * 0.012 + 0.002) / 0.008, 0.5));
    p.shadowOpacity = float(clip(shadowStrength, 0, 1) * 0.78 / (1 + 0.6 * mo.lift));

    // 17-18. Depth blur and the bounding radius.
    if (flat.depthBlur > 0) {
      const double d = std::fabs(item.depth - flat.focusDepth) * flat.depthBlur * hs / view.zoom;
      if (d > 0.25) {
        p.defocus = float(2 * d);
        p.shadowSoftness = std::max(p.shadowSoftness, float(d));
      }
    }
    // Must follow the shadow and the defocus, which it includes; fillPieceFold may still enlarge
    // it.
    p.radius = float((rad + reach) * s + off + 3.5 * p.shadowSoftness + 4 + p.defocus);

    // 19. Occluder bounds: the draw may skip what lies under an opaque piece.
    if (item.occluder) {
      const double e = (band + m + reach) * s + off + 12 * p.shadowSoftness + 4;
      p.boundHalfW = float(s * halfW + e);
      p.boundHalfH = float(s * halfH + e);
      // Anything that could let the pieces beneath show through, such as write-on, a fold or an
      // alpha other than 1, rules the flag out.
      if (item.shapeOnly && !item.bare && !item.writeOn && !item.noDeduv && !folded && alpha == 1 && !flat.idMatte)
        p.flags |= pk::kPieceOccluder;
    }

    // 20. Folds.
    fold.scale = s;
    // Comes last because it reads the size, picture scale, shadow and radius set above, and may
    // move the centre.
    fillPieceFold(frame, p, item, fold);

    // 21.
    frame.pieces.push_back(p);
    // links runs parallel to pieces and must be moved and resized with it.
    frame.links.push_back(SceneLink{item.linkId, item.parentId});
    if (drop) drops.push_back(index);
  }

  // Shape pictures take what slots are left; when none is, a slot whose
  // picture has the same size still gives a usable silhouette.
  const int freeAtEnd = frame.pictureCount;
  for (const auto& [index, picture] : pending) {
    int slot = lastSlotOf(frame, picture);
    if (slot < 0) slot = takePieceSlot(frame, picture);
    // Starts at freeAtEnd, so a slot is shared just with another shape picture added in this loop.
    for (int k = freeAtEnd; slot < 0 && k < frame.pictureCount; ++k) {
      const PicturePtr& other = frame.pictures[std::size_t(k)];
      if (other && other->width == picture->width && other->height == picture->height) slot = k;
    }
    if (slot < 0) drops.push_back(index);
    else frame.pieces[index].pictureSlot = slot;
  }

  if (!drops.empty()) {
    // The compaction walks drops and pieces together and needs ascending order; the two places
    // that push to drops do not give it.
    std::sort(drops.begin(), drops.end());
    std::size_t out = 0, d = 0;
    for (std::size_t j = 0; j < frame.pieces.size(); ++j) {
      if (d < drops.size() && drops[d] == j) {
        while (d < drops.size() && drops[d] == j) ++d;
        continue;
      }
      frame.pieces[out] = frame.pieces[j];
      frame.links[out] = frame.links[j];
      ++out;
    }
    frame.pieces.resize(out);
    frame.links.resize(out);
  }

  // Runs after the compaction because it stores final indexes, plus one so that 0 means none: a
  // child at index 4 is stored as 5. The first two children with attachAlpha above zero are kept,
  // later ones ignored.
  for (std::size_t j = 0; j < frame.pieces.size(); ++j) {
    const int32_t id = frame.links[j].linkId;
    if (id <= 0) continue;
    pk::PieceU& parent = frame.pieces[j];
    for (std::size_t c = 0; c < frame.pieces.size(); ++c) {
      if (c == j || frame.links[c].parentId != id || !(frame.pieces[c].attachAlpha > 0)) continue;
      if (parent.childA == 0) parent.childA = int32_t(c + 1);
      else if (parent.childB == 0) parent.childB = int32_t(c + 1);
    }
  }
  frame.scene.pieceCount = int32_t(frame.pieces.size());
}

}  // namespace deduv
