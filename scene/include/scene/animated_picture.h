#pragma once
// The picture an animated piece (an emoji animation or a folder of numbered
// frames) shows at one frame of a scene: which animation frame is due, at
// what pixel size it is fetched, and whether a play-once emoji is over.
// Pure functions of a read-only World; the picture stores keep the caches.
#include <cstdint>
#include <vector>

#include "deduv/picture.h"
#include "scene/world.h"

namespace deduv {

struct AnimatedPicture {
  PicturePtr picture;  // none: no frame could be had (the piece shows its placeholder card)
  bool gone = false;   // a play-once emoji that has finished: draw nothing, no picture
};

// What animatedPiecePicture fetches, before fetching.
struct AnimationPlan {
  bool folder = false;          // a frames folder (else an emoji)
  bool still = false;           // an emoji without an animation entry: its still picture
  bool gone = false;            // a play-once emoji that has finished
  int32_t frame = 0;            // frames folder: the frame index
  int32_t ahead = 0;            // frames folder: frames kept ahead
  std::vector<int32_t> frames;  // emoji: the frame numbers fetched together
  int32_t pick = 0;             // emoji: the index into frames that is shown
  int32_t pixels = 0;           // the longer side asked of the store
};

// frames: the scene time in frames; fps: the scene's frame rate; width: the
// frame's pixel width; maxZoom: the largest stop zoom (at least 1), so one
// fetched size serves every stop.
AnimationPlan planAnimatedPicture(const World& world, const Piece& piece, double frames, double fps, int width,
                                  double maxZoom);
AnimatedPicture animatedPiecePicture(const World& world, const Piece& piece, double frames, double fps, int width,
                                     double maxZoom);

// The longer side (a multiple of 16 below `need`, at least 96 unless `need`
// is smaller) at which `distinctFrames` emoji cells of cellWidth x cellHeight
// stay under the memory budget of one fetch.
int32_t emojiBudgetPixels(int32_t need, int32_t cellWidth, int32_t cellHeight, int32_t distinctFrames);

}  // namespace deduv
