#pragma once
// Wide soft edges. A soft ramp reaches `soft` pixels from its outline, so a
// pixel would have to measure its distance to every segment within that
// reach, and every cell of the command's box would list them all: time and
// memory that grow with the ramp's width. A command whose ramp is this wide
// keeps instead a tree of its segments (in the frame, words in proportion to
// its segments), in which a point's nearest segment is found. Fills, plain
// and pencil strokes are measured through it at the corners and middles of
// squares and interpolated between (tile_ramp.h). Marker and chalk strokes
// and fills with a deduv edge keep a lattice of nodes at a spacing that
// grows with `soft`: each node names its nearest segment; a pixel measures
// its distance exactly, as every pixel does, but only to the segments nearest
// the four nodes around it. That is every segment that can be nearest,
// except in slivers narrower than the lattice, where the one it takes is
// almost as near.
#include <cmath>
#include <cstdint>
#include <vector>

#include "film/vector/tile_frame.h"

namespace sl {

// Soft radii (px) from this on are drawn through the lattice; narrower ones
// keep their cells, which then list few segments.
inline constexpr float kFieldSoftFrom = 48.0f;
// Nodes per soft radius: the lattice spacing is soft / this, and at least
// kFieldLeastStep px, so that a tile has few nodes to find.
inline constexpr float kFieldNodesPerSoft = 128.0f;
inline constexpr float kFieldLeastStep = 2.0f;

// The lattice spacing of a command of soft radius soft; 0 when it keeps cells.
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

// The segment of c nearest (qx, qy) (its index in the frame: the lowest of
// equals) and its distance: a stroke's by its dashes, a fill's to its edge.
struct FieldNear {
  std::int32_t index = -1;
  float distance = 0;
};
FieldNear fieldNearest(const TileCmd& c, const ShadeInputs& in, float qx, float qy);

// The lattice column (or row) whose nodes lie at or before v; far or
// broken values take the lattice's ends.
inline std::int32_t fieldLattice(float v, float step) {
  float q = v * (1.0f / step);
  if (!(q > -1e8f)) q = -1e8f;
  if (!(q < 1e8f)) q = 1e8f;
  return static_cast<std::int32_t>(std::floor(q));
}

// Winners of a square's corners this close in index stand for every
// segment between them: on the inside of a curve, and between close lines
// of hatching, the segments between two winners own slivers of the square.
inline constexpr std::int32_t kFieldSpan = 16;
inline constexpr int kFieldMaxCandidates = kFieldSpan + 1;

// The segments a pixel measures whose sample point lies in the lattice
// square with top left node (i, j), in increasing index: those nearest its
// four corners, and when they lie within kFieldSpan of each other all
// segments between. nearest is the least of the corners' distances.
struct FieldSquare {
  int count = 0;
  std::int32_t index[kFieldMaxCandidates];
  float nearest = 0;
};

// Node winners of one command kept while a tile is shaded: the nodes round
// the tile are found once for all its pixels.
struct FieldMemo {
  static constexpr int kSide = 24;
  static constexpr std::uint8_t kRange = 255;
  std::int32_t i0 = 0, j0 = 0, ni = 0, nj = 0;
  FieldNear node[kSide * kSide];  // index -1 until found
  // By square (its top left node): the distinct winners of its corners in
  // increasing order and their count, or (count kRange) the first and last
  // of a run of segments; count 0 until found.
  std::int32_t near[kSide * kSide][4];
  std::uint8_t nearCount[kSide * kSide];
  float nearest[kSide * kSide];
  // Clears the memo for c over the nodes round pixels x0..x1-1, y0..y1-1
  // grown by margin.
  void start(const TileCmd& c, int x0, int y0, int x1, int y1, float margin);
};

// The candidates of square (i, j); memo may be null.
void fieldSquare(const TileCmd& c, const ShadeInputs& in, std::int32_t i, std::int32_t j, FieldMemo* memo,
                 FieldSquare& out);
// The candidates of the square that holds (qx, qy).
inline void fieldCandidates(const TileCmd& c, const ShadeInputs& in, float qx, float qy, FieldMemo* memo,
                            FieldSquare& out) {
  fieldSquare(c, in, fieldLattice(qx, c.fieldStep), fieldLattice(qy, c.fieldStep), memo, out);
}

}  // namespace sl
