#pragma once
// The tearing transitions' per-frame block, filled by the transition plan
// and read by the CPU shader and edgeWipeKernel alike (passed by value).
// Shared with the GPU kernels: keep it a plain struct with no C++ library use.
#include <stddef.h>
#include <stdint.h>

#include "deduv/pic_desc.h"

namespace pk {

// Picture slots of a plan.
enum EdgeWipeSlot : int32_t {
  kWipeDeduv = 0,    // torn-paper pose (premultiplied); the texture for a background pose
  kWipeMatte = 1,    // red: the old shot still shows
  kWipeShadow = 2,   // blue: the paper's shade (the matte, or its blurred copy)
  kWipeTexture = 3,  // texture laid over the paper
  kWipeRelief = 4,   // relief of relief styles, else the texture
  kWipeMap = 5,      // displacement map, else the texture
  kWipeTexture2 = 6, // the texture again, through the second placement
  kWipeSlots = 7,
};

// Matte modes: a matte picture, or a background matte that covers the
// 1920 x 1080 reference frame (1) or nothing (2).
enum EdgeWipeMatteMode : int32_t { kMattePicture = 0, kMatteFull = 1, kMatteNone = 2 };

struct EdgeWipeU {
  float frameW, frameH;          // 0: output size, pixels
  float deduvSize;               // 8: reference pixels -> frame pixels
  float deduvCx, deduvCy;        // 12: where the reference centre (960, 540) lands
  int32_t deduvFlip;             // 20
  int32_t matteMode;             // 24: EdgeWipeMatteMode
  int32_t deduvIsPicture;        // 28: 0 for a background pose (no paper)
  float texSize;                 // 32
  float texCx, texCy;            // 36
  int32_t texHalfTurn;           // 44
  int32_t texFlipX, texFlipY;    // 48
  int32_t texMirrorEdges;        // 56
  float texGain[3];              // 60
  float texBlend;                // 72: texture blend on the paper
  float tint[3];                 // 76: tear tint gains
  float reliefBlend;             // 88
  int32_t hasFlap;               // 92
  int32_t tex2HalfTurn;          // 96
  int32_t tex2FlipX, tex2FlipY;  // 100
  int32_t tex2MirrorEdges;       // 108
  float tex2Size;                // 112
  float tex2Cx, tex2Cy;          // 116
  float tex2Gain[3];             // 124
  float tex2Blend;               // 136
  float shadeBlend;              // 140
  int32_t rippleOn;              // 144
  int32_t rippleStraight;        // 148: 1 offsets along fixed axes, 0 radial
  int32_t rippleUnscaled;        // 152: always 1
  float mapSize;                 // 156
  float mapCx, mapCy;            // 160
  float mapCanvasLevel;          // 168
  float rippleXOffset, rippleYOffset;  // 172
  float rippleOffset;            // 180
  float rippleXRefraction;       // 184: frame pixels
  float rippleYRefraction;       // 188: frame pixels (scaled by the width too)
  float rippleStrength;          // 192
  float rippleCx, rippleCy;      // 196
  PicDesc pics[kWipeSlots];      // 204
};

static_assert(sizeof(EdgeWipeU) == 316, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, matteMode) == 24, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, texSize) == 32, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, texGain) == 60, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, tint) == 76, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, hasFlap) == 92, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, tex2Size) == 112, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, tex2Blend) == 136, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, rippleOn) == 144, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, mapSize) == 156, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, rippleXRefraction) == 184, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, rippleCy) == 200, "EdgeWipeU layout is shared with the GPU");
static_assert(offsetof(EdgeWipeU, pics) == 204, "EdgeWipeU layout is shared with the GPU");

// The seven slots' pixels (device pointers on the GPU), in slot order.
struct EdgeWipePics {
  const void* p[kWipeSlots];
};
static_assert(sizeof(EdgeWipePics) == 56, "EdgeWipePics layout is shared with the GPU");

}  // namespace pk
