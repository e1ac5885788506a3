#pragma once
// The 3D stage of a perspective film: x right and y down in film units as in
// the flat frame, z away from the audience; a layer's "depth" d stands at
// z = -d x the kit's depth unit. A shot camera's view of it, projection into
// the frame, and where each layer's flat plane sits on the set at a time
// (standing, tilted, turned, lying, on a support, in the pop-up book).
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

// How far back the bow sets a point dx from the pivot.
inline double layerBow(const LayerPlacement& p, double dx) { return p.bend * 0.08 * dx * dx / p.bendHalfWidth; }

// The placement that lifts (x, y) to (x, y, 0).
LayerPlacement neutralPlacement(const World& film);

// A point of the placement's 2D plane on the stage.
deduv::V3 layerToStage(const LayerPlacement& placement, double x, double y);

// Where layer sits at t with the book open by bookAngle degrees. A layer held
// or led by a figure takes that figure's placement (two levels deep per
// thread at most); a child sits in its root's plane; a sign that names a
// layer stands just behind it. Neutral for an index out of range.
LayerPlacement layerPlacementAt(const World& film, int layer, double t, double bookAngle);

// The same with the figure holding or leading a layer found by holder (-1 for
// none) instead of the film's holding and leading.
using HolderLookup = int (*)(const World& film, int layer, double t);
LayerPlacement layerPlacementAt(const World& film, int layer, double t, double bookAngle, HolderLookup holder);

// A 2D point of layer's plane on the stage at t, the book as it is at t.
deduv::V3 stagePointOnLayer(const World& film, int layer, double t, V2 point);

// How far the pop-up book is open at t in degrees (90 fully open; always 90
// without a meta "book"), and the page it shows (from 1).
double bookOpenAngleAt(const World& film, double t, int& page);

// The layer id of a reference: the text before its first "." or "/".
std::string baseLayerId(std::string_view reference);

// The layer names a drawing that the film has and that drawing is rigged.
bool layerHasRig(const World& film, const Layer& layer);

// A "sit", "kneel" or "stand" action for the layer has started by t.
bool layerRestsOnSomething(const World& film, int layer, double t);

// What layer stands on at t: its "on" layer, else the nearest surface layer
// under its feet; -1 for none (the ground). supportY gets the top of the
// support, or the ground line.
int layerSupportAt(const World& film, int layer, double t, double& supportY);

// The current standing rule; false when SL_BEFORE48 is set in the
// environment (read once per process) for the earlier one.
bool useChange48();

}  // namespace sl
