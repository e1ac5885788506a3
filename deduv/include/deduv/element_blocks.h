#pragma once
// Parameter blocks of the element's keyer and move passes, filled on the CPU
// side and read by the CPU rows and the GPU kernels alike: plain structs,
// fixed layouts, no C++ library use.
#include <stddef.h>
#include <stdint.h>

namespace pkk {

// One key of a green, blue or custom-coloured screen. Colours are straight
// (unpremultiplied) 0..1 values.
struct KeyerU {
  int32_t enabled;           // 0: the pass copies its input
  float keyR, keyG, keyB;    // screen colour the despill subtracts
  int32_t dominant;          // screen colour's strongest weighted channel: 0 red, 1 green, 2 blue
  float tolerance;           // matte gain: how hard the screen difference removes
  float balance;             // weight of the first other channel against the second, 0..1
  float invSpread;           // 1 / the screen colour's own difference; 0 keys nothing
  float weightR, weightG, weightB;
  int32_t despill;           // non-zero: subtract the screen colour from see-through pixels
  int32_t erodePixels;       // matte radius: < 0 shrinks, > 0 grows, 0 none (read by the pass driver)
  float protect;             // blue screens: keeps colours whose other channels are bright
};

static_assert(sizeof(KeyerU) == 56, "KeyerU layout is shared with the GPU");
static_assert(offsetof(KeyerU, dominant) == 16, "KeyerU layout is shared with the GPU");
static_assert(offsetof(KeyerU, weightR) == 32, "KeyerU layout is shared with the GPU");
static_assert(offsetof(KeyerU, erodePixels) == 48, "KeyerU layout is shared with the GPU");

}  // namespace pkk

namespace pka {

// The inverse map of one move pose: output pixel centre (X, Y) reads the
// source at (xx X + xy Y + tx - 0.5, yx X + yy Y + ty - 0.5).
struct MoveTap {
  float xx, xy, yx, yy;
  float tx, ty;
  int32_t hidden;    // non-zero: adds nothing but still counts in the divisor
  int32_t reserved;  // 0
};

// Up to nine taps averaged: one for a stop-motion pose, nine spread in time
// for a smooth move's motion blur.
struct MoveU {
  int32_t count;  // 0, 1 or 9
  MoveTap taps[9];
};

static_assert(sizeof(MoveTap) == 32, "MoveTap layout is shared with the GPU");
static_assert(offsetof(MoveTap, hidden) == 24, "MoveTap layout is shared with the GPU");
static_assert(sizeof(MoveU) == 292, "MoveU layout is shared with the GPU");
static_assert(offsetof(MoveU, taps) == 4, "MoveU layout is shared with the GPU");

}  // namespace pka
