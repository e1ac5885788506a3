#pragma once
// The 3D camera of a perspective film: each shot's camera fitted to frame its
// subject (angles by motive within the kit's limits, fill, framing point,
// stage limits, ground clearance), the film's camera at any time with moves,
// cuts, follows and drift between shots, each shot's time window and the
// pixel box of its subject. Pure functions of the film and the time.
#include <vector>

#include "deduv/v3.h"
#include "film/frames/draw_list.h"

namespace sl {

struct Shot;
struct World;

// The timing of one shot, seconds.
struct ShotWindow {
  double moveStart = 0;   // the camera starts to move towards the shot
  double moveEnd = 0;     // the move has arrived
  double end = 0;         // the next shot's start, or the film's end
  double moveLength = 0;  // the natural move length, as if the shot had no "for"
  bool cut = false;       // the first shot, or one marked "cut"
};

// Appends the stage points of the shot's subject at t, layers placed with
// the book open by bookAngle on page.
void shotSubjectPoints(const World& film, const Shot& shot, double t, double bookAngle, int page,
                       std::vector<deduv::V3>& out);

// The camera that frames one shot's subject at t in a w x h frame.
ShotCamera shotCamera(const World& film, const Shot& shot, double t, int w, int h);

// The film's camera at t, easing from shot to shot.
ShotCamera shotCameraAt(const World& film, double t, int width, int height);

// A riding shot's camera after its move has ended at moveEnd; any other
// case returns camera unchanged.
ShotCamera rideShotCamera(const World& film, const Shot& shot, const ShotCamera& camera, double t, double moveEnd,
                          int w, int h);

// Shot index's timing; all zero for an index past the last shot.
ShotWindow shotWindow(const World& film, int index);

// The pixel box of the shot's subject in a w x h frame at t; false when
// nothing can be measured (in a perspective film also when a subject point
// is nearer than 20 units to the eye).
bool shotSubjectBounds(const World& film, const Shot& shot, double t, int w, int h, double& minX, double& minY,
                       double& maxX, double& maxY);

}  // namespace sl
