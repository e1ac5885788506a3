#pragma once
// Views and parameter blocks of the rig's image operations, as the CPU rig
// and the rig kernels receive them (by value). Plain structs, no C++ library.
#include <stddef.h>
#include <stdint.h>

namespace pk {

// A read-only view of a rig image. Float pixels cover the data window
// (x0, y0, width, height) densely; a bake is 8-bit RGBA over the full size.
struct RView {
  const float* pixels;    // null for a bake or no image
  const uint8_t* bake;    // 8-bit premultiplied RGBA, rows of bakeStride bytes
  int32_t fullWidth, fullHeight;
  int32_t x0, y0, width, height;
  int32_t bakeStride;
  int32_t empty;          // 1: transparent everywhere
};
static_assert(sizeof(RView) == 48, "RView layout is shared with the GPU");
static_assert(offsetof(RView, fullWidth) == 16, "RView layout is shared with the GPU");
static_assert(offsetof(RView, empty) == 44, "RView layout is shared with the GPU");

struct RBackU {
  float red, green, blue, alpha;  // premultiplied colour
  int32_t invertMask;
  int32_t reserved[3];
};
static_assert(sizeof(RBackU) == 32, "RBackU layout is shared with the GPU");

struct RRectU {
  float centreX, centreY;        // frame pixels
  float halfWidth, halfHeight;   // frame pixels
  float cornerRadius, softness;  // frame pixels
  int32_t invert;
  int32_t reserved;
};
static_assert(sizeof(RRectU) == 32, "RRectU layout is shared with the GPU");
static_assert(offsetof(RRectU, invert) == 24, "RRectU layout is shared with the GPU");

struct RBitU {
  int32_t invert;
  int32_t reserved[3];
};
static_assert(sizeof(RBitU) == 16, "RBitU layout is shared with the GPU");

// Edge modes of the merge's foreground outside its image.
enum RigEdge : int32_t { kEdgeCanvas = 0, kEdgeWrap = 1, kEdgeDuplicate = 2, kEdgeMirror = 3 };
enum RigOperator : int32_t { kOpOver = 0, kOpIn = 1, kOpAtop = 2, kOpMask = 3 };
enum RigApply : int32_t { kApplyNormal = 0, kApplySoftLight = 1, kApplyScreen = 2, kApplyMultiply = 3 };

struct RMergeU {
  float centreX, centreY;      // foreground centre, frame pixels
  float size, cosA, sinA;
  float fgWidth, fgHeight;     // foreground frame size, pixels
  float blend, gain;
  int32_t flipX, flipY;
  int32_t edges;               // RigEdge
  int32_t op;                  // RigOperator
  int32_t applyMode;           // RigApply
  int32_t identity;            // 1: foreground read pixel for pixel
  int32_t invertMask;
};
static_assert(sizeof(RMergeU) == 64, "RMergeU layout is shared with the GPU");
static_assert(offsetof(RMergeU, flipX) == 36, "RMergeU layout is shared with the GPU");

struct RGainU {
  float red, green, blue, alpha;
  float blend;
  int32_t invertMask;
  int32_t reserved[2];
};
static_assert(sizeof(RGainU) == 32, "RGainU layout is shared with the GPU");

struct RCropU {
  int32_t offsetX, offsetY;  // pixels into the source
  int32_t reserved[2];
};
static_assert(sizeof(RCropU) == 16, "RCropU layout is shared with the GPU");

struct RScaleU {
  float scaleX, scaleY;
  int32_t reserved[2];
};
static_assert(sizeof(RScaleU) == 16, "RScaleU layout is shared with the GPU");

// h maps a frame pixel centre (X, Y, 1) to the unit square up to a factor.
struct RCornerU {
  float h[9];
  int32_t valid;
  int32_t reserved[2];
};
static_assert(sizeof(RCornerU) == 48, "RCornerU layout is shared with the GPU");
static_assert(offsetof(RCornerU, valid) == 36, "RCornerU layout is shared with the GPU");

struct RShSrcU {
  float shiftX, shiftY;   // source pixels
  int32_t factor;         // supersampling n: output is 1/n of the source
  int32_t startX, startY; // source pixel of output pixel (0, 0)
  int32_t reserved[3];
};
static_assert(sizeof(RShSrcU) == 32, "RShSrcU layout is shared with the GPU");

struct RShCompU {
  float shadowOpacity, fade, fgOpacity;
  int32_t factor;                       // shadow scale
  int32_t shadowWidth, shadowHeight;
  int32_t shadowX0, shadowY0;
  int32_t hasForeground, hasShadow;
  int32_t reserved[2];
};
static_assert(sizeof(RShCompU) == 48, "RShCompU layout is shared with the GPU");
static_assert(offsetof(RShCompU, hasShadow) == 36, "RShCompU layout is shared with the GPU");

}  // namespace pk
