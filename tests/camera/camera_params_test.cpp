// The camera block and its CPU rows: the held pose, the covering zoom, the
// vignette, and the source given back when nothing moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "deduv/camera.h"
#include "deduv/pixel/camera_pixel.h"
#include "deduv/worker_pool.h"
#include "test_picture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Checks the camera arithmetic without a host. makeCameraParams turns settings, a frame number, a
// rate and a frame size into a CameraU block, which cameraPixel and cameraRowsCpu then apply to a
// source image. The first tests read the block's fields, the later ones the pixels made from it,
// sometimes after changing a field by hand. Output and Source hold the float RGBA buffers, and
// Output starts filled with this sentinel so that untouched pixels can be told from written ones.
constexpr float kSentinel = -3.0f;

// Owns the pixels that win points into, so a copy would still have its win aimed at the first
// object's buffer. The pointer is taken after assign, which may allocate. The stride counts
// floats, not bytes.
struct Output {
  std::vector<float> px;
  deduv::ImageWindow win;
  Output(int x0, int y0, int x1, int y1) {
    win = {nullptr, x0, y0, x1, y1, (x1 - x0) * 4};
    px.assign(size_t(win.stride) * (y1 - y0), kSentinel);
    win.pixels = px.data();
  }
  const float* at(int x, int y) const { return &px[size_t(y - win.y0) * win.stride + size_t(x - win.x0) * 4]; }
};

struct Source {
  std::vector<float> px;
  deduv::SourceView view;
  // px is declared before view and filled in the initializer list, so its data pointer is ready
  // when the body stores it in the view.
  Source(int x0, int y0, int x1, int y1, uint32_t seed = 1) : px(testpic::pixels(x1 - x0, y1 - y0, seed)) {
    view.pixels = px.data();
    view.desc = pk::ImgDesc{x0, y0, x1, y1, (x1 - x0) * 4, {0, 0, 0}};
  }
  // Takes frame coordinates, not buffer ones. For a source spanning x 10 to 74 from y 20, the
  // stride is 256 floats and (11, 21) lands at 256 + 4 = 260.
  const float* at(int x, int y) const {
    return &px[size_t(y - view.desc.y0) * view.desc.stride + size_t(x - view.desc.x0) * 4];
  }
};

// Clears the three settings that alter the picture and leaves the others at their defaults.
deduv::CameraSettings still() {
  deduv::CameraSettings s;
  s.wiggle = s.wander = s.vignette = 0;
  return s;
}

TEST(CameraParams, NoShakeIsTheIdentityPose) {
  pk::CameraU b;
  deduv::makeCameraParams(b, still(), 17, 24, 320, 180);
  EXPECT_EQ(b.width, 320.0f);
  EXPECT_EQ(b.height, 180.0f);
  EXPECT_EQ(b.centreX, 160.0f);
  EXPECT_EQ(b.centreY, 90.0f);
  EXPECT_EQ(b.cosA, 1.0f);
  EXPECT_EQ(b.sinA, 0.0f);
  EXPECT_EQ(b.zoom, 1.0f);
  EXPECT_EQ(b.offsetX, 0.0f);
  EXPECT_EQ(b.offsetY, 0.0f);
  EXPECT_EQ(b.vignette, 0.0f);
  EXPECT_EQ(b.reserved, 0);
}

// The pose holds for stopMotion x fps / 24 frames: the same speed at any rate.
TEST(CameraParams, PoseChangesOnlyAtHeldSteps) {
  // The step is max(stopMotion, 1) x fps / 24, so 0 and 0.5 both hold for one frame at 24 fps, and
  // 0 at 48 fps holds for two.
  const struct {
    double stopMotion, fps;
    int step;  // frames per pose
  } cases[] = {{12, 24, 12}, {12, 48, 24}, {5, 48, 10}, {5, 24, 5}, {0, 24, 1}, {0, 48, 2}, {0.5, 24, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stopMotion " << c.stopMotion << " at " << c.fps << " fps");
    deduv::CameraSettings s;
    s.stopMotion = c.stopMotion;
    pk::CameraU previous;
    deduv::makeCameraParams(previous, s, 0, c.fps, 640, 360);
    // Runs through six full holds and ends on the first frame of the seventh, so the last frame
    // checked is itself a change.
    for (int t = 1; t < 6 * c.step + 1; ++t) {
      pk::CameraU b;
      deduv::makeCameraParams(b, s, t, c.fps, 640, 360);
      // One differing field is enough for a new pose, while within a hold all three must stay
      // exactly equal.
      const bool changed = b.cosA != previous.cosA || b.offsetX != previous.offsetX || b.offsetY != previous.offsetY;
      EXPECT_EQ(changed, t % c.step == 0) << "frame " << t;
      // Integer division gives the expected index: with a step of 10, frame 19 is in pose 1 and
      // frame 20 in pose 2.
      EXPECT_EQ(deduv::cameraPoseIndex(s, t, c.fps), t / c.step) << "frame " << t;
      previous = b;
    }
  }
}

// Whatever the pose, the four output corners read from inside the source:
// the zoom keeps the turned and shifted frame covered.
TEST(CameraParams, ZoomKeepsTheFrameCovered) {
  for (const auto& size : {std::pair{1920, 1080}, std::pair{1080, 1920}, std::pair{64, 64}}) {
    for (double wiggle : {0.0, 2.0, 10.0}) {
      for (double wander : {0.0, 0.1, 2.0}) {
        deduv::CameraSettings s;
        s.wiggle = wiggle;
        s.wander = wander;
        // With no hold at 24 fps each of the 40 frames has its own pose, which tries more turns
        // and shifts.
        s.stopMotion = 0;
        for (int t = 0; t < 40; ++t) {
          pk::CameraU b;
          deduv::makeCameraParams(b, s, t, 24, size.first, size.second);
          EXPECT_LE(b.zoom, 1.0f);
          for (float px : {0.0f, b.width})
            for (float py : {0.0f, b.height}) {
              const float dx = px - b.centreX, dy = py - b.centreY;
              // Maps an output corner back to the source: turn about the centre, scale by zoom,
              // then take off the offset. The mapping is affine and the source is a rectangle, so
              // if the four corners land inside, the whole frame does. A zoom below 1 reads a
              // smaller area and so enlarges the picture. With no shake the corner (0, 0) maps to
              // exactly 0, which is why the bounds include equality.
              const float sx = (dx * b.cosA + dy * b.sinA) * b.zoom + b.centreX - b.offsetX;
              const float sy = (dy * b.cosA - dx * b.sinA) * b.zoom + b.centreY - b.offsetY;
              EXPECT_GE(sx, 0.0f) << wiggle << " " << wander << " t=" << t;
              EXPECT_LE(sx, b.width);
              EXPECT_GE(sy, 0.0f);
              EXPECT_LE(sy, b.height);
            }
        }
      }
    }
  }
}

TEST(CameraParams, WiggleTurnsAndWanderShifts) {
  deduv::CameraSettings s;
  s.wiggle = 10;
  s.wander = 0;
  pk::CameraU b;
  int turned = 0;
  for (int t = 0; t < 20; ++t) {
    deduv::makeCameraParams(b, s, t * 5, 24, 640, 360);
    turned += b.sinA != 0.0f;
    // The turn is limited to 0.708 of the wiggle setting in degrees, here 7.08 degrees or about
    // 0.1236 radians.
    EXPECT_LE(std::abs(std::asin(b.sinA)), 10 * 0.708 * M_PI / 180 + 1e-6);
    EXPECT_EQ(b.offsetX, 0.0f);
    // Zoom must be below 1 in all 20 samples, though the count below allows a few of them to have
    // no turn.
    EXPECT_LT(b.zoom, 1.0f);
  }
  EXPECT_GT(turned, 15);
  s.wiggle = 0;
  s.wander = 1;
  deduv::makeCameraParams(b, s, 5, 24, 640, 360);
  EXPECT_EQ(b.sinA, 0.0f);
  EXPECT_NE(b.offsetX, 0.0f);
  // The shift limit is a fraction of the frame height: 0.0685 x 360 is about 24.7 pixels.
  EXPECT_LE(std::abs(b.offsetX), 0.0684970666666667 * 360 + 1e-3);
}

TEST(CameraPixel, VignetteLeavesTheCentreAndClosesTheCorners) {
  std::vector<float> grey(4 * 4 * 4, 0.5f);  // premultiplied half-grey at half alpha
  const pk::ImgDesc d{0, 0, 4, 4, 16, {0, 0, 0}};
  // Vignette strength and softness are written straight into the block, so these checks don't
  // depend on how the settings are converted.
  auto block = [](int size, float softness) {
    pk::CameraU b;
    deduv::makeCameraParams(b, still(), 0, 24, size, size);
    b.vignette = 1;
    b.vignetteSoftness = softness;
    return b;
  };
  // An odd frame has a pixel centre at its middle.
  const deduv::Rgba centre = deduv::cameraPixel(block(5, 0), grey.data(), d, 2, 2);
  EXPECT_EQ(centre.r, 0.5f);
  EXPECT_EQ(centre.a, 0.5f);
  const pk::CameraU hard = block(64, 0);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}}) {
    const deduv::Rgba c = deduv::cameraPixel(hard, grey.data(), d, x, y);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    // Alpha rises from 0.5 to 1 while colour falls to 0: a closed vignette is opaque black, not a
    // fade to transparent.
    EXPECT_EQ(c.a, 1.0f);
  }
  // Softness spreads the darkening towards the middle.
  EXPECT_EQ(deduv::cameraVignette(hard, 16.5f, 16.5f), 0.0f);
  // The point is the centre of pixel (16, 16), 15.5 pixels from the middle of a 64 pixel frame on
  // both axes. The hard vignette doesn't reach it, the fully soft one does.
  EXPECT_GT(deduv::cameraVignette(block(64, 1), 16.5f, 16.5f), 0.05f);
}

TEST(CameraRows, StillCameraGivesTheSourceBackAndRepeatsItsEdges) {
  const Source src(10, 20, 74, 56);  // 64 x 36, placed off the origin
  pk::CameraU b;
  deduv::makeCameraParams(b, still(), 3, 24, 100, 80);
  // (42, 38) is the middle of the source rectangle, (10 + 74) / 2 and (20 + 56) / 2, in place of
  // the 100 x 80 frame's own (50, 40).
  b.centreX = 42, b.centreY = 38;  // any centre: nothing turns or shifts
  Output out(0, 0, 100, 80);
  const deduv::RenderRect window{4, 8, 90, 70};
  deduv::cameraRowsCpu(b, src.view, out.win, window, deduv::workerPool());
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const float* o = out.at(x, y);
      const bool inWindow = x >= 4 && x < 90 && y >= 8 && y < 70;
      if (!inWindow) {
        ASSERT_EQ(o[0], kSentinel) << x << "," << y;
        continue;
      }
      // Pixels outside the source take the nearest edge pixel: output (4, 8) reads source (10, 20)
      // and output (89, 69) reads (73, 55).
      const float* s = src.at(std::clamp(x, 10, 73), std::clamp(y, 20, 55));
      for (int c = 0; c < 4; ++c) ASSERT_EQ(o[c], s[c]) << x << "," << y << " channel " << c;
    }
}

TEST(CameraRows, SameBytesOnOneAndManyThreads) {
  const Source src(0, 0, 257, 131);
  deduv::CameraSettings s;
  s.wiggle = 7;
  s.wander = 1.5;
  s.vignette = 0.9;
  pk::CameraU b;
  deduv::makeCameraParams(b, s, 11, 24, 257, 131);
  deduv::WorkerPool one(1), many(8);
  Output a(0, 0, 257, 131), c(0, 0, 257, 131);
  deduv::cameraRowsCpu(b, src.view, a.win, {0, 0, 257, 131}, one);
  deduv::cameraRowsCpu(b, src.view, c.win, {0, 0, 257, 131}, many);
  EXPECT_EQ(0, std::memcmp(a.px.data(), c.px.data(), a.px.size() * sizeof(float)));
  // Rules out two runs that agree only because both copied the source unchanged.
  EXPECT_NE(0, std::memcmp(a.px.data(), src.px.data(), a.px.size() * sizeof(float)));
}

TEST(CameraRows, SourceWithoutPixelsClearsTheWindow) {
  pk::CameraU b;
  deduv::makeCameraParams(b, still(), 0, 24, 8, 8);
  Output out(0, 0, 8, 8);
  deduv::cameraRowsCpu(b, deduv::SourceView{}, out.win, {0, 0, 8, 8}, deduv::workerPool());
  // The buffer began at the sentinel, so zeros show that the rows were written and not skipped.
  for (float v : out.px) ASSERT_EQ(v, 0.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
