#pragma once
// The letters effect's parameter blocks, passed by value to its kernels and
// read by the CPU loops alike. Plain structs, 32-bit fields, little-endian.
#include <stddef.h>
#include <stdint.h>

#include "deduv/pic_desc.h"

namespace pk {

inline constexpr int kLetterSlots = 20;

// One letter slot, in word-space pixels (x right, y up).
struct LetterRec {
  float cx, cy;     // centre
  float inv;        // atlas pixels per word-space pixel (1 / size)
  float cosA, sinA; // the letter's own tilt
  float cellX;      // first column of the cut-out's cell in its page: (cell % 12) * 288
  float box[4];     // x0, y0, x1, y1: centre -/+ (size * 144 * sqrt 2 + 2)
  int32_t slot;     // entry in LettersPics
  int32_t active;   // 1 drawn, 0 skipped
  int32_t reserved[2];
};

struct LettersU {
  LetterRec letters[kLetterSlots];
  int32_t count;       // always 20
  int32_t textureOn;   // 0 / 1
  int32_t grainOn;
  int32_t shadowOn;
  float centreX, centreY;  // word centre, pixels
  float wanderX, wanderY;  // pixels
  float tiltCos, tiltSin;  // word tilt
  float fit;               // word-space pixels per output pixel
  int32_t reserved0;
  float texScale;          // tile pixels per word-space pixel
  float texOffX, texOffY;  // pixels
  float texStrength;
  float grainScale;
  float grainOffX, grainOffY;
  float grainStrength;
  float colour;            // 1 colour, 0 black and white
  float tintAmount;
  float tint[3];
  float shadowOffX, shadowOffY;  // pixels
  float shadowStrength;
  float shadowBlur;              // Gaussian sigma, pixels
  float wordBox[4];              // x0, y0, x1, y1 in word space
  int32_t reserved1[3];
  int32_t deduvTile;             // crinkle tile 0..8
  int32_t grainTile;             // 9
  int32_t sampleCount;           // motion samples: 1 or 4
  int32_t reserved2;
  float mats[4][6];              // output pixel -> word image: u = a x + b y + c, v = d x + e y + f
  float weights[4];
  int32_t reserved3[4];
};

// The atlas page of each slot: addresses (host or device), then descriptors.
// A slot without a page has address 0 and a zero descriptor.
struct alignas(8) LettersPics {
  uint64_t pixels[kLetterSlots];
  PicDesc pages[kLetterSlots];
};

static_assert(sizeof(LetterRec) == 56, "LetterRec layout is shared with the GPU");
static_assert(offsetof(LetterRec, cellX) == 20 && offsetof(LetterRec, box) == 24, "LetterRec layout");
static_assert(offsetof(LetterRec, slot) == 40 && offsetof(LetterRec, active) == 44, "LetterRec layout");
static_assert(sizeof(LettersU) == 1408, "LettersU layout is shared with the GPU");
static_assert(offsetof(LettersU, count) == 1120, "LettersU layout");
static_assert(offsetof(LettersU, centreX) == 1136, "LettersU layout");
static_assert(offsetof(LettersU, fit) == 1160, "LettersU layout");
static_assert(offsetof(LettersU, texScale) == 1168, "LettersU layout");
static_assert(offsetof(LettersU, grainScale) == 1184, "LettersU layout");
static_assert(offsetof(LettersU, colour) == 1200, "LettersU layout");
static_assert(offsetof(LettersU, tint) == 1208, "LettersU layout");
static_assert(offsetof(LettersU, shadowOffX) == 1220, "LettersU layout");
static_assert(offsetof(LettersU, shadowBlur) == 1232, "LettersU layout");
static_assert(offsetof(LettersU, wordBox) == 1236, "LettersU layout");
static_assert(offsetof(LettersU, deduvTile) == 1264, "LettersU layout");
static_assert(offsetof(LettersU, sampleCount) == 1272, "LettersU layout");
static_assert(offsetof(LettersU, mats) == 1280, "LettersU layout");
static_assert(offsetof(LettersU, weights) == 1376, "LettersU layout");
static_assert(sizeof(LettersPics) == 480, "LettersPics layout is shared with the GPU");
static_assert(offsetof(LettersPics, pages) == 160, "LettersPics layout");

}  // namespace pk
