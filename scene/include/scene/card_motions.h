#pragma once
// A stage card's "motion" list at a time: each motion as a small pose (a
// 2 x 2 map with an offset and a pivot choice), the two envelopes that fade
// a motion in after "at" and out after "until", the twelfths-of-a-second
// clock that card content moves by, and the poses applied to the items of a
// card's flat frame. Pure functions of the motion and the time.
#include "deduv/flat_frame.h"
#include "scene/stage.h"

namespace deduv {

// x' = a x + b y, y' = c x + d y about the moved piece's pivot, then the
// offset. A pure turn by an angle is (cos, -sin, sin, cos).
struct MotionPose {
  double a = 1, b = 0, c = 0, d = 1;
  double dx = 0, dy = 0;     // dx stays 0 in every pose made here
  bool bottomPivot = false;  // turns about the bottom edge, not the centre
};

// t rounded down to twelfths of a second (every second frame at 24 fps).
double poseTime(double t);
// The fixed envelope: smoothstep in over 0.3 s after at, out over 0.3 s
// after until (each 1 when unset).
double motionFade(const CardMotion& motion, double t);
// The eased envelope over the motion's seconds, else ramp (at least 0.05 s).
double motionEnvelope(const CardMotion& motion, double t, double ramp);
// "wiggle", "open" and "globe": the plan and the renderer move these.
bool isQuadMotion(const CardMotion& motion);
// One motion at t seconds for a piece (or card) of the given size at
// position index of its card (which staggers the phase by 0.37 a place).
// sizeOverride > 0 replaces size for the "fall" and "rise" offsets.
MotionPose cardMotionAt(const CardMotion& motion, double t, double size, int index, double sizeOverride);
// Moves the items of a card's content frame (one item per card piece, in
// the card's order) by the card's part motions at t, in list order.
void applyCardMotions(FlatFrame& frame, const StageCard& card, double t);

}  // namespace deduv
