#pragma once
// The background block of a scene frame: how the deduv sheet behind a scene
// is shaded. Shared with the GPU kernels: a plain struct, fixed layout.
#include <stddef.h>
#include <stdint.h>

namespace pk {

struct BackgroundU {
  float width, height;
  float centreX, centreY;
  float cosA, sinA;
  float viewScale;
  float offsetX, offsetY;
  float deduvR, deduvG, deduvB;
  float grainBase, grainGain;
  float deduvTileScaleX, deduvTileScaleY;
  float deduvTileOffsetX, deduvTileOffsetY;
  float crinkleAmount;
  float crinkleScaleX, crinkleScaleY;
  float crinkleOffsetX, crinkleOffsetY;
  float mottle;
  float cellScaleX, cellScaleY;
  int32_t cellsX, cellsY;
  float lineKind;
  float lineSpacing;
  float lineR, lineG, lineB;
  float lineOpacity;
  float vignette, vignetteSoftness;
  int32_t canvasMode;
  int32_t deduvTile;
  int32_t crinkleTile;
  int32_t stainStyle;
  float marginKind;
  float marginR, marginG, marginB;
  float stains, scratches, dust;
  float darkDeduv;
  int32_t textureSlot;  // 1-based picture slots; below 1 = none
  int32_t overlaySlot;
  float textureScaleX;
  float textureTintR, textureTintG, textureTintB;
  float overlayScaleX;
  float overlayAmount;
  float grainShiftX, grainShiftY;
  float flickerX, flickerY;
  int32_t wearSlots[4];  // stains, scratches, dust, mottle
  float wearAmounts[4];
  float textureScaleY, overlayScaleY;
};

static_assert(sizeof(BackgroundU) == 70 * 4, "BackgroundU layout is shared with the GPU");
static_assert(offsetof(BackgroundU, cellsX) == 26 * 4, "BackgroundU layout is shared with the GPU");
static_assert(offsetof(BackgroundU, canvasMode) == 36 * 4, "BackgroundU layout is shared with the GPU");
static_assert(offsetof(BackgroundU, textureSlot) == 48 * 4, "BackgroundU layout is shared with the GPU");
static_assert(offsetof(BackgroundU, wearSlots) == 60 * 4, "BackgroundU layout is shared with the GPU");

}  // namespace pk
