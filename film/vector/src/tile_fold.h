#pragma once
// Runs of wide flat ramps folded into one blend. Over a tile far from its
// outline, a wide ramp of one flat colour is the interpolation of nine
// values, and so changes little and smoothly; so does what a run of such
// commands, one over another, leaves of what lies under them (keep) and
// what they lay (laid). The run is measured once, at 5 x 5 points of the
// tile 4 px apart, each of its commands taken exactly there from its nine
// values, and its pixels take keep and laid by interpolation: a pixel then
// costs one blend for the whole run instead of one a command. The middles
// of the 4 px squares are measured too, and a run whose interpolation
// misses them by more than a small fraction of a level is drawn command by
// command instead.
#include <cstdint>

#include "tile_blend.h"

namespace sl {

class FoldRun {
 public:
  static constexpr int kGrid = 5;     // points a side, 4 px apart
  static constexpr int kMiddles = 4;  // middles of the 4 px squares a side

  void clear();
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  // Adds a command under those already in the run: its ramp's nine values
  // over the tile (rampTileNine's; held to 0..1 here), its flat colour and
  // its opacity.
  void add(const float (&q)[3][3], const Shade& col, float opacity);
  // The most the run leaves showing of what lies under it, at any pixel.
  float showsThrough() const;
  // Lays the run under what the tile holds over pixels x0..x1-1, y0..y1-1;
  // false, laying nothing, where its interpolation misses its middles.
  bool lay(UnderTile& t, int x0, int y0, int x1, int y1) const;

 private:
  int count_ = 0;
  // At the grid's points, then at the middles: keep (one for all four
  // channels, an over blend leaving each alike) and laid r, g, b, a.
  float keep_[kGrid * kGrid], laid_[4][kGrid * kGrid];
  float midKeep_[kMiddles * kMiddles], midLaid_[4][kMiddles * kMiddles];
};

}  // namespace sl
