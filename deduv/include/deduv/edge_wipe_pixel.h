#pragma once
// One pixel of a tearing transition: the old shot on a torn paper piece
// (paper texture, tint, relief, shade, ripple) over the new shot. The CPU
// row loop and edgeWipeKernel both call edgeWipePixel, so the two paths give
// the same floats. No allocation, no library calls beyond the float maths.
#include "deduv/edge_wipe_block.h"
#include "deduv/hd.h"
#include "deduv/piece_shading.h"
#include "deduv/sampling.h"

namespace deduv {

// Not-a-number comes out as lo, so no sample index is ever made from one.
VELLORA_HD inline float wipeClamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
VELLORA_HD inline float wipeSat(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

VELLORA_HD inline float overlayBlend(float a, float b) {
  return a <= 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
}

// Where a texture placed in frame pixels by its centre and size is read at
// frame point (x, y); false outside it (without mirrored edges), where it
// reads a neutral white.
VELLORA_HD inline bool styleTexturePoint(const pk::PicDesc& pic, float x, float y, float cx, float cy, float size,
                                         int32_t halfTurn, int32_t flipX, int32_t flipY, int32_t mirrorEdges,
                                         float& tx, float& ty) {
  float u = (x - cx) / size, v = (y - cy) / size;
  if (halfTurn != 0) {
    u = -u;
    v = -v;
  }
  if (flipX != 0) u = -u;
  if (flipY != 0) v = -v;
  const float wp = float(pic.width), hp = float(pic.height);
  tx = wp * 0.5f + u;
  ty = hp * 0.5f + v;
  if (mirrorEdges != 0) {
    tx = tx - 2.0f * wp * floorf(tx / (2.0f * wp));
    if (tx >= wp) tx = 2.0f * wp - tx;
    ty = ty - 2.0f * hp * floorf(ty / (2.0f * hp));
    if (ty >= hp) ty = 2.0f * hp - ty;
  } else if (tx < 0.0f || ty < 0.0f || tx > wp || ty > hp) {
    return false;
  }
  tx = wipeClamp(tx, 0.5f, wp - 0.5f);
  ty = wipeClamp(ty, 0.5f, hp - 0.5f);
  return true;
}

// A texture placed in frame pixels by its centre and size; outside it (and
// without mirrored edges) a neutral white.
VELLORA_HD inline Rgba sampleStyleTexture(const void* pixels, const pk::PicDesc& pic, float x, float y, float cx,
                                          float cy, float size, int32_t halfTurn, int32_t flipX, int32_t flipY,
                                          int32_t mirrorEdges) {
  float tx, ty;
  if (!styleTexturePoint(pic, x, y, cx, cy, size, halfTurn, flipX, flipY, mirrorEdges, tx, ty))
    return Rgba{1.0f, 1.0f, 1.0f, 1.0f};
  return samplePictureBilinear(pixels, pic, tx, ty);
}

// Frame pixel -> 1920 x 1080 reference pixel of the poses, mattes and relief.
VELLORA_HD inline void wipeDeduvSpace(const pk::EdgeWipeU& U, float x, float y, float& pu, float& pv) {
  float u = (x - U.deduvCx) / U.deduvSize;
  if (U.deduvFlip != 0) u = -u;
  pu = u + 960.0f;
  pv = (y - U.deduvCy) / U.deduvSize + 540.0f;
}

// How edgeWipePixel reads a picture slot. The CPU may pass a sampler that
// answers some samples without reading the texels, but only with the floats
// samplePictureBilinear would give.
struct PlainSlotSampler {
  VELLORA_HD Rgba operator()(int32_t slot, const void* pixels, const pk::PicDesc& pic, float x, float y) const {
    return samplePictureBilinear(pixels, pic, x, y);
  }
};

// Whether the new shot shows under matte m, the piece and the paper, and
// its weight w there (read only when it shows).
VELLORA_HD inline bool wipeNewShows(float m, const Rgba& piece, const Rgba& paper, float& w) {
  const float A = piece.a + 2.0f * paper.a;
  const float e = (1.0f - wipeSat((m - 0.998f) / 0.001f)) * (1.0f - wipeSat((paper.a - 0.998f) / 0.001f));
  const float f = 1.0f - wipeSat(A);
  w = e * f;
  return e > 0.0f && f > 0.0f;
}

// The piece and the paper over the new shot I (I unused unless shows), for
// shadow s.
VELLORA_HD inline Rgba wipeOverNewShot(const pk::EdgeWipeU& U, float s, const Rgba& piece, const Rgba& paper,
                                       bool shows, float w, const Rgba& I) {
  // The paper's alpha counts twice.
  Rgba out = Rgba{piece.r + paper.r, piece.g + paper.g, piece.b + paper.b, 0.0f};
  float A = piece.a + 2.0f * paper.a;
  if (shows) {
    const float d = s * U.shadeBlend;
    out.r += (1.0f - d) * I.r * w;
    out.g += (1.0f - d) * I.g * w;
    out.b += (1.0f - d) * I.b * w;
    A += ((1.0f - I.a) * d + I.a) * w;
  }
  out.a = wipeSat(A);
  return out;
}

// The end of edgeWipePixel: the piece and the paper over the new shot, for
// matte m and shadow s. The CPU rows call it with all of them zero where no
// piece, paper or shadow reaches.
VELLORA_HD inline Rgba edgeWipeOverNew(const pk::EdgeWipeU& U, float m, float s, const Rgba& piece, const Rgba& paper,
                                       float px, float py, const float* to, const pk::ImgDesc& toDesc) {
  // The new shot shows where neither the matte nor the paper cover it.
  float w;
  const bool shows = wipeNewShows(m, piece, paper, w);
  Rgba I = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  if (shows) I = sampleImageBilinear(to, toDesc, px, py);
  return wipeOverNewShot(U, s, piece, paper, shows, w, I);
}

// Matte m (the old shot's share) and shadow s at reference point (pu, pv).
template <class Sampler>
VELLORA_HD inline void wipeMatte(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, float pu, float pv,
                                 const Sampler& sample, float& m, float& s) {
  if (U.matteMode == pk::kMattePicture) {
    const Rgba mt = sample(pk::kWipeMatte, P.p[pk::kWipeMatte], U.pics[pk::kWipeMatte], pu, pv);
    m = mt.r;
    // Without a shadow blur the shadow is the matte itself: one sample serves both.
    s = P.p[pk::kWipeShadow] == P.p[pk::kWipeMatte]
            ? mt.b
            : sample(pk::kWipeShadow, P.p[pk::kWipeShadow], U.pics[pk::kWipeShadow], pu, pv).b;
  } else {
    s = 0.0f;
    m = (U.matteMode == pk::kMatteFull && pu >= 0.0f && pu <= 1920.0f && pv >= 0.0f && pv <= 1080.0f) ? 1.0f : 0.0f;
  }
}

// Whether the pose's sample p puts paper there.
VELLORA_HD inline bool wipeHasPaper(const Rgba& p) { return p.r > 0.0f || p.g > 0.0f || p.b > 0.0f || p.a > 0.0f; }

// The paper from the pose's sample p and the texture's t: textured and tinted.
VELLORA_HD inline Rgba wipePaperColour(const pk::EdgeWipeU& U, const Rgba& t, const Rgba& p) {
  return Rgba{((t.r * p.r * U.texGain[0] - p.r) * U.texBlend + p.r) * U.tint[0],
              ((t.g * p.g * U.texGain[1] - p.g) * U.texBlend + p.g) * U.tint[1],
              ((t.b * p.b * U.texGain[2] - p.b) * U.texBlend + p.b) * U.tint[2], p.a};
}

// The paper on top at frame pixel (px, py), reference point (pu, pv):
// textured and tinted.
template <class Sampler>
VELLORA_HD inline Rgba wipePaper(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, float px, float py, float pu,
                                 float pv, const Sampler& sample) {
  Rgba paper = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  if (U.deduvIsPicture != 0) {
    const Rgba p = sample(pk::kWipeDeduv, P.p[pk::kWipeDeduv], U.pics[pk::kWipeDeduv], pu, pv);
    if (wipeHasPaper(p)) {
      const Rgba t = sampleStyleTexture(P.p[pk::kWipeTexture], U.pics[pk::kWipeTexture], px, py, U.texCx, U.texCy,
                                        U.texSize, U.texHalfTurn, U.texFlipX, U.texFlipY, U.texMirrorEdges);
      paper = wipePaperColour(U, t, p);
    }
  }
  return paper;
}

// Where the ripple map is read for frame pixel (px, py).
VELLORA_HD inline void wipeMapPoint(const pk::EdgeWipeU& U, float px, float py, float& x, float& y) {
  const pk::PicDesc& md = U.pics[pk::kWipeMap];
  x = (px - U.mapCx) / U.mapSize + 0.5f * float(md.width);
  y = (py - U.mapCy) / U.mapSize + 0.5f * float(md.height);
}

// The piece's read point (qx, qy) for frame pixel (px, py), moved by the
// ripple map's sample M.
VELLORA_HD inline void wipeRipple(const pk::EdgeWipeU& U, const Rgba& M, float px, float py, float& qx, float& qy) {
  qx = px;
  qy = py;
  const float g = (1.0f - M.a) * U.mapCanvasLevel + M.r;
  if (U.rippleStraight != 0) {
    qx = px + (g + U.rippleXOffset) * U.rippleXRefraction;
    qy = py + (g + U.rippleYOffset) * U.rippleYRefraction;
  } else {
    const float dx = px - U.rippleCx, dy = py - U.rippleCy;
    const float r = sqrtf(dx * dx + dy * dy);
    if (r > 0.0f) {
      float k = (g + U.rippleOffset) * U.rippleStrength;
      if (U.rippleUnscaled == 0) k = k / r;
      qx = px + k * dx;
      qy = py + k * dy;
    }
  }
}

// The old shot's texture through the second placement, on the piece's sample S.
VELLORA_HD inline void wipeFlap(const pk::EdgeWipeU& U, const Rgba& t2, Rgba& S) {
  S.r = (S.r * t2.r * U.tex2Gain[0] - S.r) * U.tex2Blend + S.r;
  S.g = (S.g * t2.g * U.tex2Gain[1] - S.g) * U.tex2Blend + S.g;
  S.b = (S.b * t2.b * U.tex2Gain[2] - S.b) * U.tex2Blend + S.b;
}

// Whether the piece with old-shot alpha sa takes the relief.
VELLORA_HD inline bool wipeReliefOn(const pk::EdgeWipeU& U, float sa) { return U.reliefBlend > 0.0f && sa > 0.0f; }

// The relief sample R overlaid on the piece's S; gives the piece's alpha.
VELLORA_HD inline float wipeRelief(const pk::EdgeWipeU& U, const Rgba& R, Rgba& S) {
  const float sa = S.a;
  const float o = (1.0f - R.a) * 0.5f + R.r;
  const float w = sa * U.reliefBlend;
  const float inv = 1.0f / sa;
  S.r = S.r + (overlayBlend(S.r * inv, o) * sa + (1.0f - sa) * o - S.r) * w;
  S.g = S.g + (overlayBlend(S.g * inv, o) * sa + (1.0f - sa) * o - S.g) * w;
  S.b = S.b + (overlayBlend(S.b * inv, o) * sa + (1.0f - sa) * o - S.b) * w;
  return sa + w * (1.0f - sa);
}

// The torn piece from its shaded sample S (alpha a), shadow s and matte m.
VELLORA_HD inline Rgba wipePiece(const pk::EdgeWipeU& U, const Rgba& S, float a, float s, float m) {
  const float d = s * U.shadeBlend;
  return Rgba{S.r * (1.0f - d) * m, S.g * (1.0f - d) * m, S.b * (1.0f - d) * m, ((1.0f - a) * d + a) * m};
}

template <class Sampler = PlainSlotSampler>
VELLORA_HD inline Rgba edgeWipePixel(const pk::EdgeWipeU& U, const pk::EdgeWipePics& P, float px, float py,
                                     const float* from, const pk::ImgDesc& fromDesc, const float* to,
                                     const pk::ImgDesc& toDesc, const Sampler& sample = Sampler()) {
  float pu, pv;
  wipeDeduvSpace(U, px, py, pu, pv);
  float m, s;
  wipeMatte(U, P, pu, pv, sample, m, s);
  const Rgba paper = wipePaper(U, P, px, py, pu, pv, sample);

  // The torn piece: the old shot where the matte keeps it.
  Rgba piece = Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  if (m > 0.0f) {
    float qx = px, qy = py;
    if (U.rippleOn != 0) {
      float mx, my;
      wipeMapPoint(U, px, py, mx, my);
      const Rgba M = samplePictureBilinear(P.p[pk::kWipeMap], U.pics[pk::kWipeMap], mx, my);
      wipeRipple(U, M, px, py, qx, qy);
    }
    const float sx = wipeClamp(qx, float(fromDesc.x0) + 0.5f, float(fromDesc.x1) - 0.5f);
    const float sy = wipeClamp(qy, float(fromDesc.y0) + 0.5f, float(fromDesc.y1) - 0.5f);
    Rgba S = sampleImageBilinear(from, fromDesc, sx, sy);
    if (U.hasFlap != 0 && U.tex2Blend != 0.0f) {
      const Rgba t2 = sampleStyleTexture(P.p[pk::kWipeTexture2], U.pics[pk::kWipeTexture2], qx, qy, U.tex2Cx,
                                         U.tex2Cy, U.tex2Size, U.tex2HalfTurn, U.tex2FlipX, U.tex2FlipY,
                                         U.tex2MirrorEdges);
      wipeFlap(U, t2, S);
    }
    float a = S.a;
    if (wipeReliefOn(U, S.a)) {
      float ru, rv;
      wipeDeduvSpace(U, qx, qy, ru, rv);
      const Rgba R = sample(pk::kWipeRelief, P.p[pk::kWipeRelief], U.pics[pk::kWipeRelief], ru, rv);
      a = wipeRelief(U, R, S);
    }
    piece = wipePiece(U, S, a, s, m);
  }

  return edgeWipeOverNew(U, m, s, piece, paper, px, py, to, toDesc);
}

}  // namespace deduv
