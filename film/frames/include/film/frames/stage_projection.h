#pragma once
// Flat draw ops re-drawn on the stage: stage points into a camera's frame and
// onto the screen with near-plane clipping (nothing nearer than 20 units to
// the eye is drawn), shapes cut at the floor line, a layer plane's normal,
// and one 2D op lifted onto a layer's plane (or bent between two planes for
// a link) as screen-space ops. Pure functions, safe on any thread.
#include <memory>
#include <vector>

#include "deduv/v3.h"
#include "film/frames/stage_space.h"
#include "film/vector/draw_op.h"
#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// The near plane: depth in front of the eye below which nothing is drawn.
inline constexpr double kStageNear = 20;

using StagePolyline = std::vector<deduv::V3>;
using ScreenPolyline = std::vector<V2>;

// What the projection steps need for one frame.
struct StageProjector {
  CameraView view;
  int w = 1920, h = 1080;
  bool floorCut = false;  // cut shapes at floorCutY (layers that are not lying)
  double floorCutY = 0;
};

// p in camera space: (q . right, q . up, q . forward) with q = p - eye.
deduv::V3 toCamera(const CameraView& view, const deduv::V3& p);
// The pixel of a camera-space point; the caller keeps c.z at 20 or more.
V2 projectCamera(const CameraView& view, int w, int h, const deduv::V3& c);
// Pixels one stage unit covers at p; 0 when p is not more than 20 in front.
double pixelScaleAt(const CameraView& view, const deduv::V3& p);

// Clips camera-space points at the near plane and appends the projected
// polygon (closed) or the polyline's visible runs (open) to out.
void clipProject(const CameraView& view, int w, int h, const std::vector<deduv::V3>& points, bool closed,
                 std::vector<ScreenPolyline>& out);
// Keeps the part of a stage polygon or polyline with y <= limit (above the
// floor line), in place; an open polyline keeps its longest such run.
void cutBelowY(std::vector<deduv::V3>& points, bool closed, double limit);
// Inverse of a row-major 3x3 matrix; false, out untouched, when nearly singular.
bool invert3x3(const double m[9], double out[9]);
// Unit normal of the placement's plane; (0, 0, -1) for an upright unturned layer.
deduv::V3 layerNormal(const LayerPlacement& placement);
// Screen pixels to the plane through origin spanned by the two axes (a
// row-major 3x3 projective map); false when the plane is seen edge-on.
bool planeSheetMap(const StageProjector& projector, const deduv::V3& origin, const deduv::V3& axisX,
                   const deduv::V3& axisY, double out[9]);
// Screen pixels to the layer units of placement a, through the plane that
// touches the layer at the layer point `at`: the layer's own plane when it is
// flat, and on a bowed deduv sheet the plane where the op lies (a frame taken
// far from the op would tilt with the bow and slide a picture off its shape).
bool layerPlaneMap(const StageProjector& projector, const LayerPlacement& a, V2 at, double out[9]);
// One subpath per non-empty polyline, closed where its flag is set.
std::shared_ptr<const Path> polylinesToPath(const std::vector<ScreenPolyline>& polylines,
                                            const std::vector<bool>& closed);
// toCamera on every point, then clipProject.
void projectStagePolyline(const StageProjector& projector, const std::vector<deduv::V3>& points, bool closed,
                          std::vector<ScreenPolyline>& out);
// A solid fill of a stage polygon in screen pixels; an op without a path when
// nothing of it is in front of the near plane.
DrawOp stageFillOp(const StageProjector& projector, const std::vector<deduv::V3>& polygon, RGBA colour,
                   double opacity, int tag, double blur);

// Re-draws op on layer a's plane (b null), or bent from a's plane at anchorA
// to b's plane at anchorB for a link, appending the screen-space op to out
// when anything of it is visible. tolerance flattens curves in the layer
// plane's units; pixelScale (pixels per stage unit) scales strokes and
// dashes. The stage points of a fill's polygons go to stagePolylines when given.
void mapOpToStage(const StageProjector& projector, const DrawOp& op, const LayerPlacement& a,
                  const LayerPlacement* b, V2 anchorA, V2 anchorB, double tolerance, double pixelScale,
                  std::vector<DrawOp>& out, std::vector<StagePolyline>* stagePolylines = nullptr);

// Screen shift of centre when pushed distance units through the plane of
// normal, away from the camera; (0, 0) when either point is nearer than 20.
V2 screenOffsetBehind(const CameraView& view, int w, int h, const deduv::V3& centre, const deduv::V3& normal,
                      double distance);

}  // namespace sl
