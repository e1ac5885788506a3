#pragma once
// Wide soft edges. A soft ramp reaches `soft` pixels from its outline, so a
// pixel would have to measure its distance to every segment within that
// reach, and every cell of the command's box would list them all: time and
// memory that grow with the ramp's width. A command whose ramp is this wide
// keeps instead a tree of its segments (in the frame, words in proportion to
// its segments), in which a point's nearest segment, or every segment within
// some distance of it, is found. Fills, plain and pencil strokes are measured
// through it at the corners and middles of squares and interpolated between
// (tile_ramp.h); marker and chalk strokes take at each pixel the nearest of
// the few segments that can be nearest anywhere in its part of the tile
// (tile_media.h).
#include <cmath>
#include <cstdint>
#include <vector>

#include "film/vector/tile_frame.h"

namespace sl {

// Soft radii (px) from this on are drawn through the tree; narrower ones
// keep their cells, which then list few segments.
inline constexpr float kFieldSoftFrom = 48.0f;

// Above 0 (the soft radius) when a command of soft radius soft is drawn
// through its tree; 0 when it keeps cells.
float fieldStep(double soft, bool aliased);

// A tree over n segments (four floats each): boxes get four floats a node
// (least x, least y, most x, most y), links two ints a node (a leaf: its
// first entry in order and its count; an inner node: its second child and
// 0, the first child following it), order the segment indices 0..n-1 as the
// leaves hold them. Node 0 is the root.
void buildFieldTree(const float* segs, std::int32_t n, std::vector<float>& boxes, std::vector<std::int32_t>& links,
                    std::vector<std::int32_t>& order);

// The most words (ints and floats) buildFieldTree gives n segments.
std::uint64_t fieldTreeWords(std::uint64_t n);

// The distance from (x, y) to segment si of c that the searches measure: a
// stroke's by its dashes, a fill's to its edge.
float fieldDistance(const TileCmd& c, const ShadeInputs& in, std::int32_t si, float x, float y);

// The segment of c nearest (qx, qy) (its index in the frame: the lowest of
// equals) and its distance: a stroke's by its dashes, a fill's to its edge.
struct FieldNear {
  std::int32_t index = -1;
  float distance = 0;
};
FieldNear fieldNearest(const TileCmd& c, const ShadeInputs& in, float qx, float qy);

// The segments of c whose distance from (qx, qy), measured as fieldNearest
// measures it, is at most radius, in increasing index, into out; false
// (out then holding some of them) when there are more than most.
bool fieldWithin(const TileCmd& c, const ShadeInputs& in, float qx, float qy, float radius, int most,
                 std::int32_t* out, int& count);

// The segments of c that can be nearest, by fieldNearest's measure, to some
// point within r of (qx, qy), whose own nearest is near, in increasing index,
// into out; false (out then holding some of them) when there are more than
// most. A segment can be only where its distance from (qx, qy) is within
// slack of near's plus what the two distances can move against each other
// over the disc: 2r at most, and far from both no more than r times twice
// the span of the two segments over how far the disc lies from them (the
// directions to two points that span D, seen from at least g away, differ
// by at most 2D / g). So a part of a tile far from a small shape keeps the
// few of its segments that face it.
bool fieldRivals(const TileCmd& c, const ShadeInputs& in, float qx, float qy, float r, const FieldNear& near,
                 float slack, int most, std::int32_t* out, int& count);

// How far beyond g = near.distance a rival of near may lie at the middle of
// a disc of radius r, for a rival within the box b (least x, least y, most
// x, most y); see fieldRivals.
float rivalReach(const TileCmd& c, const ShadeInputs& in, const float* b, const FieldNear& near, float r);

}  // namespace sl
