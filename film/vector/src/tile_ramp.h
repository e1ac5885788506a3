#pragma once
// Wide soft ramps measured on a lattice. A ramp this wide (soft at least
// kFieldSoftFrom) changes by a fraction of a level from one pixel to the
// next, except along a few lines: a stroke's centre line, and where the
// nearest part of the outline turns or jumps (and with it a pencil's
// pressure). So each tile, or for the widest ramps each square of tiles, is
// measured exactly, as a pixel is, at its corners, the middles of its edges
// and its middle. Where those lie within a fraction of a level of the
// corners' interpolation, its pixels are interpolated through the nine;
// where a pencil's few nearest segments each give a smooth ramp over it, a
// pixel takes the ramp of the one nearest it; else the square is cut in
// four, down to squares of two pixels whose pixels are all measured. A
// square whose middle lies farther beyond the ramp's reach than its half
// diagonal takes the ramp's end value. So a pixel costs an interpolation
// and the exact measures follow the lines, however wide the ramp; the ramp
// is held to 0..1, and the pen's grain taken, at every pixel.
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "film/vector/tile_frame.h"

namespace sl {

// True when c's coverage comes through the lattice: a wide ramp (fieldStep
// above 0) on a fill, a plain stroke or a pencil one. A fill with a deduv
// edge measures its edge distance (before the edge's wobble), held to its
// edge reach; its deduv shading reads that distance steeply near the
// outline, so there its squares are held to a far smaller departure.
bool rampLattice(const TileCmd& c);

// One exact measure at a pixel centre: the ramp value q (a fill's coverage
// before it is held to 0..1, or with a deduv edge its signed edge distance;
// a stroke's coverage before its grain, times its pressure for a pencil)
// and slack, how far beyond the ramp's reach the point lies (below 0
// within it). A stroke's also keeps what measuring it against another
// segment needs: the segment that won, its distance g, the point measured
// from (moved by the pen's jitter) and the width noise there.
struct RampSample {
  float q = 0, slack = 0, g = 0, sx = 0, sy = 0, width = 0;
  std::int32_t win = -1;
};
RampSample rampSample(const TileCmd& c, const ShadeInputs& in, float px, float py);

// The samples of a square: its corners, the middles of its edges and its
// middle, row by row.
struct RampNine {
  RampSample p[3][3];
};

// A square of a pencil stroke drawn by its few nearest segments: for each,
// its index, its ramp values at the square's nine samples and how much
// nearer it is there than the first (a difference that is smooth over the
// square), and how far those differences may lie from their interpolation.
inline constexpr int kRampWinners = 4;
struct RampWinners {
  int count = 0;
  std::int32_t index[kRampWinners] = {};
  float q[kRampWinners][3][3] = {}, nearer[kRampWinners][3][3] = {};
  float slip = 0;
  // The nine points measured from (the pen's jitter moves them) and how far
  // the points between may lie from their interpolation.
  float sx[3][3] = {}, sy[3][3] = {};
  float moved = 0;
};

// What a thread keeps from tile to tile of a row: for each wide command and
// each size of square from the first down to a tile, the square last
// measured, which the next tiles in it share and whose right edge is the
// left edge of the square after it (and, for a tile drawn by its winners,
// those). Values do not depend on it, only the work.
struct RampMemo {
  enum State : std::uint8_t { kWhole, kWithin, kWinners, kSplit };
  struct Square {
    std::int32_t col = -1, row = -1;
    State state = kWhole;
    RampNine n;
  };
  struct Command {
    Square level[3];
    RampWinners winners;  // of the tile's square, when kWinners
  };
  std::vector<std::int32_t> slot;  // by command index: into commands, or -1
  std::vector<Command> commands;
};

// The ramp values of command cmd over the pixels x0..x1-1, y0..y1-1 of tile
// (tx, ty), counted in the tile, into q (16 floats a row). memo may be null.
void rampTile(std::int32_t cmd, const ShadeInputs& in, int tx, int ty, int x0, int y0, int x1, int y1,
              RampMemo* memo, float* q);
// The ramp values of command cmd at the corners, the middles of the edges
// and the middle of tile (tx, ty) (its pixels 0, 8 and 16 along each side,
// 16 being the next tile's first), row by row, when its pixels are those
// values' interpolation over each quarter of the tile (the square it lies
// in is drawn whole or interpolated); false when it is drawn otherwise.
bool rampTileNine(std::int32_t cmd, const ShadeInputs& in, int tx, int ty, RampMemo* memo, float (&q)[3][3]);
// The same value at frame pixel (x, y) of c (one of in.cmds): its tile's
// squares found afresh, without a thread's memo, and kept in in.rampCache
// (when given) for the frame's next pixels.
float rampPixel(const TileCmd& c, const ShadeInputs& in, int x, int y);

// The tiles' values rampPixel keeps for one frame, a few thousand at most;
// the reference may be called from several threads at once.
struct RampPixelCache {
  std::mutex lock;
  std::unordered_map<std::uint64_t, std::array<float, 256>> tiles;
};

// True when the coverage reads the grain at the pixel (pencil, dry brush).
bool rampGrain(const TileCmd& c);
// The coverage of a pixel from its ramp value and grain; skip as
// pixelCoverage sets it.
float rampCoverage(const TileCmd& c, float q, float grain, bool& skip);

}  // namespace sl
