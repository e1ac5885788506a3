#pragma once
// Parameter blocks of the camera and canvas-move effects, filled once per
// frame on the CPU and read per pixel by the CPU rows and the kernels alike.
// Shared with the GPU kernels: plain structs of 32-bit fields, no C++ library
// use, zeroed before they are filled.
#include <stddef.h>
#include <stdint.h>

namespace pk {

// Hand-held stop-motion camera: a rotation and shift about the frame centre,
// a zoom that keeps the frame covered, and a vignette. Lengths in pixels.
struct CameraU {
  float width, height;        // render size W, H
  float centreX, centreY;     // W / 2, H / 2
  float cosA, sinA;           // of the shake angle
  float zoom;                 // 1 / max(cover, 1): at most 1
  float offsetX, offsetY;     // shift of the held pose
  float vignette;             // amount; off at 0 or less
  float vignetteSoftness;     // 0 hard ring .. 1 wide falloff
  int32_t reserved;           // 0
};

static_assert(sizeof(CameraU) == 48, "CameraU layout is shared with the GPU");
static_assert(offsetof(CameraU, cosA) == 4 * 4, "CameraU layout is shared with the GPU");
static_assert(offsetof(CameraU, vignette) == 9 * 4, "CameraU layout is shared with the GPU");

inline constexpr int32_t kCanvasMaxTaps = 16;

// One frame of the canvas move: where the sheet lies for each motion-blur
// tap, the seam between the outgoing (From) and incoming (To) screens, and
// the swing. Flags are 0 or 1.
struct CanvasMoveU {
  float width, height;        // render size W, H
  int32_t tapCount;           // 1 .. 16 (the pixel clamps it again)
  int32_t wrapSample;         // sources wrap around themselves (one endless sheet)
  int32_t wrapFrame;          // swung positions wrap into the frame
  int32_t seam;               // a one-pixel soft seam splits From and To
  int32_t draft;              // lay the result over flat deduv grey
  int32_t reserved0;          // 0
  float cosSwing, sinSwing;   // rotation of the canvas about the frame centre
  float splitX, splitY;       // a point on the seam, pixels
  float directionX, directionY;  // unit direction of travel, pixels
  float deduvFill;            // 1 on the background layer, else 0
  int32_t reserved1;          // 0
  float fromTaps[2 * kCanvasMaxTaps];  // (x, y) offset of From per tap, pixels
  float toTaps[2 * kCanvasMaxTaps];    // (x, y) offset of To per tap, pixels
};

static_assert(sizeof(CanvasMoveU) == 320, "CanvasMoveU layout is shared with the GPU");
static_assert(offsetof(CanvasMoveU, cosSwing) == 8 * 4, "CanvasMoveU layout is shared with the GPU");
static_assert(offsetof(CanvasMoveU, deduvFill) == 14 * 4, "CanvasMoveU layout is shared with the GPU");
static_assert(offsetof(CanvasMoveU, fromTaps) == 16 * 4, "CanvasMoveU layout is shared with the GPU");
static_assert(offsetof(CanvasMoveU, toTaps) == 48 * 4, "CanvasMoveU layout is shared with the GPU");

}  // namespace pk
