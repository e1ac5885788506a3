#pragma once
// Parameter blocks of a baked scene frame: the scene, one per piece, the print
// pass, the background blur, and the per-slot descriptor tables. Shared with
// the GPU kernels: plain structs, fixed layouts, no C++ library use. Every
// block is zeroed before it is filled, so its bytes can be hashed.
#include <stddef.h>
#include <stdint.h>

#include "deduv/pic_desc.h"

namespace pk {

// View, vignette, chapter transition, label, sheet parallax and lamp.
struct SceneU {
  float width, height;
  float viewX, viewY;
  float viewCos, viewSin;
  float viewScale;  // scene units per pixel
  float vignette, vignetteSoftness;
  int32_t pieceCount;
  int32_t deduvOn;
  int32_t transitionMode;  // 0 none, 1 frame sequence, 2 soft wipe
  int32_t frameSlot, frameOverSlot;  // 0-based slots, -1 none
  float wipeProgress;
  float toViewX, toViewY, toViewCos, toViewSin, toViewScale;
  float frameScale, frameX, frameY, frameUvScale;
  float frameOverX, frameOverY;
  float frameShadow;
  int32_t textureSlot;  // 1-based, 0 none
  int32_t textureMultiply;
  float textureScale, textureAmount, textureTintR, textureTintG, textureTintB;
  int32_t displaceSlot;  // 1-based, 0 none
  float displaceX, displaceY, displaceCx, displaceCy, displaceScale, displaceBias;
  int32_t labelSlot;  // 1-based, 0 none
  float labelX, labelY;
  float deduvParallax, deduvParallaxMin;
  float lightX, lightY, lightRadius, lightStrength, lightWarmth;
  int32_t reserved[10];  // 0; keeps the block at the size the GPU side copies
};

static_assert(sizeof(SceneU) == 244, "SceneU layout is shared with the GPU");
static_assert(offsetof(SceneU, pieceCount) == 9 * 4, "SceneU layout is shared with the GPU");
static_assert(offsetof(SceneU, wipeProgress) == 14 * 4, "SceneU layout is shared with the GPU");
static_assert(offsetof(SceneU, textureSlot) == 27 * 4, "SceneU layout is shared with the GPU");
static_assert(offsetof(SceneU, labelSlot) == 41 * 4, "SceneU layout is shared with the GPU");
static_assert(offsetof(SceneU, lightWarmth) == 50 * 4, "SceneU layout is shared with the GPU");

// Flag bits of PieceU::flags.
enum : int32_t {
  kPieceNoPicture = 1,
  kPieceWriteOn = 2,
  kPieceBare = 4,
  kPieceIdMatte = 16,
  kPieceNoDeduv = 32,
  kPieceOccluder = 64,
};

// One piece of deduv, in drawing order (first = bottom).
struct PieceU {
  float cx, cy;
  float cosA, sinA;
  float picScaleX, picScaleY;  // picture pixels per piece unit
  float outlineScale;          // picture-layout units per piece unit
  float halfW, halfH;
  float margin;
  float tearNoiseA, tearNoiseB, tearNoiseC;
  float noiseCell;
  float tearWidth;
  float edgeUnit;
  float shadowOpacity;
  float shadowDx, shadowDy;
  float shadowSoftness;
  float opacity;
  float deduvR, deduvG, deduvB;
  float edgeShade;
  float crinkleAmount, crinkleScale, crinkleOffsetX, crinkleOffsetY;
  float grainAmount, grainScale, grainOffsetX, grainOffsetY;
  float radius;
  int32_t kind;         // 0 cut-out, 1 clean edge, 2 box
  int32_t pictureSlot;  // 0-based, -1 none
  int32_t seed;
  int32_t crinkleTile, grainTile;
  int32_t flags;
  float revealAt, revealSoftness;
  float penX, penY, penRadius;
  int32_t animSlotA;
  float animXX, animYY, animX0, animY0;
  int32_t animMode;  // 0 plain, 1 two pictures, 2 folded, 3 second picture alone
  int32_t animSlotB;
  float foldX, foldY;
  float foldScale;
  float fold1Cos, fold1Sin, fold2Cos, fold2Sin;
  float foldLength;
  float foldShadeLength;
  float curveAmount;
  float curveFrequency, curveAmplitude, curveOctaves;
  float rimMargin, rimCurve;
  int32_t childA, childB;  // 1-based piece indices, 0 none
  float attachAlpha;
  float edgeReach;
  float boundHalfW, boundHalfH;  // boundHalfW <= 0: no bounds
  float defocus;
  float animXY, animYX;
  int32_t reserved[5];  // 0
};

static_assert(sizeof(PieceU) == 324, "PieceU layout is shared with the GPU");
static_assert(offsetof(PieceU, radius) == 33 * 4, "PieceU layout is shared with the GPU");
static_assert(offsetof(PieceU, kind) == 34 * 4, "PieceU layout is shared with the GPU");
static_assert(offsetof(PieceU, animSlotA) == 45 * 4, "PieceU layout is shared with the GPU");
static_assert(offsetof(PieceU, childA) == 268, "PieceU layout is shared with the GPU");
static_assert(offsetof(PieceU, animYX) == 75 * 4, "PieceU layout is shared with the GPU");

// The print pass: up to three inks with halftone screens.
struct PrintU {
  int32_t on;
  int32_t inkCount;
  int32_t levels;
  int32_t seed;
  float deduvLinear[3];
  float strength;
  float inkR[3], inkG[3], inkB[3];
  float unmix[9];         // [3 * ink + channel]
  float density[9];       // [3 * channel + ink]
  float subsetUnmix[63];  // [9 * (subset - 1) + 3 * ink + channel]
  float screenCos[3], screenSin[3];
  float shiftX[3], shiftY[3];
  float dotSize;
  float mottle;
  float grain;
  float dotCurve;
};

static_assert(sizeof(PrintU) == 456, "PrintU layout is shared with the GPU");
static_assert(offsetof(PrintU, deduvLinear) == 16, "PrintU layout is shared with the GPU");
static_assert(offsetof(PrintU, inkR) == 32, "PrintU layout is shared with the GPU");
static_assert(offsetof(PrintU, subsetUnmix) == 140, "PrintU layout is shared with the GPU");
static_assert(offsetof(PrintU, dotSize) == 440, "PrintU layout is shared with the GPU");

// The background blur; the draw sets vertical per pass on its own copy.
struct BlurU {
  float sigma;
  int32_t radius;
  int32_t vertical;
  int32_t reserved;  // 0
  float vignette, vignetteSoftness;
  float width, height;
};

static_assert(sizeof(BlurU) == 32, "BlurU layout is shared with the GPU");
static_assert(offsetof(BlurU, vignette) == 16, "BlurU layout is shared with the GPU");

// The first eight fields of a picture's outline, as kernels read them.
struct OutlineDesc {
  int32_t cellsX, cellsY;
  int32_t valid;
  int32_t kind;
  float originX, originY;
  float cellSize, invCellSize;
};

static_assert(sizeof(OutlineDesc) == 32, "OutlineDesc layout is shared with the GPU");
static_assert(offsetof(OutlineDesc, originX) == 16, "OutlineDesc layout is shared with the GPU");

}  // namespace pk

namespace deduv {

inline constexpr int kSceneSlots = 256;
inline constexpr int kMaxScenePieces = 256;

// Per picture slot: how to read its pixels and its outline field.
struct Tables {
  pk::PicDesc pics[kSceneSlots];
  pk::OutlineDesc outlines[kSceneSlots];
};

static_assert(sizeof(Tables) == 12288, "Tables layout is shared with the GPU");
static_assert(offsetof(Tables, outlines) == 4096, "Tables layout is shared with the GPU");

}  // namespace deduv
