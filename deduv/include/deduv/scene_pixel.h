#pragma once
// One pixel of a baked scene frame: the sheet, every piece in order, the lamp,
// the chapter transition, the vignette and the label. Kernels include this
// too: inline, no allocation, no host-only calls.
#include <stdint.h>

#include <cmath>

#include "deduv/background_block.h"
#include "deduv/hd.h"
#include "deduv/maths.h"
#include "deduv/piece_edges.h"
#include "deduv/piece_shading.h"
#include "deduv/scene_blocks.h"
#include "deduv/shading.h"
#include "deduv/tile_desc.h"

namespace deduv {

// Entry i of the slot pointer table is slot i's pixels, entry kSceneSlots + i
// its outline field.
inline constexpr int kSlotPointers = 2 * kSceneSlots;

// Centre, rotation and scene units per pixel of one camera.
struct SceneView {
  float x, y;
  float cosA, sinA;
  float scale;
};

// Entries of the tile descriptor table the scene reads.
inline constexpr int kSceneTiles = 18;

VELLORA_HD inline int32_t slotIndex(int32_t slot) { return slot >= 0 && slot < kSceneSlots ? slot : 0; }
VELLORA_HD inline int32_t tileIndex(int32_t tile) { return tile >= 0 && tile < kSceneTiles ? tile : 0; }

VELLORA_HD inline Rgba sampleSlot(const Tables& tables, const void* const* slots, int32_t slot, float x, float y) {
  const int32_t s = slotIndex(slot);
  return samplePictureBilinear(slots[s], tables.pics[s], x, y);
}

VELLORA_HD inline PieceSources pieceSources(const pk::PieceU& p, const Tables& tables, const void* const* slots,
                                            const uint8_t* tiles, const pk::TileDesc* tileDescs) {
  const int32_t s = slotIndex(p.pictureSlot);
  const int32_t a = slotIndex(p.animSlotA);
  const int32_t b = slotIndex(p.animSlotB);
  PieceSources src;
  src.picture = slots[s];
  src.pictureDesc = tables.pics[s];
  src.outline = static_cast<const float*>(slots[kSceneSlots + s]);
  src.outlineDesc = tables.outlines[s];
  src.tiles = tiles;
  src.crinkle = tileDescs[tileIndex(p.crinkleTile)];
  src.grain = tileDescs[tileIndex(p.grainTile)];
  src.animA = slots[a];
  src.animADesc = tables.pics[a];
  src.animB = slots[b];
  src.animBDesc = tables.pics[b];
  src.footReady = false;
  return src;
}

// What piece i of a list reads: worked out here, unless the list's type
// brings them ready (an overload beside it).
template <class List>
VELLORA_HD VELLORA_INLINE PieceSources listedSources(const List&, int32_t, const pk::PieceU& p, const Tables& tables,
                                                     const void* const* slots, const uint8_t* tiles,
                                                     const pk::TileDesc* tileDescs) {
  return pieceSources(p, tables, slots, tiles, tileDescs);
}

// How much the vignette darkens at (dx, dy) from the frame centre.
VELLORA_HD VELLORA_INLINE float vignetteAmount(float dx, float dy, float W, float H, float amount, float softness) {
  const float r = 2.0f * sqrtf(dx * dx + dy * dy) / sqrtf(W * W + H * H);
  return amount * lerpf(smooth3(clamp01((r - 0.7f) * 4.0f)), smooth3(clamp01((r - 0.22f) / 0.73f)), softness);
}

// Colour c darkened by vignette amount k.
VELLORA_HD VELLORA_INLINE Rgba applyVignetteAmount(Rgba c, float k) {
  return Rgba{c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), c.a + k * (1.0f - c.a)};
}

// Darkens toward the frame's corners; (dx, dy) from the frame centre.
VELLORA_HD inline Rgba applyVignette(Rgba c, float dx, float dy, float W, float H, float amount, float softness) {
  return applyVignetteAmount(c, vignetteAmount(dx, dy, W, H, amount, softness));
}

// Scene point (X, Y) of (dx, dy) pixels from the frame centre through one
// view; (rx, ry) is the offset turned but not yet scaled.
VELLORA_HD VELLORA_INLINE void viewPoint(const SceneView& view, float dx, float dy, float& rx, float& ry, float& X,
                                         float& Y) {
  rx = dx * view.cosA + dy * view.sinA;
  ry = dy * view.cosA - dx * view.sinA;
  X = view.x + view.scale * rx;
  Y = view.y + view.scale * ry;
}

// Every piece of the scene, in order.
struct AllPieces {
  int32_t n;
  VELLORA_HD int32_t size() const { return n; }
  VELLORA_HD int32_t operator[](int32_t k) const { return k; }
};

// The pieces over scene point (X, Y), in order, laid over colour. list names
// the pieces to look at, ascending: it may leave out only pieces whose
// radius misses (X, Y), which add nothing there.
// Whether a child glued on top of piece p takes part of its shadow away.
VELLORA_HD VELLORA_INLINE bool childrenCutShadow(const pk::PieceU& p) {
  return p.shadowOpacity > 0.0f && (p.childA > 0 || p.childB > 0);
}

// Whether piece p hides everything under it at scene point (X, Y): an
// opaque piece that fully covers the pixel.
VELLORA_HD VELLORA_INLINE bool hidesUnder(const pk::PieceU& p, const Tables& tables, const void* const* slots, float X,
                                          float Y, float s) {
  if (!(p.flags & pk::kPieceOccluder) || !insideRadius(p, X, Y)) return false;
  float lx, ly;
  pieceLocal(p, X, Y, lx, ly);
  if (!(fabsf(lx) <= p.boundHalfW && fabsf(ly) <= p.boundHalfH)) return false;
  const int32_t ps = slotIndex(p.pictureSlot);
  const float d = pieceShapeDistance(p, static_cast<const float*>(slots[kSceneSlots + ps]), tables.outlines[ps],
                                     lx, ly);
  if (p.kind != 1 && p.tearWidth > 0.0f && !(d < -p.tearWidth * tearDepthFactor(p) - 2.0f)) return false;
  return clamp01(0.5f - d / s) >= 1.0f;
}

// The first entry of list that shows at scene point (X, Y): the topmost
// that hides everything under it, else the first.
template <class List>
VELLORA_HD VELLORA_INLINE int32_t firstShownPiece(const pk::PieceU* pieces, const List& list, const Tables& tables,
                                                  const void* const* slots, float X, float Y, float s) {
  for (int32_t k = list.size() - 1; k >= 0; --k) {
    if (hidesUnder(pieces[list[k]], tables, slots, X, Y, s)) return k;
  }
  return 0;
}

template <class List>
VELLORA_HD VELLORA_INLINE Rgba shadeScenePieces(const pk::SceneU& scene, const pk::PieceU* pieces, const List& list,
                                                const Tables& tables, const void* const* slots, const uint8_t* tiles,
                                                const pk::TileDesc* tileDescs, float X, float Y, float s,
                                                Rgba colour) {
  const int32_t count = scene.pieceCount;
  const int32_t listed = list.size();
  for (int32_t k = firstShownPiece(pieces, list, tables, slots, X, Y, s); k < listed; ++k) {
    const int32_t i = list[k];
    if (!insideRadius(pieces[i], X, Y)) continue;
    const pk::PieceU& piece = pieces[i];
    if (!childrenCutShadow(piece)) {
      // Nothing to change in the block: no copy of it for each pixel.
      colour = shadePiece(piece, colour, X, Y, s, listedSources(list, i, piece, tables, slots, tiles, tileDescs));
      continue;
    }
    pk::PieceU p = piece;
    {
      // A child glued on top takes its parent's shadow away where it covers.
      float m = 0.0f;
      const int32_t children[2] = {p.childA, p.childB};
      for (int32_t c = 0; c < 2; ++c) {
        const int32_t ci = children[c] - 1;
        if (ci < 0 || ci >= count) continue;
        const pk::PieceU& child = pieces[ci];
        if (child.pictureSlot < 0 || !(child.attachAlpha > 0.0f)) continue;
        float clx, cly;
        pieceLocal(child, X, Y, clx, cly);
        const float a = sampleSlot(tables, slots, child.pictureSlot, (clx + child.halfW) * child.picScaleX,
                                   (cly + child.halfH) * child.picScaleY)
                            .a;
        m = maxf(m, clamp01(child.opacity * a / child.attachAlpha));
      }
      p.shadowOpacity *= 1.0f - m;
    }
    colour = shadePiece(p, colour, X, Y, s, listedSources(list, i, piece, tables, slots, tiles, tileDescs));
  }
  return colour;
}

// The scene lamp at scene point (X, Y).
VELLORA_HD VELLORA_INLINE Rgba applyLamp(const pk::SceneU& scene, float X, float Y, Rgba colour) {
  if (scene.lightStrength > 0.0f) {
    const float ux = (X - scene.lightX) / scene.lightRadius, uy = (Y - scene.lightY) / scene.lightRadius;
    const float g = expf(-(ux * ux + uy * uy));
    const float f = 1.0f + scene.lightStrength * (0.35f * g - 0.45f * (1.0f - g));
    const float w = g * scene.lightWarmth;
    colour.r *= f * (1.0f + 0.1f * w);
    colour.g *= f * (1.0f + 0.02f * w);
    colour.b *= f * (1.0f - 0.14f * w);
  }
  return colour;
}

// The pieces list names and the lamp over colour (the sheet's, or nothing)
// at scene point (X, Y); s is the view's scene units per pixel.
template <class List>
VELLORA_HD VELLORA_INLINE Rgba shadeSceneOver(const pk::SceneU& scene, const pk::PieceU* pieces, const List& list,
                                              const Tables& tables, const void* const* slots, const uint8_t* tiles,
                                              const pk::TileDesc* tileDescs, float X, float Y, float s,
                                              Rgba colour) {
  colour = shadeScenePieces(scene, pieces, list, tables, slots, tiles, tileDescs, X, Y, s, colour);
  return applyLamp(scene, X, Y, colour);
}

// Scene colour at (dx, dy) pixels from the frame centre through one view,
// looking at the pieces list names (see shadeScenePieces).
template <class List>
VELLORA_HD VELLORA_INLINE Rgba shadeScenePixelOf(const pk::SceneU& scene, const pk::BackgroundU& bg,
                                                 const pk::PieceU* pieces, const List& list, const Tables& tables,
                                                 const void* const* slots, const uint8_t* tiles,
                                                 const pk::TileDesc* tileDescs, float dx, float dy,
                                                 const SceneView& view) {
  const float s = view.scale;
  float rx, ry, X, Y;
  viewPoint(view, dx, dy, rx, ry, X, Y);

  Rgba colour = zeroRgba();
  if (scene.deduvOn != 0) {
    float qx = X, qy = Y;
    if (scene.deduvParallax != 0.0f) {
      // The sheet's texture follows a zoom only partly.
      const float e = maxf(s - scene.deduvParallax, s * scene.deduvParallaxMin);
      qx = (view.x + e * rx) / (1.0f - scene.deduvParallax);
      qy = (view.y + e * ry) / (1.0f - scene.deduvParallax);
    }
    const int32_t t = slotIndex(bg.textureSlot - 1), o = slotIndex(bg.overlaySlot - 1);
    const int32_t w0 = slotIndex(bg.wearSlots[0] - 1), w1 = slotIndex(bg.wearSlots[1] - 1);
    const int32_t w2 = slotIndex(bg.wearSlots[2] - 1), w3 = slotIndex(bg.wearSlots[3] - 1);
    colour = shadeDeduv(bg, qx, qy, tiles, tileDescs[tileIndex(bg.deduvTile)],
                        tileDescs[tileIndex(bg.crinkleTile)], slots[t],
                        tables.pics[t], slots[o], tables.pics[o], slots[w0], tables.pics[w0], slots[w1],
                        tables.pics[w1], slots[w2], tables.pics[w2], slots[w3], tables.pics[w3]);
  }

  return shadeSceneOver(scene, pieces, list, tables, slots, tiles, tileDescs, X, Y, s, colour);
}

VELLORA_HD VELLORA_INLINE Rgba shadeScenePixel(const pk::SceneU& scene, const pk::BackgroundU& bg,
                                               const pk::PieceU* pieces, const Tables& tables,
                                               const void* const* slots, const uint8_t* tiles,
                                               const pk::TileDesc* tileDescs, float dx, float dy,
                                               const SceneView& view) {
  return shadeScenePixelOf(scene, bg, pieces, AllPieces{scene.pieceCount}, tables, slots, tiles, tileDescs, dx, dy,
                           view);
}

// Point of the 1920 x 1080 reference frame the transition frames are drawn for.
VELLORA_HD inline void transitionReference(const pk::SceneU& sc, float px, float py, float& rx, float& ry) {
  rx = (px - sc.frameX) / sc.frameScale + 960.0f;
  ry = (py - sc.frameY) / sc.frameScale + 540.0f;
}

VELLORA_HD inline float reliefBlend(float a, float t, float tint, int32_t multiply, float amount) {
  const float b = multiply != 0 ? a * t * tint : (a < 0.5f ? 2.0f * a * t : 1.0f - 2.0f * (1.0f - a) * (1.0f - t));
  return lerpf(a, b, amount);
}

// The vignette and the label over the scene colour of output pixel centre
// (px, py), (dx, dy) from the frame centre.
VELLORA_HD VELLORA_INLINE Rgba finishScenePixel(const pk::SceneU& sc, const Tables& tables, const void* const* slots,
                                                Rgba colour, float px, float py, float dx, float dy) {
  const float W = sc.width, H = sc.height;
  if (sc.vignette > 0.0f) colour = applyVignette(colour, dx, dy, W, H, sc.vignette, sc.vignetteSoftness);

  if (sc.labelSlot > 0) {
    colour = over(sampleSlot(tables, slots, sc.labelSlot - 1, px - sc.labelX, py - sc.labelY), colour);
  }
  return colour;
}

// finishScenePixel, and the premultiplied clamp of a frame without a sheet.
VELLORA_HD VELLORA_INLINE Rgba finishFramePixel(const pk::SceneU& sc, const Tables& tables, const void* const* slots,
                                                Rgba colour, float px, float py, float dx, float dy) {
  colour = finishScenePixel(sc, tables, slots, colour, px, py, dx, dy);
  // Without a sheet the frame is a layer the host composites as
  // premultiplied: the tiles' highlights on a card's soft rim must not lift
  // its colour above its alpha, or the host shows a light fringe there.
  if (sc.deduvOn == 0) {
    colour = Rgba{minf(colour.r, colour.a), minf(colour.g, colour.a), minf(colour.b, colour.a), colour.a};
  }
  return colour;
}

// Final colour of output pixel centre (px, py), looking at the pieces list
// names (see shadeScenePieces) under both views.
template <class List>
VELLORA_HD VELLORA_INLINE Rgba sceneFramePixelOf(const pk::SceneU& sc, const pk::BackgroundU& bg,
                                                 const pk::PieceU* pieces, const List& list, const Tables& tables,
                                                 const void* const* slots, const uint8_t* tiles,
                                                 const pk::TileDesc* tileDescs, float px, float py) {
  const float W = sc.width, H = sc.height;
  const float dx = px - W / 2.0f, dy = py - H / 2.0f;
  const SceneView viewA{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale};

  Rgba colour;
  if (sc.transitionMode == 0) {
    colour = shadeScenePixelOf(sc, bg, pieces, list, tables, slots, tiles, tileDescs, dx, dy, viewA);
  } else {
    const SceneView viewB{sc.toViewX, sc.toViewY, sc.toViewCos, sc.toViewSin, sc.toViewScale};
    float o, shade = 0.0f;
    Rgba v = zeroRgba();
    if (sc.transitionMode == 1) {
      float rx, ry;
      transitionReference(sc, px, py, rx, ry);
      const Rgba m = sampleSlot(tables, slots, sc.frameSlot < 0 ? 0 : sc.frameSlot, rx * sc.frameUvScale,
                                ry * sc.frameUvScale);
      o = (rx >= 0.0f && rx <= 1920.0f && ry >= 0.0f && ry <= 1080.0f) ? m.r : 1.0f;
      shade = m.b * sc.frameShadow;
      if (sc.frameOverSlot >= 0) v = sampleSlot(tables, slots, sc.frameOverSlot, rx - sc.frameOverX, ry - sc.frameOverY);
    } else {
      const float t = 0.02f * W;
      const float e = (W + 2.0f * t) * sc.wipeProgress - t;
      o = smooth3(clamp01((px - (e - t)) / (2.0f * t)));
    }

    colour = zeroRgba();
    if (o > 0.0f) {
      float qx = px, qy = py;
      if (sc.transitionMode == 1 && sc.displaceSlot >= 1) {
        const int32_t ds = slotIndex(sc.displaceSlot - 1);
        const pk::PicDesc& dd = tables.pics[ds];
        const Rgba d = samplePictureBilinear(slots[ds], dd,
                                             (px - sc.displaceCx) * sc.displaceScale + float(dd.width) / 2.0f,
                                             (py - sc.displaceCy) * sc.displaceScale + float(dd.height) / 2.0f);
        const float c = d.r - d.a * sc.displaceBias;
        qx = px + c * sc.displaceX;
        qy = py + c * sc.displaceY;
      }
      Rgba A = shadeScenePixelOf(sc, bg, pieces, list, tables, slots, tiles, tileDescs, qx - W / 2.0f, qy - H / 2.0f, viewA);
      if (sc.transitionMode == 1 && sc.textureSlot > 0 && sc.textureAmount > 0.0f) {
        float rx, ry;
        transitionReference(sc, qx, qy, rx, ry);
        if (rx >= 0.0f && rx <= 1920.0f && ry >= 0.0f && ry <= 1080.0f) {
          const Rgba T = sampleSlot(tables, slots, sc.textureSlot - 1, sc.textureScale * rx, sc.textureScale * ry);
          A.r = reliefBlend(A.r, T.r, sc.textureTintR, sc.textureMultiply, sc.textureAmount);
          A.g = reliefBlend(A.g, T.g, sc.textureTintG, sc.textureMultiply, sc.textureAmount);
          A.b = reliefBlend(A.b, T.b, sc.textureTintB, sc.textureMultiply, sc.textureAmount);
        }
      }
      colour = Rgba{o * A.r, o * A.g, o * A.b, o * A.a};
    }
    if (o < 1.0f) {
      const Rgba B = shadeScenePixelOf(sc, bg, pieces, list, tables, slots, tiles, tileDescs, dx, dy, viewB);
      const float k = 1.0f - o;
      colour = Rgba{colour.r + k * B.r, colour.g + k * B.g, colour.b + k * B.b, colour.a + k * B.a};
    }
    const float keep = (1.0f - shade) * (1.0f - v.a);
    colour = Rgba{colour.r * keep + v.r, colour.g * keep + v.g, colour.b * keep + v.b,
                  colour.a * (1.0f - v.a) + v.a};
  }

  return finishFramePixel(sc, tables, slots, colour, px, py, dx, dy);
}

// sceneFramePixelOf of a frame without a transition, given the colour the
// scene pixel starts from: the sheet's at the pixel's point through the
// view (shadeDeduv there, when the sheet is on and has no parallax), or
// nothing.
template <class List>
VELLORA_HD VELLORA_INLINE Rgba sceneFramePixelOver(const pk::SceneU& sc, const pk::PieceU* pieces, const List& list,
                                                   const Tables& tables, const void* const* slots,
                                                   const uint8_t* tiles, const pk::TileDesc* tileDescs, float px,
                                                   float py, Rgba sheet) {
  const float W = sc.width, H = sc.height;
  const float dx = px - W / 2.0f, dy = py - H / 2.0f;
  const SceneView view{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale};
  float rx, ry, X, Y;
  viewPoint(view, dx, dy, rx, ry, X, Y);
  const Rgba colour = shadeSceneOver(sc, pieces, list, tables, slots, tiles, tileDescs, X, Y, view.scale, sheet);
  return finishFramePixel(sc, tables, slots, colour, px, py, dx, dy);
}

VELLORA_HD VELLORA_INLINE Rgba sceneFramePixel(const pk::SceneU& sc, const pk::BackgroundU& bg,
                                               const pk::PieceU* pieces, const Tables& tables,
                                               const void* const* slots, const uint8_t* tiles,
                                               const pk::TileDesc* tileDescs, float px, float py) {
  return sceneFramePixelOf(sc, bg, pieces, AllPieces{sc.pieceCount}, tables, slots, tiles, tileDescs, px, py);
}

}  // namespace deduv
