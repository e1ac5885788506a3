// The overlay's geometry without a host: boxes from a flat frame, the
// camera mapping, and what a pen picks at the exact edges; and the
// Multi-Input window.
#include <gtest/gtest.h>

#include "multiin/multi_in_effect.h"
#include "overlay/scene_overlay.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// A flat frame without edges: a 100 x 50 picture as piece `index`, half a
// frame height long, at (x, y) turned by rotation.
deduv::FlatItem piece(int index, double x, double y, double rotation = 0) {
  auto picture = std::make_shared<deduv::Picture>();
  picture->width = 100;
  picture->height = 50;
  deduv::FlatItem item;
  item.picture = picture;
  item.pieceIndex = index;
  item.x = x;
  item.y = y;
  item.size = 0.5;
  item.rotation = rotation;
  return item;
}

deduv::FlatFrame frameOf(std::vector<deduv::FlatItem> items) {
  deduv::FlatFrame f;
  f.edgeThickness = 0;
  f.items = std::move(items);
  return f;
}

TEST(OverlayPick, ABoxEdgeHitsAndACameraCentreTwelvePixelsAwayDoesNot) {
  // Piece 0 at (0.25, 0.25) of 1920 x 1080: centre (480, 270), half sides 270 x 135.
  const OverlayView v = makeOverlayView(frameOf({piece(0, 0.25, 0.25)}), 0, 120, 1920, 1080);
  ASSERT_EQ(v.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(v.boxes[0].halfWidth, 270);
  EXPECT_DOUBLE_EQ(v.boxes[0].halfHeight, 135);
  const struct {
    double x, y, pixelScale;
    int32_t want;
  } cases[] = {
      {480 + 270, 270, 1, 0},         // on the right edge
      {480 + 270.001, 270, 1, -1},    // just outside
      {480, 270 - 135, 1, 0},         // on the bottom edge
      {960 + 12, 540, 1, -1},         // the camera centre 12 px away
      {960 + 11.999, 540 + 11.999, 1, kCameraStartIndex},
      {960 + 23.9, 540, 2, kCameraStartIndex},  // 12 px at two canonical units a pixel
      {960 + 24, 540, 2, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pickOverlayIndex(v, c.x, c.y, c.pixelScale, true), c.want) << c.x << "," << c.y;
  // Without camera frames (the World) the centre picks nothing here.
  EXPECT_EQ(pickOverlayIndex(v, 960, 540, 1, false), -1);
}

TEST(OverlayPick, TheLaterBoxWinsAndACameraFrameWinsOverABox) {
  const OverlayView v =
      makeOverlayView(frameOf({piece(0, 0.5, 0.5), piece(1, 0.55, 0.5), piece(7, 0.3, 0.3)}), 0, 120, 1920, 1080);
  EXPECT_EQ(pickOverlayIndex(v, 0.52 * 1920, 540 + 50, 1, true), 1);
  EXPECT_EQ(pickOverlayIndex(v, 960, 540, 1, true), kCameraStartIndex);
  EXPECT_EQ(pickOverlayIndex(v, 960, 540, 1, false), 1);
  EXPECT_EQ(pickOverlayIndex(v, 0.3 * 1920, 0.3 * 1080, 1, true), 7);
}

TEST(OverlayPick, OnlyPiecesWithPicturesGetBoxesTurnedWithThem) {
  deduv::FlatItem tape = piece(-1, 0.5, 0.5);  // held by a piece, not one itself
  deduv::FlatItem plain = piece(2, 0.5, 0.5);
  plain.picture.reset();
  const OverlayView v = makeOverlayView(frameOf({tape, plain, piece(3, 0.25, 0.5, 90)}), 0, 120, 1920, 1080);
  ASSERT_EQ(v.boxes.size(), 1u);
  EXPECT_EQ(v.boxes[0].index, 3);
  // Turned a quarter: 270 wide along y, 135 along x.
  EXPECT_EQ(pickOverlayIndex(v, 480 + 134, 540, 1, false), 3);
  EXPECT_EQ(pickOverlayIndex(v, 480 + 136, 540, 1, false), -1);
  EXPECT_EQ(pickOverlayIndex(v, 480, 540 + 269, 1, false), 3);
}

TEST(OverlayView, TheCameraMapsCanvasToViewerAndBack) {
  deduv::FlatFrame f = frameOf({piece(0, 0.5, 0.5)});
  f.viewFrom = {0.25, 0.5, 2, 0};
  f.viewTo = {0.25, 0.5, 2, 0};
  const OverlayView v = makeOverlayView(f, 0, 120, 1920, 1080);
  EXPECT_DOUBLE_EQ(v.centreX, 480);
  EXPECT_DOUBLE_EQ(v.zoom, 2);
  const auto p = v.toViewer(480 + 10, 540 + 5);
  EXPECT_DOUBLE_EQ(p[0], 960 + 20);
  EXPECT_DOUBLE_EQ(p[1], 540 + 10);
  const auto back = v.toCanvas(p[0], p[1]);
  EXPECT_DOUBLE_EQ(back[0], 490);
  EXPECT_DOUBLE_EQ(back[1], 545);
}

TEST(DropThrottle, MotionsThirtyMillisecondsApartSendTheFirstAtOnceThenAboutEveryHundred) {
  DropThrottle t;
  const int64_t ms = 1'000'000, start = 5'000 * ms;
  t.arm(start);
  std::vector<int> sent;
  for (int i = 1; i <= 12; ++i)
    if (t.due(start + i * 30 * ms)) sent.push_back(i * 30);
  EXPECT_EQ(sent, (std::vector<int>{30, 150, 270}));
  // A pen at rest for a second: the next motion goes at once.
  EXPECT_TRUE(t.due(start + 1400 * ms));
  EXPECT_FALSE(t.due(start + 1499 * ms));
}

TEST(MultiInWindow, OnlyTheOverlapOfWindowAndOutputIsWritten) {
  const struct {
    OfxRectI bounds, window, want;
  } cases[] = {
      {{0, 0, 160, 90}, {100, 50, 250, 150}, {100, 50, 160, 90}},
      {{0, 0, 160, 90}, {-20, -10, 30, 20}, {0, 0, 30, 20}},
      {{10, 10, 50, 50}, {0, 0, 160, 90}, {10, 10, 50, 50}},
  };
  for (const auto& c : cases) {
    const OfxRectI got = multiInWindow(c.bounds, c.window);
    EXPECT_EQ(got.x1, c.want.x1);
    EXPECT_EQ(got.y1, c.want.y1);
    EXPECT_EQ(got.x2, c.want.x2);
    EXPECT_EQ(got.y2, c.want.y2);
  }
  const OfxRectI apart = multiInWindow({0, 0, 10, 10}, {20, 20, 30, 30});
  EXPECT_TRUE(apart.x1 >= apart.x2 && apart.y1 >= apart.y2);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
