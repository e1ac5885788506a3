#pragma once
// The per-pixel paint steps of the rasteriser: value noise, the paint colour
// of a command, deduv shading of edge fills and the texture layers.
#include <cstdint>

#include "film/vector/tile_frame.h"

namespace sl {

// Lattice value noise in [0, 1).
float valueNoise(float u, float v);
// valueNoise at n points: the same values, several at a time.
void valueNoiseRow(const float* u, const float* v, float* out, int n);
// valueNoise(u[k], j) at n points on the lattice line v = j (an integer):
// the same values, without the next line's terms, which are all 0 there.
void valueNoiseRowOnLine(const float* u, std::int32_t j, float* out, int n);
// The lattice value at integer (a, b); also the rasteriser's pixel hash.
float latticeValue(std::int32_t a, std::int32_t b);

// Unpremultiplied colour of cmd at pixel centre (px, py).
Shade paintColor(const TileCmd& cmd, float px, float py, const std::uint8_t* pictures, const std::uint8_t* atlas);
// Adds weight times the bilinear sample of the atlas at atlas pixel (u, v),
// clamped to cmd's tile (atlasX, atlasY, pictureWidth, pictureHeight).
void sampleAtlas(const std::uint8_t* atlas, const TileCmd& cmd, float u, float v, float weight, float sum[4]);
// Edge fills: mottle, edge ink and grain; changes r, g, b of c.
void deduvShade(const TileCmd& cmd, Shade& c, float lx, float ly, float u, float px, float py,
                const std::uint8_t* deduv, float deduvSize);
// Deduv layer which (0 grain, 1 creases) at (px, py), at the given scale of
// cmd's texture matrix: three channels, 0..255.
void deduvLayer(const TileCmd& cmd, float px, float py, int which, float scale, const std::uint8_t* deduv,
                float deduvSize, float out[3]);
// deduvLayer at pixels (x + k, y), k < n.
void deduvLayerRow(const TileCmd& cmd, int x, int y, int n, int which, float scale, const std::uint8_t* deduv,
                   float deduvSize, float (*out)[3]);
// The deduv layers' step of applyTextures from samples of both layers.
void applyDeduvLayers(const TileCmd& cmd, Shade& c, const float* grain, const float* crease);
// applyDeduvLayers onto c[k], k < n, from samples 3 floats apart; a null
// layer is one the command does not use.
void applyDeduvLayersRow(const TileCmd& cmd, Shade* c, int n, const float* grain, const float* crease);
// Texture layer 0 (grain) and layer 1 (creases); changes r, g, b of c.
void applyTextures(const TileCmd& cmd, Shade& c, float px, float py, const std::uint8_t* deduv, float deduvSize);


// The longest run of pixels the row functions below take.
inline constexpr int kPaintRowMax = 16;
// paintColor at the centres of pixels (x + k, y), k < n <= kPaintRowMax.
void paintRow(const TileCmd& cmd, int x, int y, int n, const std::uint8_t* pictures, const std::uint8_t* atlas,
              Shade* out);
// deduvShade at the centres of pixels (x + k, y), k < n <= kPaintRowMax, with
// local points (lx[k], ly[k]) and edge distances u[k], onto c[k]. Its grain's
// seedless half (deduvGrainPart at each point), when given, is not taken again.
void deduvShadeRow(const TileCmd& cmd, int x, int y, int n, const float* lx, const float* ly, const float* u,
                   const std::uint8_t* deduv, float deduvSize, Shade* c, const float* grainPart = nullptr);
// The half of deduvShade's grain that takes no seed, at local points (lx[k],
// ly[k]): commands with one local mapping share it.
void deduvGrainPart(const float* lx, const float* ly, int n, float* out);
// The factor on r, g, b of cmd's procedural texture (texKind 0 or 1, its
// texAmount above 0) at the centres of pixels (x + k, y), k < n <=
// kPaintRowMax: texturesRow's. It depends on the texture's matrix, scale,
// amount and kind alone.
void textureFactorRow(const TileCmd& cmd, int x, int y, int n, float* f);
// applyTextures at the centres of pixels (x + k, y) onto c[k], k < n <= kPaintRowMax.
void texturesRow(const TileCmd& cmd, int x, int y, int n, const std::uint8_t* deduv, float deduvSize, Shade* c);

}  // namespace sl
