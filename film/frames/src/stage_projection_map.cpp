// One flat draw op re-drawn on a layer's plane on the stage (or bent between
// two planes for a link), as an op in screen pixels.
#include <cmath>
#include <cstddef>

#include "film/frames/stage_projection.h"

namespace sl {

namespace {

using deduv::V3;

double distance2(V2 a, V2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A point of the op's flattened path on the stage: on a's plane, or for a
// link blended from a's plane to b's by its distances to the two anchors.
V3 liftPoint(const LayerPlacement& a, const LayerPlacement* b, V2 anchorA, V2 anchorB, V2 p) {
  const V3 onA = layerToStage(a, p.x, p.y);
  if (!b) return onA;
  const V3 onB = layerToStage(*b, p.x, p.y);
  const double dA = distance2(p, anchorA), dB = distance2(p, anchorB);
  const double k = dA + dB > 1e-9 ? dA / (dA + dB) : 0;
  return onA * (1 - k) + onB * k;
}

// The row-major 3x3 matrix of an affine transform.
void affineMatrix(const Affine& m, double out[9]) {
  const double rows[9] = {m.a, m.c, m.e, m.b, m.d, m.f, 0, 0, 1};
  for (int i = 0; i < 9; ++i) out[i] = rows[i];
}

void multiply3x3(const double l[9], const double r[9], double out[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = l[i * 3] * r[j] + l[i * 3 + 1] * r[3 + j] + l[i * 3 + 2] * r[6 + j];
}

// Screen pixels to the op's own texture space, through the layer's plane at
// the op's centre so the texture stays glued to it under perspective; false
// when the plane is seen edge-on.
bool projectiveTexture(const StageProjector& pr, const LayerPlacement& a, const Affine& oldXf, V2 centre,
                       double out[9]) {
  double screenToPlane[9];
  if (!layerPlaneMap(pr, a, centre, screenToPlane)) return false;
  double planeToOp[9];
  affineMatrix(oldXf.inverse(), planeToOp);
  multiply3x3(planeToOp, screenToPlane, out);
  return true;
}

// A gradient point of the op on the screen; false when it is not in front of
// the near plane.
bool gradientPoint(const StageProjector& pr, const LayerPlacement& a, const Affine& oldXf, V2 p, V2& screen) {
  const V2 q = oldXf.apply(p);
  const V3 c = toCamera(pr.view, layerToStage(a, q.x, q.y));
  if (!(c.z > kStageNear)) return false;
  screen = projectCamera(pr.view, pr.w, pr.h, c);
  return true;
}

}  // namespace

void mapOpToStage(const StageProjector& projector, const DrawOp& op, const LayerPlacement& a,
                  const LayerPlacement* b, V2 anchorA, V2 anchorB, double tolerance, double pixelScale,
                  std::vector<DrawOp>& out, std::vector<StagePolyline>* stagePolylines) {
  if (!op.path) return;
  std::vector<ScreenPolyline> flat;
  std::vector<bool> flatClosed;
  op.path->flatten(op.xf, tolerance, flat, &flatClosed);

  std::vector<ScreenPolyline> screen;
  std::vector<bool> screenClosed;
  std::vector<V3> stage, camera;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    stage.clear();
    for (const V2& p : flat[i]) stage.push_back(liftPoint(a, b, anchorA, anchorB, p));
    const bool closed = op.stroke ? bool(flatClosed[i]) : true;
    if (projector.floorCut && !a.fixedYSet) {
      cutBelowY(stage, closed, projector.floorCutY);
      if (stage.size() < (closed ? 3u : 2u)) continue;
    }
    if (stagePolylines && !op.stroke) stagePolylines->push_back(stage);
    camera.clear();
    for (const V3& p : stage) camera.push_back(toCamera(projector.view, p));
    clipProject(projector.view, projector.w, projector.h, camera, closed, screen);
    screenClosed.resize(screen.size(), closed);
  }
  if (screen.empty()) return;

  DrawOp mapped = op;
  mapped.path = polylinesToPath(screen, screenClosed);
  mapped.xf = Affine{};
  if (op.stroke) {
    const double s = op.xf.scaleFactor() * pixelScale;
    mapped.width = op.width * s;
    mapped.dashOn = op.dashOn * s;
    mapped.dashOff = op.dashOff * s;
    mapped.dashPhase = op.dashPhase * s;
  }
  if (op.paint == kPaintPicture && !b) {
    double m[9];
    // The middle of the op's own box, on its layer.
    const PathBounds box = op.path->bounds();
    const V2 middle = op.xf.apply({(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2});
    if (projectiveTexture(projector, a, op.xf, middle, m)) {
      mapped.pictureMatrixGiven = true;
      for (int i = 0; i < 9; ++i) mapped.pictureMatrix[i] = m[i];
    } else {
      mapped.paint = kPaintSolid;
    }
  } else if (op.paint == kPaintLinear || op.paint == kPaintRadial) {
    V2 from, to;
    if (gradientPoint(projector, a, op.xf, op.gradFrom, from) && gradientPoint(projector, a, op.xf, op.gradTo, to)) {
      mapped.gradFrom = from;
      mapped.gradTo = to;
    } else {
      mapped.paint = kPaintSolid;
    }
  }
  out.push_back(std::move(mapped));
}

}  // namespace sl
