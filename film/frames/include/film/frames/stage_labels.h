#pragma once
// Words on the stage stay readable: signs come in front of nearer sheets that
// cover their words, colliding sign labels fade, sheets that cover text fade
// (or the text comes in front of people), text cut by the frame fades out;
// and floating labels are drawn as screen-facing cards at the depth of what
// they name, kept inside the frame, with leaders or callout tongues.
#include <map>
#include <set>
#include <vector>

#include "film/frames/stage_frame.h"
#include "film/frames/stage_space.h"

namespace sl {

struct World;

// The union of the bounds of the group's ops that have a path and are at
// most maxHeight tall; false (and 1e300 / -1e300) when none qualifies.
bool opsBounds(const StageGroup& group, double& minX, double& minY, double& maxX, double& maxY,
               double maxHeight = 1e300);

// The group's layer is a sign naming a layer whose root is in subject.
bool labelNamesSubject(const World& film, const std::set<int>& subject, const StageGroup& group);

// What the readability steps share. holder gives the figure holding a layer
// (-1 none).
struct StageReadability {
  const World* film = nullptr;
  double t = 0;
  int w = 1920, h = 1080;
  const std::set<int>* subject = nullptr;
  HolderLookup holder = nullptr;
};

void bringSignsForward(const StageReadability& r, std::vector<StageGroup>& groups);
void fadeCollidingLabels(const StageReadability& r, std::vector<StageGroup>& groups);
void uncoverText(const StageReadability& r, std::vector<StageGroup>& groups);
void fadeTextAtFrameEdge(const StageReadability& r, std::vector<StageGroup>& groups);
// The four steps in order.
void adjustStageReadability(const StageReadability& r, std::vector<StageGroup>& groups);

// What the floating labels need of the frame.
struct FloatingLabelFrame {
  const World* film = nullptr;
  double t = 0;
  int w = 1920, h = 1080;
  CameraView view;
  double bookAngle = 90;
  int page = 1;
  double strokeScale = 1;
  // The layout run's ops by layer index.
  const std::map<int, std::vector<const DrawOp*>>* layout = nullptr;
};

// Appends every floating label to list, in layer order, and sets its layer
// box and size on screen.
void drawFloatingLabels(const FloatingLabelFrame& frame, DrawList& list);

// Appends every layer pinned to the screen, with the layers that move with
// it, over the stage at its place on the screen (in shares of the frame),
// and sets their layer boxes and sizes on screen. The stage's layer loop and
// the floating labels leave these layers out.
void drawScreenPinnedLayers(const FloatingLabelFrame& frame, DrawList& list);

}  // namespace sl
