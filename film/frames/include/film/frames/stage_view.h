#pragma once
// The stage's camera view, projection and layer placement as the projection
// helpers use them: a shot camera's basis for one frame height, the pixel of
// a stage point, and the lift of a point of a layer's flat plane onto the set.
// Stage space: x right and y down in film units, z away from the audience.
#include <string>
#include <string_view>

#include "deduv/v3.h"
#include "film/frames/draw_list.h"

namespace sl {

struct Layer;
struct World;

// A camera's basis for one frame height. up runs along the frame's
// downward pixel axis; focal is in pixels.
struct CameraView {
  deduv::V3 eye;
  deduv::V3 forward;
  deduv::V3 right;
  deduv::V3 up;
  double focal = 1;
};

CameraView cameraView(const ShotCamera& camera, int h);

// The pixel of a stage point in a w x h frame; false, writing nothing, when
// the point is less than 20 units in front of the eye or the camera gives no
// finite pixel.
bool projectStagePoint(const ShotCamera& camera, int w, int h, const deduv::V3& point, double& x, double& y);

// Unit vector; (0, 0, -1) (towards the audience) when v has next to no length.
deduv::V3 normalize3(const deduv::V3& v);

// How a layer's flat plane sits on the set. The 2D plane is first scaled
// about the scale pivot, then tilted about the base line (tilt 90 upright, 0
// flat, in degrees), turned about x = pivotX and bowed back at its sides.
struct LayerPlacement {
  double z = 0;          // depth of the plane at its base line
  double tilt = 90;      // degrees
  double turn = 0;       // degrees, about the vertical line x = pivotX
  double pivotX = 0;
  double baseY = 0;      // the film's ground line in a neutral placement
  double yOffset = 0;    // added to every y before tilting
  double bend = 0;       // bow of a paper layer; 0 flat
  double bendHalfWidth = 1;
  bool fixedYSet = false;
  double fixedY = 1e300;  // every lifted point's y when set and below 1e299
  double scale = 1;
  double scalePivotX = 0, scalePivotY = 0;
};

// The placement that lifts (x, y) to (x, y, 0).
LayerPlacement neutralPlacement(const World& film);

// A point of the placement's 2D plane on the stage.
deduv::V3 layerToStage(const LayerPlacement& placement, double x, double y);

// Where layer sits at t with the book open by bookAngle degrees. Neutral for
// an index out of range.
LayerPlacement layerPlacementAt(const World& film, int layer, double t, double bookAngle);

// How far the pop-up book is open at t in degrees (90 fully open; always 90
// without a meta "book"), and the page it shows (from 1).
double bookOpenAngleAt(const World& film, double t, int& page);

// The layer id of a reference: the text before its first "." or "/".
std::string baseLayerId(std::string_view reference);

// The layer names a drawing that the film has and that drawing is rigged.
bool layerHasRig(const World& film, const Layer& layer);

}  // namespace sl
