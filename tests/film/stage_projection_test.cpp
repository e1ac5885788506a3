// Stage projection: near-plane clipping of polygons and polylines, the floor
// cut, the 3x3 inverse, plane normals, and flat ops re-drawn on a layer's
// plane (strokes, links between planes, the floor, textures, gradients).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "film/frames/stage_projection.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::V3;
using sl::ScreenPolyline;
using sl::V2;

constexpr int kW = 200, kH = 100;
constexpr double kFocal = 100;

// Camera space equals stage space: eye at the origin looking along +z.
sl::CameraView straightView() {
  sl::CameraView v;
  v.eye = {0, 0, 0};
  v.forward = {0, 0, 1};
  v.right = {1, 0, 0};
  v.up = {0, 1, 0};
  v.focal = kFocal;
  return v;
}

V2 screenOf(const V3& c) { return {kFocal * c.x / c.z + kW / 2.0, kFocal * c.y / c.z + kH / 2.0}; }

void expectNear(V2 got, V2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

std::vector<ScreenPolyline> clip(const std::vector<V3>& points, bool closed) {
  std::vector<ScreenPolyline> out;
  sl::clipProject(straightView(), kW, kH, points, closed, out);
  return out;
}

TEST(StageProjection, NearPlaneAndPixelScale) {
  const sl::CameraView v = straightView();
  struct Case {
    double depth, scale;
  } cases[] = {{19.9, 0}, {20, 0}, {20.1, kFocal / 20.1}, {400, kFocal / 400}, {-50, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(sl::pixelScaleAt(v, {3, 4, c.depth}), c.scale) << c.depth;

  // A triangle with a corner at 19.9 loses that corner; at 20 it keeps it.
  const auto nearer = clip({{0, 0, 19.9}, {10, 0, 50}, {0, 10, 50}}, true);
  ASSERT_EQ(nearer.size(), 1u);
  EXPECT_EQ(nearer[0].size(), 4u);
  const auto at = clip({{0, 0, 20}, {10, 0, 50}, {0, 10, 50}}, true);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].size(), 3u);

  // Camera space of a turned camera: the eye's own axes.
  sl::CameraView turned = v;
  turned.eye = {10, 20, 30};
  turned.forward = {1, 0, 0};
  turned.right = {0, 0, -1};
  const V3 c = sl::toCamera(turned, {110, 25, 0});
  EXPECT_DOUBLE_EQ(c.x, 30);
  EXPECT_DOUBLE_EQ(c.y, 5);
  EXPECT_DOUBLE_EQ(c.z, 100);
  expectNear(sl::projectCamera(turned, kW, kH, c), {130, 55}, "turned projection");
}

TEST(StageProjection, ClipProjectPolygons) {
  // Right corners at depth 10, left at 30: the right edge moves onto depth 20.
  const auto square = clip({{-10, -10, 30}, {10, -10, 10}, {10, 10, 10}, {-10, 10, 30}}, true);
  ASSERT_EQ(square.size(), 1u);
  ASSERT_EQ(square[0].size(), 4u);
  expectNear(square[0][0], screenOf({-10, -10, 30}), "kept corner");
  expectNear(square[0][1], screenOf({0, -10, 20}), "top crossing");
  expectNear(square[0][2], screenOf({0, 10, 20}), "bottom crossing");
  expectNear(square[0][3], screenOf({-10, 10, 30}), "kept corner");

  struct Case {
    const char* name;
    std::vector<V3> points;
    std::size_t corners;  // 0: nothing comes out
  } cases[] = {
      {"all in front", {{0, 0, 40}, {10, 0, 40}, {0, 10, 40}}, 3},
      {"one corner near", {{0, 0, 10}, {10, 0, 40}, {0, 10, 40}}, 4},
      {"two corners near", {{0, 0, 10}, {10, 0, 10}, {0, 10, 40}}, 3},
      {"all near", {{0, 0, 10}, {10, 0, 19}, {0, 10, 5}}, 0},
      {"behind the eye", {{0, 0, -40}, {10, 0, -40}, {0, 10, -40}}, 0},
      {"two points", {{0, 0, 40}, {10, 0, 40}}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    const auto out = clip(c.points, true);
    if (c.corners == 0) {
      EXPECT_TRUE(out.empty()) << c.name;
    } else {
      ASSERT_EQ(out.size(), 1u) << c.name;
      EXPECT_EQ(out[0].size(), c.corners) << c.name;
    }
  }
}

TEST(StageProjection, ClipProjectPolylines) {
  // Dips behind the near plane in its middle: two runs, the second starting
  // at the crossing.
  const auto dip = clip({{0, 0, 40}, {10, 0, 40}, {20, 0, 0}, {30, 0, 40}, {40, 0, 40}}, false);
  ASSERT_EQ(dip.size(), 2u);
  ASSERT_EQ(dip[0].size(), 3u);
  expectNear(dip[0][2], screenOf({15, 0, 20}), "first run ends at the crossing");
  ASSERT_EQ(dip[1].size(), 3u);
  expectNear(dip[1][0], screenOf({25, 0, 20}), "second run starts at the crossing");
  expectNear(dip[1][2], screenOf({40, 0, 40}), "second run's end");

  // Starts behind: one run from the crossing.
  const auto late = clip({{0, 0, 0}, {10, 0, 40}}, false);
  ASSERT_EQ(late.size(), 1u);
  ASSERT_EQ(late[0].size(), 2u);
  expectNear(late[0][0], screenOf({5, 0, 20}), "crossing first");

  EXPECT_TRUE(clip({{0, 0, 10}, {10, 0, 19.9}}, false).empty());
}

TEST(StageProjection, CutBelowY) {
  // An open line dipping below the floor twice keeps its longest part above.
  std::vector<V3> line = {{0, 0, 0}, {10, 20, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 20, 0}, {60, 0, 0}};
  sl::cutBelowY(line, false, 10);
  ASSERT_EQ(line.size(), 5u);
  EXPECT_DOUBLE_EQ(line[0].x, 15);
  EXPECT_DOUBLE_EQ(line[0].y, 10);
  EXPECT_DOUBLE_EQ(line[4].x, 45);
  EXPECT_DOUBLE_EQ(line[4].y, 10);

  // A closed square half below: cut at the line, z interpolated.
  std::vector<V3> square = {{0, 0, 0}, {10, 0, 0}, {10, 20, 100}, {0, 20, 100}};
  sl::cutBelowY(square, true, 10);
  ASSERT_EQ(square.size(), 4u);
  EXPECT_DOUBLE_EQ(square[2].y, 10);
  EXPECT_DOUBLE_EQ(square[2].z, 50);
  EXPECT_DOUBLE_EQ(square[3].x, 0);

  std::vector<V3> above = {{0, 0, 0}, {10, 10, 0}};
  sl::cutBelowY(above, false, 10);
  EXPECT_EQ(above.size(), 2u);
  std::vector<V3> below = {{0, 11, 0}, {10, 30, 0}};
  sl::cutBelowY(below, false, 10);
  EXPECT_TRUE(below.empty());
}

TEST(StageProjection, Invert3x3) {
  const double m[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
  double inv[9];
  ASSERT_TRUE(sl::invert3x3(m, inv));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += m[i * 3 + k] * inv[k * 3 + j];
      EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-12) << i << "," << j;
    }
  const double tiny[9] = {1e-19, 0, 0, 0, 1, 0, 0, 0, 1};
  double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(sl::invert3x3(tiny, untouched));
  for (double x : untouched) EXPECT_EQ(x, 7);
  const double small[9] = {1e-17, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(sl::invert3x3(small, untouched));
  EXPECT_DOUBLE_EQ(untouched[0], 1e17);
}

TEST(StageProjection, LayerNormal) {
  sl::LayerPlacement upright;
  upright.pivotX = 100;
  upright.baseY = 500;
  const V3 n = sl::layerNormal(upright);
  EXPECT_NEAR(n.x, 0, 1e-12);
  EXPECT_NEAR(n.y, 0, 1e-12);
  EXPECT_NEAR(n.z, -1, 1e-12);

  sl::LayerPlacement turned = upright;
  turned.turn = 90;
  const V3 t = sl::layerNormal(turned);
  EXPECT_NEAR(std::fabs(t.x), 1, 1e-9);
  EXPECT_NEAR(t.z, 0, 1e-9);

  sl::LayerPlacement flat = upright;
  flat.tilt = 0;
  const V3 f = sl::layerNormal(flat);
  EXPECT_NEAR(std::fabs(f.y), 1, 1e-9);
  EXPECT_NEAR(f.z, 0, 1e-9);
}

TEST(StageProjection, PolylinesToPath) {
  const auto path = sl::polylinesToPath({{{0, 0}, {1, 0}, {1, 1}}, {}, {{5, 5}, {6, 6}}}, {true, true, false});
  using V = sl::PathVerb;
  const std::vector<V> verbs = {V::Move, V::Line, V::Line, V::Close, V::Move, V::Line};
  EXPECT_EQ(path->verbs, verbs);
  EXPECT_EQ(path->points.size(), 5u);
  EXPECT_TRUE(sl::polylinesToPath({}, {})->verbs.empty());
}

sl::StageProjector projector() {
  sl::StageProjector p;
  p.view = straightView();
  p.view.eye = {0, 0, -1000};
  p.w = kW;
  p.h = kH;
  return p;
}

std::shared_ptr<sl::Path> rect(double x, double y, double w, double h) {
  auto path = std::make_shared<sl::Path>();
  path->addRect(x, y, w, h);
  return path;
}

TEST(StageProjection, StageFillOp) {
  const sl::StageProjector pr = projector();
  const sl::DrawOp op = sl::stageFillOp(pr, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {1, 0, 0, 1}, 0.5, 7, 3);
  ASSERT_TRUE(op.path);
  EXPECT_EQ(op.path->verbs.back(), sl::PathVerb::Close);
  EXPECT_EQ(op.tag, 7);
  EXPECT_EQ(op.opacity, 0.5);
  EXPECT_EQ(op.feather, 3);
  EXPECT_EQ(op.paint, sl::kPaintSolid);
  EXPECT_FALSE(op.stroke);
  EXPECT_EQ(op.color.r, 1);
  EXPECT_EQ(op.color.g, 0);
  const sl::DrawOp behind = sl::stageFillOp(pr, {{0, 0, -1100}, {10, 0, -1100}, {10, 10, -1100}}, {}, 1, 7, 0);
  EXPECT_FALSE(behind.path);
  EXPECT_EQ(behind.tag, -1);
}

TEST(StageProjection, StrokeWidthAndDashesScale) {
  sl::DrawOp op;
  op.stroke = true;
  op.width = 2;
  op.dashOn = 4;
  op.dashOff = 2;
  op.dashPhase = 1;
  op.xf = sl::Affine::scaling(0.5, 0.5);
  auto path = std::make_shared<sl::Path>();
  path->moveTo(0, 0);
  path->lineTo(100, 0);
  op.path = path;
  sl::LayerPlacement plane;
  std::vector<sl::DrawOp> out;
  sl::mapOpToStage(projector(), op, plane, nullptr, {}, {}, 0.25, 3, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].width, 3);
  EXPECT_DOUBLE_EQ(out[0].dashOn, 6);
  EXPECT_DOUBLE_EQ(out[0].dashOff, 3);
  EXPECT_DOUBLE_EQ(out[0].dashPhase, 1.5);
  EXPECT_DOUBLE_EQ(out[0].xf.a, 1);
  EXPECT_DOUBLE_EQ(out[0].xf.e, 0);
  // The open line stays open; its end is its stage point projected.
  const std::vector<sl::PathVerb> verbs = {sl::PathVerb::Move, sl::PathVerb::Line};
  EXPECT_EQ(out[0].path->verbs, verbs);
  const V2 end = out[0].path->points.back();
  EXPECT_NEAR(end.x, kFocal * 50 / 1000 + kW / 2.0, 1e-9);
}

TEST(StageProjection, LinkBendsBetweenTwoPlanes) {
  sl::DrawOp op;
  auto path = std::make_shared<sl::Path>();
  path->moveTo(0, 0);
  path->lineTo(100, 0);
  path->lineTo(100, 40);
  path->close();
  op.path = path;
  sl::LayerPlacement a, b;
  a.z = 0;
  b.z = 300;
  const V2 anchorA{0, 0}, anchorB{100, 0};
  std::vector<sl::DrawOp> out;
  std::vector<sl::StagePolyline> stage;
  sl::mapOpToStage(projector(), op, a, &b, anchorA, anchorB, 0.25, 1, out, &stage);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(stage.size(), 1u);
  ASSERT_EQ(stage[0].size(), 3u);
  EXPECT_NEAR(stage[0][0].z, 0, 1e-9);    // at A's anchor: in A's plane
  EXPECT_NEAR(stage[0][1].z, 300, 1e-9);  // at B's anchor: in B's plane
  // (100, 40): 40 from B's anchor, sqrt(100² + 40²) from A's.
  const double dA = std::hypot(100, 40), k = dA / (dA + 40);
  EXPECT_NEAR(stage[0][2].z, 300 * k, 1e-9);
  EXPECT_NEAR(stage[0][2].y, 40, 1e-9);
}

TEST(StageProjection, FloorCutAndLyingLayers) {
  sl::StageProjector pr = projector();
  pr.floorCut = true;
  pr.floorCutY = 100;
  sl::DrawOp op;
  op.path = rect(0, 50, 20, 100);  // y 50..150, half below the floor line
  sl::LayerPlacement standing;
  standing.baseY = 200;
  std::vector<sl::DrawOp> out;
  std::vector<sl::StagePolyline> stage;
  sl::mapOpToStage(pr, op, standing, nullptr, {}, {}, 0.25, 1, out, &stage);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(stage.size(), 1u);
  for (const V3& p : stage[0]) EXPECT_LE(p.y, 100) << "cut at the floor line";

  // Wholly below the floor: dropped; a lying layer is never cut.
  op.path = rect(0, 120, 20, 20);
  out.clear();
  sl::mapOpToStage(pr, op, standing, nullptr, {}, {}, 0.25, 1, out);
  EXPECT_TRUE(out.empty());
  sl::LayerPlacement lying = standing;
  lying.fixedYSet = true;
  lying.fixedY = 99;
  lying.tilt = 0;
  sl::mapOpToStage(pr, op, lying, nullptr, {}, {}, 0.25, 1, out);
  EXPECT_EQ(out.size(), 1u);
}

TEST(StageProjection, BehindTheCameraDrawsNothing) {
  sl::DrawOp op;
  op.path = rect(0, 0, 10, 10);
  sl::LayerPlacement plane;
  plane.z = -2000;
  std::vector<sl::DrawOp> out;
  std::vector<sl::StagePolyline> stage;
  sl::mapOpToStage(projector(), op, plane, nullptr, {}, {}, 0.25, 1, out, &stage);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(stage.size(), 1u);  // the stage polygon is still handed on
  sl::DrawOp empty;
  sl::mapOpToStage(projector(), empty, plane, nullptr, {}, {}, 0.25, 1, out);
  EXPECT_TRUE(out.empty());
}

// Maps a screen pixel through a row-major projective matrix.
V2 mapProjective(const double m[9], V2 p) {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

TEST(StageProjection, TextureStaysOnThePlane) {
  // A picture comes back from its screen pixels to its own texels: exactly
  // on a flat plane, and on a bowed deduv sheet far from the film's origin
  // within a fraction of a texel (the map is the plane touching the sheet at
  // the picture, not the bow's tangent at x = 0, which slid it off its shape).
  sl::LayerPlacement turned;
  turned.z = 200;
  turned.turn = 35;
  turned.tilt = 70;
  turned.baseY = 60;
  sl::LayerPlacement bowed;
  bowed.z = 200;
  bowed.baseY = 60;
  bowed.pivotX = 300;
  bowed.bend = 0.6;
  bowed.bendHalfWidth = 40;
  struct Case {
    const char* what;
    sl::LayerPlacement plane;
    sl::Affine xf;
    double corners;  // how near the corners come back, in texels
  } cases[] = {
      {"turned and tilted", turned, sl::Affine::translation(-20, 10) * sl::Affine::scaling(2, 2), 1e-6},
      {"bowed sheet", bowed, sl::Affine::translation(260, 20) * sl::Affine::scaling(2, 2), 0.5},
  };
  const sl::StageProjector pr = projector();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sl::DrawOp op;
    op.paint = sl::kPaintPicture;
    op.path = rect(0, 0, 40, 30);
    op.xf = c.xf;
    std::vector<sl::DrawOp> out;
    sl::mapOpToStage(pr, op, c.plane, nullptr, {}, {}, 0.25, 1, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(out[0].pictureMatrixGiven);
    EXPECT_EQ(out[0].paint, sl::kPaintPicture);
    const auto back = [&](V2 p) {
      const V2 q = op.xf.apply(p);
      const V2 s = sl::projectCamera(pr.view, kW, kH, sl::toCamera(pr.view, sl::layerToStage(c.plane, q.x, q.y)));
      return mapProjective(out[0].pictureMatrix, s);
    };
    const V2 middle = back({20, 15});
    EXPECT_NEAR(middle.x, 20, 1e-6);
    EXPECT_NEAR(middle.y, 15, 1e-6);
    for (const V2 p : {V2{0, 0}, V2{40, 0}, V2{40, 30}, V2{0, 30}, V2{13, 27}}) {
      const V2 got = back(p);
      EXPECT_NEAR(got.x, p.x, c.corners) << p.x << ", " << p.y;
      EXPECT_NEAR(got.y, p.y, c.corners) << p.x << ", " << p.y;
    }
    // A link keeps no texture map of a single plane.
    out.clear();
    sl::mapOpToStage(pr, op, c.plane, &c.plane, {}, {}, 0.25, 1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].pictureMatrixGiven);
  }
}

TEST(StageProjection, Gradients) {
  sl::DrawOp op;
  op.paint = sl::kPaintLinear;
  op.path = rect(0, 0, 100, 100);
  op.gradFrom = {0, 0};
  op.gradTo = {50, 0};
  op.xf = sl::Affine::translation(10, 0);
  sl::LayerPlacement plane;
  std::vector<sl::DrawOp> out;
  const sl::StageProjector pr = projector();
  sl::mapOpToStage(pr, op, plane, nullptr, {}, {}, 0.25, 1, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paint, sl::kPaintLinear);
  expectNear(out[0].gradFrom, {kFocal * 10 / 1000 + kW / 2.0, kH / 2.0}, "gradient start");
  expectNear(out[0].gradTo, {kFocal * 60 / 1000 + kW / 2.0, kH / 2.0}, "gradient end");

  // A gradient end at or nearer than the near plane: solid.
  sl::LayerPlacement steep;
  steep.tilt = 0;  // flat, reaching towards the eye as y falls
  steep.baseY = 100;
  op.paint = sl::kPaintRadial;
  op.gradTo = {0, -2000};
  out.clear();
  sl::mapOpToStage(pr, op, steep, nullptr, {}, {}, 0.25, 1, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paint, sl::kPaintSolid);
}

TEST(StageProjection, ScreenOffsetBehind) {
  const sl::CameraView v = straightView();
  const V3 c{100, 0, 500};
  // Facing the camera or not, the point moves away from it: towards the centre.
  for (const V3 n : {V3{0, 0, -1}, V3{0, 0, 1}}) {
    const V2 off = sl::screenOffsetBehind(v, kW, kH, c, n, 100);
    EXPECT_NEAR(off.x, kFocal * 100 / 600 - kFocal * 100 / 500, 1e-9);
    EXPECT_NEAR(off.y, 0, 1e-9);
  }
  const V2 near = sl::screenOffsetBehind(v, kW, kH, {100, 0, 19}, {0, 0, -1}, 100);
  EXPECT_EQ(near.x, 0);
  EXPECT_EQ(near.y, 0);
  // Pushed the other way, to before the near plane: no offset.
  const V2 through = sl::screenOffsetBehind(v, kW, kH, {100, 0, 50}, {0, 0, -1}, -40);
  EXPECT_EQ(through.x, 0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
