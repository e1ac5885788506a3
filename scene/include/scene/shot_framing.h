#pragma once
// What a shot frames at one moment of its move: from how high and which
// side the camera looks, how far off it stands so that the subject fills
// its share of a 16:9 frame, flat subjects fitted by sampling the frame,
// and the focus and aperture.
#include <string>
#include <vector>

#include "scene/stage.h"
#include "scene/stage_camera.h"

namespace deduv {

// p is the eased progress of the move, 0 to 1.
StageCamera frameShot(const StageDef& stage, const StageShot& shot, double t, double p);

// Unit vector from the subject towards the eye.
V3 viewDirection(int32_t kind, const V3& facing, double azimuthDegrees, double riseDegrees);

// What the distance for a fill depends on besides the fill and rise.
struct FramingContext {
  double keyFactor = 1;
  double width = 1, height = 1;
  bool hasFlatDepth = false;
  double flatDepth = 0;
  double k = 0.2867453857588079;  // tan of half the lens (32 degrees)
};
double framingDistance(double fill, double riseDegrees, const FramingContext& context);

struct LookBasis {
  V3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
};
LookBasis lookBasis(const V3& eye, const V3& target);

// Screen coordinates run -1..1 across each side of the frame.
struct ScreenBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double cx = 0, cy = 0;  // area centroid of the first four corners
};
// Seen from target + offset + direction * distance towards target + offset;
// false when a corner is behind or at the eye.
bool subjectScreenBox(const V3& target, const V3& offset, const V3& direction, const std::vector<V3>& corners,
                      double k, double distance, ScreenBox& box);
// The share of a 16 x 9 grid of rays from that eye that miss the quad.
double emptyFrameShare(const V3& target, const V3& offset, const V3& direction, const std::vector<V3>& corners,
                       double k, double distance);
// The distance along direction to the quad corners[0], edges to corners 1
// and 3; false for no hit.
bool rayHitsQuad(const V3& origin, const V3& direction, const std::vector<V3>& corners, double& hit);

// Fits a flat subject into the frame seen along direction: moves the aim
// so it is centred and (unless aimOnly) the distance so that it fills the
// frame with at most 6% empty, no closer than distance / zoomLimit of the
// full fit.
bool fitFlatSubject(const StageDef& stage, const std::string& name, double t, const V3& target, const V3& direction,
                    double lens, double& distance, V3& aimOffset, bool aimOnly, double zoomLimit);

// A focus halfway (harmonically) through the subject's depth and the
// aperture that blurs its nearest and farthest corners by 0.9 pixel.
bool focusForSubject(const StageDef& stage, const std::string& name, double t, const StageCamera& camera,
                     double& focus, double& aperture);

// The aperture that shows the depth between the shown cards (deep: keeps
// them sharp); -1 when it has nothing to show.
double depthAperture(const StageDef& stage, const StageCamera& camera, double t, bool shallow, bool deep,
                     double* nearOut = nullptr, double* farOut = nullptr);

}  // namespace deduv
