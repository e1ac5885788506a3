#pragma once
// What one build of a flat world frame shares between its passes: the time
// and size, the stops around the time, the answers of the text and title
// passes, and the lists the pieces pass fills besides the frame's items.
#include <cstdint>
#include <map>
#include <vector>

#include "deduv/cutout_letters.h"
#include "scene/depth_scenery.h"
#include "scene/world_frame.h"

namespace deduv {

struct WorldFrameBuild {
  explicit WorldFrameBuild(const World& w) : world(w) {}
  const World& world;
  double frames = 0, fps = 24, t = 0, aspect = 1;
  int width = 0, height = 0;
  StopsAround around;
  // Piece index -> how much of a text shows (0..1) when stops cut it.
  std::map<int32_t, double> cutVisibility;
  double titleWeight = 0;  // how strongly a chapter title shows, 0..1
  std::vector<int32_t> activeDepthScenes;
  std::vector<std::vector<DepthEntry>> depthLists;  // one per active scene
  std::vector<FlatItem> onTop;
  double largestStopZoom = -1;  // found at the first animated piece that needs it
  std::vector<std::vector<FigurePartPose>> figurePoses;  // per figure, per part, at t
};

// The pieces pass: every piece of the World into the frame's items, the
// on-top list or its depth scene's list. (world_frame_pieces.cpp)
void addPieces(WorldFrameBuild& build, FlatFrame& frame);

// A piece's cutout letter settings; a default Piece gives those of a chapter
// title. (world_frame_pieces.cpp)
CutoutLettersStyle letterStyle(const Piece& p);


}  // namespace deduv
