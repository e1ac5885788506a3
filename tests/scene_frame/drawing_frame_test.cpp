// The hand-drawn layer of the flat world frame on Worlds made here: route
// marks, drawings revealed up to the pen, glow dots, and where the drawing
// hand holds its pen.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "deduv/asset_root.h"
#include "deduv/scene_pictures.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr double kAspect = double(kWidth) / kHeight;
constexpr double kPi = 3.14159265358979323846;

// One straight stroke drawn evenly from `appear` over `seconds`.
deduv::Drawing line(double x0, double y0, double x1, double y1, double appear, double seconds) {
  deduv::Drawing d;
  d.strokes = {{{x0, y0}, {x1, y1}}};
  d.fitBounds();
  d.appear = appear;
  d.drawSeconds = seconds;
  d.hand = "right";
  return d;
}

deduv::World whiteboard() {
  deduv::World w;
  w.look = "whiteboard";
  w.hand = "right";
  w.duration = 20;
  return w;
}

deduv::FlatFrame frameAt(const deduv::World& w, double seconds) {
  return deduv::buildWorldFrame(w, seconds * 24, 24, kWidth, kHeight, true);
}

std::string nameOf(const deduv::FlatItem& item) { return item.picture ? item.picture->source : ""; }

std::vector<std::string> names(const deduv::FlatFrame& f) {
  std::vector<std::string> out;
  for (const auto& item : f.items) out.push_back(nameOf(item));
  return out;
}

struct Point {
  double x = 0, y = 0;
};

// Where the hand's nib lands in scene units: the hand picture's nib is at
// (0.07, 0.93) of its box for the right hand, (0.93, 0.93) for the left.
std::optional<Point> nib(const deduv::FlatFrame& f) {
  if (f.items.empty()) return std::nullopt;
  const deduv::FlatItem& hand = f.items.back();
  const std::string name = nameOf(hand);
  if (name.rfind("hand:", 0) != 0) return std::nullopt;
  const double side = hand.size / kAspect;  // screen widths
  const double u = (name == "hand:left" ? 0.93 : 0.07) - 0.5, v = 0.93 - 0.5;
  const double r = hand.rotation * kPi / 180;
  const double cx = hand.x - 0.5, cy = (hand.y - 0.5) / kAspect;
  return Point{cx + side * (u * std::cos(r) - v * std::sin(r)), cy + side * (u * std::sin(r) + v * std::cos(r))};
}

// The pen dot of a drawing item, in scene units.
Point penOf(const deduv::FlatItem& item) {
  const double w = item.picture->width, h = item.picture->height;
  const double side = item.size / kAspect;
  const double bw = w >= h ? side : side * w / h, bh = w >= h ? side * h / w : side;
  return {item.x - 0.5 + (item.penX - 0.5) * bw, (item.y - 0.5) / kAspect + (item.penY - 0.5) * bh};
}

class DrawingFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

// Before its draw-at a drawing gives nothing: no ink, no glow, no hand; a
// drawing with parts neither.
TEST_F(DrawingFrame, NothingIsDrawnBeforeTheDrawingStarts) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.2, 0, 0.2, 0, 2, 1)};
  w.drawings[0].tipGlow = true;
  EXPECT_TRUE(frameAt(w, 1).items.empty());
  deduv::Drawing parts = line(-0.2, 0, 0.2, 0, 2, 1);
  parts.strokes.push_back({{-0.2, 0.1}, {0.2, 0.1}});
  parts.fitBounds();
  parts.drawSeconds = 1;
  parts.parts.resize(2);
  parts.strokePart = {0, 1};
  parts.tipGlow = true;
  w.drawings = {parts};
  EXPECT_TRUE(frameAt(w, 1).items.empty());
  EXPECT_EQ(names(frameAt(w, 2.25)), (std::vector<std::string>{"strokes", "strokes", "glow dot"}));
}

// Halfway, the ink is revealed up to the pen, the pen dot and glow sit on
// the drawn point and the hand's nib a moment behind; once finished the
// ink stays whole and pen, glow and hand are gone.
TEST_F(DrawingFrame, TheInkFollowsThePenUntilTheDrawingIsFinished) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.2, 0, 0.2, 0, 1, 2)};
  w.drawings[0].x = 0.1;
  w.drawings[0].y = 0.05;
  w.drawings[0].tipGlow = true;
  deduv::FlatFrame f = frameAt(w, 2);
  ASSERT_EQ(names(f), (std::vector<std::string>{"strokes", "glow dot", "hand:right"}));
  const deduv::FlatItem& ink = f.items[0];
  EXPECT_TRUE(ink.writeOn);
  EXPECT_TRUE(ink.shapeOnly);
  EXPECT_NEAR(ink.revealAt, 0.2, 1e-9);  // half of the 0.4 long line
  EXPECT_DOUBLE_EQ(ink.revealSoftness, 0.006 * 0.6);
  EXPECT_GT(ink.penRadius, 0);
  const Point pen = penOf(ink);
  EXPECT_NEAR(pen.x, 0.1, 1e-9);
  EXPECT_NEAR(pen.y, 0.05, 1e-9);
  EXPECT_NEAR(f.items[1].x, 0.1 + 0.5, 1e-9);
  EXPECT_NEAR(f.items[1].y, 0.05 * kAspect + 0.5, 1e-9);
  EXPECT_NEAR(f.items[1].size, 0.06 * kAspect, 1e-12);  // 10 line widths
  EXPECT_TRUE(f.items[1].bare);
  const auto at = nib(f);
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 0.1 - 0.4 * 0.02 / 2, 1e-4);  // 0.02 s behind the pen
  EXPECT_NEAR(at->y, 0.05, 1e-4);

  f = frameAt(w, 3.5);
  ASSERT_EQ(names(f), (std::vector<std::string>{"strokes"}));
  EXPECT_TRUE(f.items[0].writeOn);
  EXPECT_GE(f.items[0].revealAt, 0.4);
  EXPECT_EQ(f.items[0].penRadius, 0);
}

// Two drawings in progress: the hand follows the one that started later;
// with the same start, the first in the World.
TEST_F(DrawingFrame, TheHandFollowsTheLaterOfTwoDrawings) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.3, 0.1, 0.3, 0.1, 0, 4), line(-0.3, -0.1, 0.3, -0.1, 1, 4)};
  w.drawings[1].hand = "left";
  auto at = nib(frameAt(w, 2));
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->y, -0.1, 1e-4);
  EXPECT_EQ(nameOf(frameAt(w, 2).items.back()), "hand:left");
  w.drawings[1].appear = 0;
  at = nib(frameAt(w, 2));
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->y, 0.1, 1e-4);
  EXPECT_EQ(nameOf(frameAt(w, 2).items.back()), "hand:right");
  // A drawing without a hand leaves it to the other.
  w.drawings[0].hand = "none";
  at = nib(frameAt(w, 2));
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->y, -0.1, 1e-4);
}

// On the whiteboard the hand glides from the end of one drawing to the
// start of the next when they are less than 0.8 s apart.
TEST_F(DrawingFrame, TheWhiteboardHandGlidesAcrossShortGaps) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.2, 0, 0.2, 0, 0, 1), line(0.4, 0.1, 0.5, 0.1, 1.5, 1)};
  const struct {
    double t, s;
  } glide[] = {{1.0, 0}, {1.1, (3 - 0.4) * 0.04}, {1.25, 0.5}, {1.45, (3 - 1.8) * 0.81}};
  for (const auto& c : glide) {
    SCOPED_TRACE(c.t);
    const auto at = nib(frameAt(w, c.t));
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, 0.2 + 0.2 * c.s, 1e-9);
    EXPECT_NEAR(at->y, 0.1 * c.s, 1e-9);
  }
  w.drawings[1].appear = 1.8;  // 0.8 s apart: the hand is away
  EXPECT_FALSE(nib(frameAt(w, 1.25)));
  w.drawings[1].appear = 1.5;
  w.hand = "none";
  EXPECT_FALSE(nib(frameAt(w, 1.25)));
  w.hand = "right";
  w.look = "deduv";
  EXPECT_FALSE(nib(frameAt(w, 1.25)));
}

// A drawing whose strokes have their own times rests between them: no pen,
// no glow, no hand; it counts as ended only once its whole time is over.
TEST_F(DrawingFrame, BetweenTimedSegmentsThePenRests) {
  deduv::World w = whiteboard();
  deduv::Drawing d = line(-0.2, 0, 0, 0, 0, 4);
  d.strokes.push_back({{0.1, 0}, {0.3, 0}});
  d.fitBounds();
  d.drawPlan = {{0, 1, 0, 0.2}, {3, 1, 0.2, 0.42}};
  d.tipGlow = true;
  w.drawings = {d, line(0.4, 0.1, 0.5, 0.1, 4.5, 1)};
  deduv::FlatFrame f = frameAt(w, 2);
  ASSERT_EQ(names(f), (std::vector<std::string>{"strokes"}));
  EXPECT_NEAR(f.items[0].revealAt, 0.2, 1e-9);
  EXPECT_EQ(f.items[0].penRadius, 0);
  // Drawing its second stroke the pen is down again.
  f = frameAt(w, 3.5);
  EXPECT_EQ(names(f), (std::vector<std::string>{"strokes", "glow dot", "hand:right"}));
  // Ended at 4 s; the next starts at 4.5 s: the hand glides from (0.3, 0).
  const auto at = nib(frameAt(w, 4.25));
  ASSERT_TRUE(at);
  EXPECT_NEAR(at->x, 0.35, 1e-9);
  EXPECT_NEAR(at->y, 0.05, 1e-9);
}

// Each part's ink is laid at the pen lengths of its own strokes, so a part
// shows only once the pen reaches it; a dimmed part keeps its ink fainter.
TEST_F(DrawingFrame, PartsAreDrawnInPenOrderAndDimmed) {
  deduv::World w = whiteboard();
  deduv::Drawing d = line(-0.2, 0, 0.2, 0, 0, 2);
  d.strokes.push_back({{-0.2, 0.1}, {0.2, 0.1}});
  d.fitBounds();
  d.parts.resize(2);
  d.strokePart = {0, 1};
  d.parts[1].dimAt = 3;
  d.parts[1].dimLevel = 0.3;
  d.parts[1].hasColour = true;
  d.parts[1].colour = {0.8, 0.2, 0.1};
  w.drawings = {d};
  deduv::FlatFrame f = frameAt(w, 0.5);
  ASSERT_EQ(f.items.size(), 2u);
  const deduv::Picture& second = *f.items[1].picture;
  ASSERT_TRUE(second.isFloat);
  const float* px = reinterpret_cast<const float*>(second.pixels.data());
  float first = 1e30f;
  for (int i = 0; i < second.width * second.height; ++i)
    if (px[4 * i + 3] > 0) first = std::min(first, px[4 * i]);
  EXPECT_NEAR(first, 0.42, 0.01);  // the second stroke starts after 0.4 and the 0.02 lift
  EXPECT_LT(f.items[1].revealAt, first);
  EXPECT_EQ(f.items[1].deduvColor, (std::array<double, 3>{0.8, 0.2, 0.1}));
  EXPECT_NEAR(f.items[1].y, 0.1 * kAspect + 0.5, 1e-9);

  f = frameAt(w, 3.15);
  ASSERT_EQ(f.items.size(), 2u);
  EXPECT_DOUBLE_EQ(f.items[0].opacity, 1);
  EXPECT_NEAR(f.items[1].opacity, 0.65, 1e-9);
}

// Route marks pop in along their route: footsteps lie low, dashes and the
// arrow head a little higher; only the deduv look has them.
TEST_F(DrawingFrame, RouteMarksPopInWithTheirLift) {
  deduv::World w;
  w.look = "deduv";
  w.duration = 10;
  deduv::PathPiece path;
  path.pieceIndex = 3;
  path.colour = {0.3, 0.2, 0.1};
  const int kinds[] = {deduv::kMarkDash, deduv::kMarkFoot, deduv::kMarkFootMirrored, deduv::kMarkArrow};
  for (int j = 0; j < 4; ++j) {
    deduv::PathMark m;
    m.kind = kinds[j];
    m.x = 0.1 * j;
    m.y = 0.05;
    m.angle = 30;
    m.size = 0.02;
    m.t = 1 + 0.5 * j;
    path.marks.push_back(m);
  }
  w.paths = {path};
  deduv::FlatFrame f = frameAt(w, 0);
  ASSERT_EQ(f.items.size(), 4u);
  const double lifts[] = {0.12, 0.05, 0.05, 0.12};
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const deduv::FlatItem& m = f.items[std::size_t(j)];
    EXPECT_EQ(nameOf(m), "mark:" + std::to_string(kinds[j]) + ".0");
    EXPECT_DOUBLE_EQ(m.lift, lifts[j]);
    EXPECT_EQ(m.seed, 3 * 97 + j * 13 + 5);
    EXPECT_EQ(m.enter, 5);
    EXPECT_DOUBLE_EQ(m.enterAt, 24 * (1 + 0.5 * j));
    EXPECT_DOUBLE_EQ(m.enterFrames, 24 * 0.18);
    EXPECT_DOUBLE_EQ(m.overshoot, 0.6);
    EXPECT_EQ(m.exitAt, -1);  // stays for ever
    EXPECT_TRUE(m.shapeOnly);
    EXPECT_EQ(m.deduvColor, path.colour);
    EXPECT_EQ(m.edgeScale, 0);
    EXPECT_EQ(m.kind, 1);
    EXPECT_DOUBLE_EQ(m.x, 0.1 * j + 0.5);
    EXPECT_DOUBLE_EQ(m.y, 0.05 * kAspect + 0.5);
    EXPECT_DOUBLE_EQ(m.size, 0.02 * kAspect);
    EXPECT_DOUBLE_EQ(m.rotation, 30);
  }
  w.paths[0].disappear = 3;
  EXPECT_DOUBLE_EQ(frameAt(w, 0).items[0].exitAt, 72);
  w.look = "whiteboard";
  EXPECT_TRUE(frameAt(w, 0).items.empty());
}

// Marks and drawings lie under the glow dots, the glow dots under the
// pieces, and the hand over everything.
TEST_F(DrawingFrame, TheHandIsTheTopItem) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.2, 0, 0.2, 0, 0, 2)};
  w.drawings[0].tipGlow = true;
  deduv::Piece p;
  p.x = 0.1;
  std::vector<uint8_t> rgba(8 * 8 * 4, 255);
  p.madePicture = deduv::pictureFromRgba8(rgba.data(), 8, 8, "square");
  w.pieces = {p};
  EXPECT_EQ(names(frameAt(w, 1)), (std::vector<std::string>{"strokes", "glow dot", "square", "hand:right"}));
}

// Zoomed out, strokes are drawn with fewer pixels a screen width, so the
// thinnest lines keep their least width on screen.
TEST_F(DrawingFrame, StrokesFollowTheCameraZoomOut) {
  deduv::World w = whiteboard();
  w.drawings = {line(-0.2, 0, 0.2, 0, -1, 0)};
  deduv::CameraStop stop;
  stop.leave = -1;
  w.stops = {stop};
  const int near = frameAt(w, 0).items.at(0).picture->width;
  w.stops[0].zoom = 0.5;
  const int far = frameAt(w, 0).items.at(0).picture->width;
  EXPECT_NEAR(double(far) / near, deduv::thinFixEnabled() ? 0.5 : 1.0, 0.02);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
