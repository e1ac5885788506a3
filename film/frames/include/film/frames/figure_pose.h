#pragma once
// The pose solver of rigged figures: which way a figure faces (its own
// facing, its actions, walking, being led, the stage camera's side), the view
// and mirroring that follow, walk and run cycles, idling, age, sitting and
// kneeling, arm gestures, explicit poses, fixed offsets, joint limits and the
// face hints (mood, talking mouth, gaze, blinks). A pure function of the
// film, the layer and the time, but for one camera angle cached per thread.
#include "film/frames/figure_rig.h"

namespace sl {

struct Drawing;
struct DrawingView;
struct WalkState;
struct World;

// The layer's figure at film time t; the default pose for a layer without a
// rigged drawing.
FigurePose figurePoseAt(const World& film, int layer, double t);

// The legs, arms and bob of a figure walking (gait 1) or running (gait 2)
// in the pose's view, from the distance walked; nothing while standing.
void applyGaitCycle(const Drawing& drawing, const DrawingView& view, const WalkState& walk, FigurePose& pose);

// The stage camera's yaw (degrees) at time in a perspective film; 0 in a
// flat film and when asked from inside the camera's own evaluation. Each
// thread keeps the last answer for one film and one exact time.
double stageViewAnglesAt(const World& film, double time);

}  // namespace sl
