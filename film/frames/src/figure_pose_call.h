#pragma once
// What one pose evaluation shares between the solver's steps and the arm
// gesture pass: the figure, its view and times, and the figure-space
// mapping computed on first need.
#include "film/frames/figure_rig.h"

namespace sl {

struct Action;
struct Drawing;
struct DrawingView;
struct Layer;
struct World;

struct PoseCall {
  PoseCall(const World& f, int i, const Layer& l, const Drawing& d, double stepped, double filmTime, FigurePose& p)
      : film(f), index(i), layer(l), drawing(d), tau(stepped), t(filmTime), pose(p) {}

  const World& film;
  int index;              // the layer's
  const Layer& layer;
  const Drawing& drawing;
  double tau;             // stepped time: action timing
  double t;               // film time: idling, blinks, placement
  FigurePose& pose;
  const DrawingView* view = nullptr;
  V2 centre;              // of the drawing's box
  double height = 0;      // of the drawing's box
  bool profile = false;   // side or three-quarter view
  bool person = true;

  // A film point in the figure's drawing coordinates at t, placed as the
  // pose's mirroring says; the inverse is computed once per call.
  V2 toFigure(V2 p);
  // Rotation by degrees about the view's waist (box centre without one).
  Affine waistRotation(double degrees) const;
  // The action's point, else its "to" evaluated at its start; (0, 0) when
  // that names nothing.
  V2 actionPoint(const Action& action) const;
  // The action's point, else its "to" evaluated at the stepped time.
  bool pointNow(const Action& action, V2& out) const;
  // The action's target names this layer.
  bool mine(const Action& action) const;
  double angle(const std::string& bone) const;

 private:
  bool inverseDone_ = false;
  Affine inverse_;
};

// The arm gestures of a person's actions (point, use, give, raise, wave,
// hold, carry, lead) bent into its arms, over the pose so far.
void applyArmGestures(PoseCall& call);

}  // namespace sl
