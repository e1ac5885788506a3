#pragma once
// Rigged people and animals: the pose of a figure, the two fixed skeletons,
// which bone each drawing part follows and in which order bones paint per
// view, the bone transforms of a pose, the drawing view for a wanted view
// name (rigViewFor, in figure_hooks.h) and the figure's placement on the
// film with mirroring. Drawing coordinates, y down; angles in degrees,
// positive clockwise on screen.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "film/frames/figure_hooks.h"
#include "film/vector/geometry.h"

namespace sl {

struct DPart;
struct Drawing;
struct DrawingView;
struct Layer;
struct World;

// The pose of one figure at one time.
struct FigurePose {
  std::string view = "front";  // front, three-quarter, side, back
  bool mirrored = false;       // drawn flipped left-right (facing left)
  std::map<std::string, double> angles;                    // bone -> degrees about its joint; absent 0
  std::map<std::string, std::pair<double, double>> scales;  // bone -> (sx, sy) about its joint; absent (1, 1)
  double rootDrop = 0;         // the whole skeleton moved down (a walk's bob)
  std::string face;            // the view's named face to show; empty none
  double blink = 0;            // eyelids 0 open .. 1 shut
  double lookX = 0, lookY = 0; // gaze offset of the eyes, drawing units
  std::string ledLayer;        // the layer this figure leads by the hand
  int ledIndex = -1;
  bool leftArmUp = false;      // in profile the left arm is raised (painted over the body)
};

// One bone: its parent (empty for a root) and the joint it turns about.
struct JointRow {
  std::string bone, parent, joint;
};

// The animal skeleton for kind "animal", the person skeleton for any other;
// parents come before their children.
const std::vector<JointRow>& jointTable(const std::string& kind);

// The bone a drawing part follows: its own bone, a skeleton bone named by
// its base name (up to the first '/'), else by the kind's alias table.
std::string boneForPart(const std::string& kind, const DPart& part);

// Paint rank of a bone in a view; parts paint in rising rank.
int boneDrawOrder(const std::string& kind, const std::string& view, const std::string& bone);

// Drawing coordinates of the rest view to posed ones, per skeleton bone.
using BoneTransforms = std::map<std::string, Affine>;

// out is cleared, then holds parent · T(J) · R(a) · S(s) · T(-J) for every
// bone of the drawing's skeleton, roots under the root drop; a joint the
// view lacks sits at the box centre.
void boneTransforms(const Drawing& drawing, const DrawingView& view, const FigurePose& pose, BoneTransforms& out);

// The layer's placement at t, flipped about its drawing box's centre line
// when mirrored.
Affine figureTransformAt(const World& film, int layer, double t, bool mirrored);

// True with the drawing when the layer shows a drawing with a rig.
bool rigDrawingOf(const World& film, const Layer& layer, const Drawing*& drawing);

// The view's joint of that name, else fallback.
V2 viewJoint(const DrawingView& view, const std::string& joint, V2 fallback);

// The centre of the drawing's box.
V2 drawingBoxCentre(const Drawing& drawing);

// The name of the view rigViewFor gives; empty when the drawing has none.
std::string rigViewNameFor(const Drawing& drawing, const std::string& view);

// The angle brought into -180..180 (both ends kept as they are).
double wrapDegrees(double a);

}  // namespace sl
