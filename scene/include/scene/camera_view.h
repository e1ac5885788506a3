#pragma once
// The flat camera of a scene at any time: where it holds or moves between
// its stops, its view for a frame of a given aspect, the depth in focus, and
// whether a box lies in a stop's view.
//
// Everything here is a pure function of a loaded, read-only World: nothing
// is cached or written, so any number of render threads may ask one shared
// World at once. Units are screens (1 = the frame's width at zoom 1, +y up),
// degrees and seconds of scene time.
#include <cstdint>
#include <string>

#include "scene/world.h"

namespace deduv {

// The view of the camera.
struct CameraView {
  double x = 0, y = 0;  // centre of the view, screens
  double zoom = 1;      // 1 shows one screen across; larger shows less
  double angle = 0;     // turn of the view, degrees
};

// Where the camera is at a time: holding at stop `stop`, or moving from
// stop `stop` - 1 to stop `stop`. progress is the hold's progress (below 0
// before the first arrival, above 1 after the last departure) or the move's
// eased progress 0..1. stop is -1 when the World has no stops.
struct CameraPlace {
  int32_t stop = -1;
  bool moving = false;
  double progress = 0;
};
CameraPlace cameraPlaceAt(const World& world, double t);

// The frame's aspect (width / height) is a finite number above 0. Any other
// is refused by every function below: the line aspectProblem gives ("aspect:
// should be a number above 0 ...") goes to the diagnostics sink and 16:9 is
// used in its place. aspectProblem is empty for a usable aspect.
std::string aspectProblem(double aspect);

// The view of one stop at a point of its hold (progress 0 = arrival,
// 1 = departure; clamped). An overview stop frames its box whole.
CameraView stopView(const CameraStop& stop, double aspect, double progress);

// The camera's view at scene time t in a frame of the given aspect
// (width / height). Without stops: centre (0, 0), zoom 1, angle 0.
CameraView cameraViewAt(const World& world, double t, double aspect);
// cameraViewAt for a 16:9 frame.
CameraView cameraViewAt16x9(const World& world, double t);

// Whether the box lies inside the view of the stop (its centre and
// rotation) at the given zoom. With notCut, a box wholly outside the view
// also counts (it is not cut by the frame's edge); only a box that an edge
// cuts through is false.
bool boxInView(double xMin, double xMax, double yMin, double yMax, const CameraStop& stop, double zoom,
               double aspect, bool notCut);

// The depth in focus at t by stop number `stop`'s own settings (its focus,
// else the last pull or focus of an earlier stop, else 0; then its rack).
// 0 for a stop number the World does not have.
double stopFocusAt(const World& world, int32_t stop, double t);
// The depth in focus at scene time t; 0 without stops.
double focusAt(const World& world, double t);

}  // namespace deduv
