#pragma once
// The rasteriser's per-pixel steps, shared by the reference shadePixel and
// the tile path: which cell of a command holds a pixel, a command's coverage
// at one pixel, its colour there and the blend onto what lies below.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "film/vector/tile_frame.h"
#include "tile_field.h"
#include "tile_ramp.h"

namespace sl {

inline constexpr int kTileSize = 16;
// No edge nearer than this: an open distance to an edge.
inline constexpr float kNoEdge = 1e9f;

// The cell of c that holds pixel (x, y); false outside its box or rows.
bool commandCell(const TileCmd& c, int x, int y, const ShadeInputs& in, std::int32_t& first, std::int32_t& count);

// The value-noise terms of a pen or styled stroke at one local point: the
// pen's offset, its width, the style's wobble, grain and fine grain. Only the
// terms c uses are set.
struct StrokeNoise {
  float penX = 0, penY = 0, width = 0, wobble = 0, grain = 0, fine = 0;
};
// The terms at local points (lx[k], ly[k]), k < n <= kTileSize; one point
// gives the reference's values.
void strokeNoiseRow(const TileCmd& c, const float* lx, const float* ly, int n, StrokeNoise* out);
// The same terms a term at a time, for loops over a row.
struct StrokeNoiseRows {
  float penX[kTileSize], penY[kTileSize], width[kTileSize], wobble[kTileSize], grain[kTileSize], fine[kTileSize];
};
// The terms, as bits: the pen's jitter, its width, the chalk's wobble and
// fine grain, and the grain.
inline constexpr unsigned kNoisePen = 1, kNoiseWidth = 2, kNoiseChalk = 4, kNoiseGrain = 8;
// The terms c uses.
unsigned strokeNoiseUse(const TileCmd& c);
void strokeNoiseRows(const TileCmd& c, const float* lx, const float* ly, int n, unsigned terms, StrokeNoiseRows& out);
// strokeNoiseRow with only the given terms.
void strokeNoiseRow(const TileCmd& c, const float* lx, const float* ly, int n, unsigned terms, StrokeNoise* out);
inline bool strokeNoiseTerms(const TileCmd& c) {
  return c.stroke != 0 && ((c.stroke == 1 && c.pen > 0) || c.penB > 0 || c.penC > 0 || c.strokeStyle > 0.5f);
}

// What a wide marker or chalk stroke's pixels of a tile read besides their
// winners: their sample points and the noise terms at them, kTileSize a row
// (the terms the stroke does not use are not read).
struct MediaPixels {
  float sx[kTileSize * kTileSize], sy[kTileSize * kTileSize];
  float width[kTileSize * kTileSize], wobble[kTileSize * kTileSize], fine[kTileSize * kTileSize],
      grain[kTileSize * kTileSize];
};

// A stroke's coverage in steps, so that a row of pixels can take its noise
// together. The point a stroke measures from: the pixel centre moved by the
// pen's jitter.
void strokeSample(const TileCmd& c, float px, float py, const StrokeNoise& noise, float& sx, float& sy);
// The segment of idx[0..count) that wins for the sample point (the strictly
// nearest, by the dashes' measure when dashed): its distance g, projection
// t, index (-1 for none) and, for styled strokes, the sample's place along
// and across it and its outline's length.
struct StrokeWin {
  float g = kNoEdge, t = 0;
  std::int32_t index = -1;
  float at = 0, across = 0, total = 1;
};
StrokeWin strokeWinner(const TileCmd& c, float sx, float sy, const std::int32_t* idx, std::int32_t count,
                       const ShadeInputs& in);
// Where a styled stroke's pressure noise (uv[0], uv[1]) and streak noise
// (uv[2], uv[3]) are taken; false for a plain stroke, which has neither.
bool strokeAlongNoise(const TileCmd& c, const StrokeWin& win, float uv[4]);
// A stroke's ramp before its grain: the coverage v of its soft (or hard)
// edge at the winner's distance, the pen pressure h (1 without a style), the
// half width w that v was measured with, and for a soft edge v before it is
// held to 0..1.
struct StrokeRamp {
  float v = 0, h = 1, w = 0, raw = 0;
};
StrokeRamp strokeRamp(const TileCmd& c, const StrokeWin& win, const StrokeNoise& noise, float pressureNoise);
// A pencil stroke's coverage from its pressed ramp h·v and the grain there.
inline float pencilGrain(const TileCmd& c, float hv, float grain) {
  const float* p = c.styleParams;
  const float i = hv * p[4];
  const float j = (2 * i - 0.92f * grain) * 2;
  return ((std::clamp(1.25f * i, 0.0f, 1.0f) * 0.58f + 0.42f) * std::clamp(j, 0.0f, 1.0f) - hv) * p[5] + hv;
}
// A plain stroke's dry-brush break-up of coverage v by the grain there.
inline float dryBrush(const TileCmd& c, float v, float grain) {
  return v * (1 - c.penC * std::clamp((0.62f - grain) * 2.2f, 0.0f, 1.0f));
}
// The coverage from the winner, the noise terms at the pixel and those
// along the stroke; skip is set where the command leaves the pixel alone.
float strokeCoverageAt(const TileCmd& c, float px, float py, const StrokeWin& win, const StrokeNoise& noise,
                       float pressureNoise, float streakNoise, bool& skip);

// strokeCoverageAt with the pressure and streak noise at the winner's place.
float strokeCoverageFrom(const TileCmd& c, float px, float py, const StrokeWin& win, const StrokeNoise& noise,
                         bool& skip);
// The hash of pixel centre (px, py) that places chalk's dust, s its seed.
float pixelHash(float px, float py, float s);

// Coverage of c at pixel (x, y) from its cell; u is the signed edge distance
// the deduv shading reads, skip is set where c leaves the pixel alone. A
// stroke's noise terms are taken at (lx, ly) unless given.
float pixelCoverage(const TileCmd& c, int x, int y, std::int32_t first, std::int32_t count, const ShadeInputs& in,
                    float lx, float ly, float& u, bool& skip, const StrokeNoise* noise = nullptr);

// A soft fill's coverage at a pixel inside (or outside) it at distance d
// from its outline; u becomes the edge distance the deduv shading reads.
float softFillCoverage(const TileCmd& c, bool inside, float d, float lx, float ly, float& u);

// Unpremultiplied colour of c at (px, py): paint, deduv shading, textures.
Shade commandColor(const TileCmd& c, float px, float py, float lx, float ly, float u, const ShadeInputs& in);

inline bool needsLocalPoint(const TileCmd& c) { return c.edgeAmount > 0 || c.pen > 0 || c.penB > 0 || c.penC > 0; }

inline void localPoint(const TileCmd& c, float px, float py, float& lx, float& ly) {
  const float* m = c.localMatrix;
  lx = m[0] * px + m[1] * py + m[2];
  ly = m[3] * px + m[4] * py + m[5];
}

// Premultiplied out under colour col at coverage v.
inline void blendOnto(const TileCmd& c, const Shade& col, float v, Shade& out) {
  const float e = col.a * v * c.opacity;
  if (c.blend == kBlendScreen) {
    out.r += (1 - out.r) * col.r * e;
    out.g += (1 - out.g) * col.g * e;
    out.b += (1 - out.b) * col.b * e;
  } else if (c.blend == kBlendMultiply) {
    out.r *= e * col.r + (1 - e);
    out.g *= e * col.g + (1 - e);
    out.b *= e * col.b + (1 - e);
  } else {
    out.r += (col.r - out.r) * e;
    out.g += (col.g - out.g) * e;
    out.b += (col.b - out.b) * e;
    out.a += (1 - out.a) * e;
  }
}

// One thread's record of the edge crossings of the tile row it shades, kept
// for the commands whose cells span the row so its tiles share them.
struct TileRowCache {
  struct Slot {
    std::uint64_t generation = 0;
    std::int32_t s0 = 0, s1 = 0, from = 0, to = 0;
  };
  std::int32_t ty = -1;
  std::uint64_t generation = 0;
  std::vector<Slot> slots;  // by command index
  std::vector<float> crossings, scratch;
  // The noise terms of pen and styled strokes over one tile, a pixel row at
  // a time: strokes with the same local mapping, seed and terms (the lines
  // of one drawing) share them.
  struct NoiseTile {
    float key[9] = {};
    std::int32_t tx = -1, ty = -1;
    std::uint32_t rows = 0;  // bit y: row y found
    StrokeNoiseRows row[kTileSize];
  };
  std::vector<NoiseTile> noise;
  std::size_t nextNoise = 0;
  // The grain of pencil and dry-brush strokes over one tile: by local
  // mapping and seed, and its part without the seed by mapping alone, so
  // that the strokes of one drawing, and its parts, share them.
  struct GrainTile {
    float key[8] = {};
    std::int32_t tx = -1, ty = -1;
    float v[kTileSize * kTileSize];
    // In a part's entry: the seeded half's noise coordinates before the
    // seed, 0.75 times the local point, which the strokes of the mapping share.
    float u75[kTileSize * kTileSize], v75[kTileSize * kTileSize];
  };
  std::vector<GrainTile> grains, grainParts;
  std::size_t nextGrain = 0, nextGrainPart = 0;
  // The factor of a procedural texture over one tile, a pixel row at a
  // time: commands with the same texture (the fills of one layer) share it.
  struct TextureTile {
    float key[12] = {};
    std::int32_t tx = -1, ty = -1;
    std::uint32_t rows = 0;  // bit y: row y found
    float factor[kTileSize][kTileSize];
  };
  std::vector<TextureTile> textures;
  std::size_t nextTexture = 0;
  // The seedless half of the watercolour edge's grain over one tile, a
  // pixel row at a time (in factor): by local mapping (key's first six), so
  // that the washed fills of one drawing share it.
  std::vector<TextureTile> washGrain;
  std::size_t nextWashGrain = 0;
  // What wide ramps measured, shared from one tile of the row to the next.
  RampMemo ramp;
  // The sample points and noise of a wide marker or chalk stroke's tile.
  MediaPixels media;
};

// Shades tile (tx, ty) of the frame into rgba: premultiplied, 16 floats x 4
// a row, frame rows top-down; pixels past the frame's edge are left as they are.
void shadeTile(int tx, int ty, const ShadeInputs& in, TileRowCache& cache, float* rgba);

}  // namespace sl
