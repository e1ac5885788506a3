#pragma once
// The 3D camera of a perspective film: each shot's camera fitted to frame its
// subject (angles by motive within the kit's limits, fill, framing point,
// stage limits, ground clearance), the film's camera at any time with moves,
// cuts, follows and drift between shots, and the pixel box of a shot's
// subject (each shot's time window is in shot_window.h). Pure functions of
// the film and the time.
#include <vector>

#include "deduv/v3.h"
#include "film/frames/draw_list.h"
#include "film/frames/shot_window.h"

namespace sl {

struct Shot;
struct World;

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

// The pixel box of the shot's subject in a w x h frame at t; false when
// nothing can be measured (in a perspective film also when a subject point
// is nearer than 20 units to the eye).
bool shotSubjectBounds(const World& film, const Shot& shot, double t, int w, int h, double& minX, double& minY,
                       double& maxX, double& maxY);

}  // namespace sl
