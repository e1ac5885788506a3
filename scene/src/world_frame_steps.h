#pragma once
// What one build of a flat world frame shares between its passes: the time
// and size, the stops around the time, the answers of the text and title
// passes, and the lists the pieces pass fills besides the frame's items.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deduv/cutout_letters.h"
#include "scene/depth_scenery.h"
#include "scene/world_frame.h"

namespace deduv {

// Where the drawing hand holds its pen in this frame.
struct HandPose {
  bool set = false;
  double x = 0, y = 0;  // the pen point, scene units
  double key = 0;       // draw-at time of the drawing it follows: the latest start wins
  std::string side;     // "left", "right" or other
};

// Between two whiteboard drawings the hand travels from where the last one
// ended to where the next one starts, when the gap is short.
struct HandTravel {
  double lastEnd = -1, lastEndX = 0, lastEndY = 0;
  double nextStart = 1e30, nextStartX = 0, nextStartY = 0;
};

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
  bool loadForDraw = false;     // the bake's sheets and tiles load beside the pictures
  std::vector<std::vector<FigurePartPose>> figurePoses;  // per figure, per part, at t
  double zoom = 1;  // the frame's camera zoom, for the pixel width of strokes
  HandPose hand;
  HandTravel handTravel;
};

// The pieces pass: every piece of the World into the frame's items, the
// on-top list or its depth scene's list. (world_frame_pieces.cpp)
void addPieces(WorldFrameBuild& build, FlatFrame& frame);

// The marks of the routes, deduv look only. (world_frame_drawings.cpp)
void addPathMarks(const WorldFrameBuild& build, FlatFrame& frame);

// The drawings with their ink drawn so far, then their glow dots; notes
// where the hand is. (world_frame_drawings.cpp)
void addDrawings(WorldFrameBuild& build, FlatFrame& frame);

// The hand holding the pen, the last item of the frame, when a drawing is
// being drawn or the whiteboard hand travels between two.
// (world_frame_drawings.cpp)
void addDrawingHand(const WorldFrameBuild& build, FlatFrame& frame);

// A piece's cutout letter settings; a default Piece gives those of a chapter
// title. (world_frame_pieces.cpp)
CutoutLettersStyle letterStyle(const Piece& p);


}  // namespace deduv
