#pragma once
// Wide marker and chalk strokes. Their coverage follows the nearest
// segment's place along the stroke and across it (the streaks), and that
// place jumps wherever the nearest segment changes: far from a curve, along
// every line from one of its joints. So their pixels are not interpolated:
// each takes its winner exactly, by the per-pixel rule, but among few
// segments. A part of a tile whose pixels' sample points lie within r of a
// point q nearest, at g, to some segment can only be won by segments within
// g + 2r of q: those are found once in the tree, and narrowed for each
// quarter, and its quarters, from their own middles. A part farther beyond
// the ink's reach than r takes no ink. The pixels of a part are then drawn a
// row at a time, each step over the row's pixels together, with the
// reference's steps on the same values.
#include <cstdint>

#include "tile_pixel.h"

namespace sl {

// True when c is a wide soft marker or chalk stroke.
bool mediaStroke(const TileCmd& c);

// The farthest from its winner's line a pixel of c takes ink.
float mediaInkReach(const TileCmd& c);

// The winner (strokeWinner's, over every segment of c) of sample point
// (sx, sy).
StrokeWin mediaWinner(const TileCmd& c, const ShadeInputs& in, float sx, float sy);

// The coverage of c (strokeCoverageFrom's at each pixel's mediaWinner) over
// the pixels x0..x1-1, y0..y1-1 of tile (tx, ty), into cov (kTileSize a row).
void mediaTileCoverage(const TileCmd& c, const ShadeInputs& in, int tx, int ty, int x0, int y0, int x1, int y1,
                       const MediaPixels& p, float* cov);

}  // namespace sl
