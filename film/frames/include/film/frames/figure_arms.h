#pragma once
// Arms and hands of rigged people: what an arm's gesture wants, the two-bone
// arm solve, whether a hand holds a drawn prop, a hand's grip point, the
// hand shape to draw at a time (and drawnHandPoint, in figure_hooks.h).
// Drawing coordinates, y down; angles in degrees except the tool angle.
#include <string>
#include <utility>

#include "film/frames/figure_hooks.h"
#include "film/vector/geometry.h"

namespace sl {

struct DrawingView;
struct World;

// What the gesture pass wants of one arm (0 left, 1 right).
struct ArmGoal {
  bool active = false;
  V2 target;               // where the hand should be
  double weight = 0;       // 0..1, the gesture's fade
  bool elbowDown = true;   // prefer the lower elbow
  bool aims = false;       // a tool in the hand points at aimPoint
  V2 aimPoint;
  double toolAngle = 0;    // radians, from the tool's grip port to its tip port
};

// Upper arm and forearm angles (degrees, relative to the bones' rest
// directions) that bring the wrist from its rest place to target, the reach
// held within |l1 - l2| + 0.001 .. l1 + l2 - 0.001. With elbowDown the lower
// elbow wins; in profile the elbow always bends the same way.
std::pair<double, double> twoBoneIK(V2 shoulder, V2 elbow, V2 wrist, V2 target, double bias, bool elbowDown,
                                    bool profile);

// The view has a top-level part bound to "hand." + side that is not the hand
// itself: the hand holds a drawn prop. side is "L" or "R".
bool handHasProp(const DrawingView& view, const std::string& side);

// The hand's grip point in the rest view: its "hand." + side joint, else 30 %
// of the forearm beyond the wrist.
V2 handPoint(const DrawingView& view, const std::string& side, V2 fallback);

// "open", "point", "wave", "grip" or "thumbs-up" for the hand whose bones end
// in sideSuffix (".L" or ".R") at t: the latest-starting gesture of that hand.
std::string handShapeAt(const World& film, int layer, double t, const std::string& sideSuffix);

}  // namespace sl
