// The canvas move's clock, easing, block and CPU rows: the old screen leaves
// as the new one follows on one sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "canvasmove/canvas_move_effect.h"
#include "ofxsImageEffect.h"
#include "deduv/camera.h"
#include "deduv/pixel/canvas_move_pixel.h"
#include "deduv/worker_pool.h"
#include "test_picture.h"

// The core's support library asks for the factory list; this program has none.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Picture {
  std::vector<float> px;
  deduv::SourceView view;
  Picture(int w, int h, uint32_t seed) : px(testpic::pixels(w, h, seed)) {
    view.pixels = px.data();
    view.desc = pk::ImgDesc{0, 0, w, h, w * 4, {0, 0, 0}};
  }
  const float* at(int x, int y) const { return &px[(size_t(y) * view.desc.x1 + x) * 4]; }
};

struct Frame {
  int w, h;
  std::vector<float> px;
  deduv::ImageWindow win;
  Frame(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, -1.0f) {
    win = {px.data(), 0, 0, w, h, w * 4};
  }
  const float* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

deduv::CanvasMoveSettings smooth() {
  deduv::CanvasMoveSettings s;
  s.easeMode = deduv::kCanvasEaseSmooth;
  return s;
}

void draw(const pk::CanvasMoveU& b, const Picture& from, const Picture& to, Frame& out,
          deduv::WorkerPool& pool = deduv::workerPool()) {
  deduv::canvasMoveRowsCpu(b, from.view, to.view, out.win, {0, 0, out.w, out.h}, pool);
}

TEST(CanvasMoveProgress, ClampsToTheMoveAndStepsWhenStopMotion) {
  deduv::CanvasMoveSettings s = smooth();
  const struct {
    double t, duration, want;
  } plain[] = {{-1, 10, 0}, {0, 10, 0}, {5, 10, 0.5}, {10, 10, 1}, {12, 10, 1}, {0.5, 0, 0.5}, {3, 0.25, 1}};
  for (const auto& c : plain)
    EXPECT_DOUBLE_EQ(deduv::canvasMoveProgress(s, c.t, c.duration, 24), c.want) << c.t << "/" << c.duration;

  s.moveStyle = deduv::kCanvasStyleStopMotion;
  s.framesHeld = 5;
  for (const auto& [fps, step] : {std::pair{24.0, 5}, std::pair{48.0, 10}, std::pair{12.0, 3}}) {
    double previous = deduv::canvasMoveProgress(s, 0, 60, fps);
    EXPECT_EQ(previous, 0.0);
    for (int t = 1; t < 60; ++t) {
      const double p = deduv::canvasMoveProgress(s, t, 60, fps);
      // At 12 fps a step is 2.5 frames: the held value changes when a step boundary is crossed.
      const bool boundary = std::floor(t / (5 * fps / 24)) != std::floor((t - 1) / (5 * fps / 24));
      EXPECT_EQ(p != previous, boundary) << "fps " << fps << " frame " << t;
      previous = p;
    }
    EXPECT_EQ(deduv::canvasMoveProgress(s, 59.5, 60, fps), 1.0);  // rounds onto the end
  }
  EXPECT_NEAR(deduv::canvasMoveProgress(s, 7, 60, 24), 5.0 / 60, 1e-12);
}

TEST(CanvasMoveEase, KineticOvershootsOnceAndSettles) {
  deduv::CanvasMoveSettings s;
  s.bounce = 0.5;
  EXPECT_DOUBLE_EQ(deduv::canvasMoveEase(s, 0), 0);
  EXPECT_NEAR(deduv::canvasMoveEase(s, 0.6), 1.04, 1e-12);
  EXPECT_DOUBLE_EQ(deduv::canvasMoveEase(s, 1), 1);
  double peak = 0;
  for (int i = 0; i <= 1000; ++i) peak = std::max(peak, deduv::canvasMoveEase(s, i / 1000.0));
  EXPECT_NEAR(peak, 1.04, 1e-9);
  EXPECT_LT(deduv::canvasMoveEase(s, 0.85), 1.0);  // the swing back below the rest
  s.bounce = 0;
  EXPECT_DOUBLE_EQ(deduv::canvasMoveEase(s, 0.8), 1);
  const deduv::CanvasMoveSettings plain = smooth();
  EXPECT_DOUBLE_EQ(deduv::canvasMoveEase(plain, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(deduv::canvasMoveEase(plain, 0.25), 0.15625);
}

TEST(CanvasMoveBlock, StartAndEndOfABackgroundMove) {
  pk::CanvasMoveU b;
  const deduv::CanvasMoveSettings s;  // Backgrounds, Right, Kinetic
  deduv::makeCanvasMoveParams(b, s, 0, 9, 24, 200, 100);
  EXPECT_EQ(b.width, 200.0f);
  EXPECT_EQ(b.height, 100.0f);
  EXPECT_EQ(b.wrapSample, 1);
  EXPECT_EQ(b.wrapFrame, 1);
  EXPECT_EQ(b.seam, 1);
  EXPECT_EQ(b.draft, 0);
  EXPECT_EQ(b.deduvFill, 1.0f);
  EXPECT_EQ(b.tapCount, 1);
  EXPECT_EQ(b.splitX, 200.0f);  // the seam sits on the right edge: all From
  EXPECT_EQ(b.splitY, 50.0f);
  EXPECT_EQ(b.directionX, 1.0f);
  EXPECT_EQ(b.directionY, 0.0f);
  EXPECT_EQ(b.fromTaps[0], 0.0f);
  EXPECT_EQ(b.toTaps[0], 200.0f);
  EXPECT_EQ(b.cosSwing, 1.0f);
  deduv::makeCanvasMoveParams(b, s, 9, 9, 24, 200, 100);
  EXPECT_EQ(b.fromTaps[0], -200.0f);
  EXPECT_EQ(b.fromTaps[1], 0.0f);
  EXPECT_EQ(b.toTaps[0], 0.0f);
  EXPECT_EQ(b.splitX, 0.0f);
}

TEST(CanvasMoveBlock, TravelDirectionAndLayer) {
  const struct {
    int layer, direction;
    double travel;
    float endX, endY;  // From's offset at the end of the move
  } cases[] = {
      {deduv::kCanvasBackgrounds, deduv::kCanvasRight, 0.4, -200, 0},   // whole screens only
      {deduv::kCanvasBackgrounds, deduv::kCanvasLeft, 2.6, 600, 0},
      {deduv::kCanvasElements, deduv::kCanvasRight, 0.4, -80, 0},       // elements ride any distance
      {deduv::kCanvasElements, deduv::kCanvasUp, 1, 0, -100},
      {deduv::kCanvasElements, deduv::kCanvasDownLeft, 2, 400, 200},
      {deduv::kCanvasElements, 99, 1, 200, 100},                        // past the table: Down-Left
      {deduv::kCanvasElements, -3, 1, -200, 0},                         // below it: Right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << " direction " << c.direction << " travel " << c.travel);
    deduv::CanvasMoveSettings s = smooth();
    s.layer = c.layer;
    s.direction = c.direction;
    s.travel = c.travel;
    pk::CanvasMoveU b;
    deduv::makeCanvasMoveParams(b, s, 20, 20, 24, 200, 100);
    EXPECT_FLOAT_EQ(b.fromTaps[0], c.endX);
    EXPECT_FLOAT_EQ(b.fromTaps[1], c.endY);
    EXPECT_EQ(b.toTaps[0], 0.0f);
    EXPECT_EQ(b.toTaps[1], 0.0f);
    const bool bg = c.layer == deduv::kCanvasBackgrounds;
    EXPECT_EQ(b.wrapFrame, bg ? 1 : 0);
    EXPECT_EQ(b.seam, bg ? 1 : 0);
    EXPECT_EQ(b.deduvFill, bg ? 1.0f : 0.0f);
    EXPECT_NEAR(std::hypot(b.directionX, b.directionY), 1.0, 1e-6);
  }
  // Diagonals follow the frame's corners, not 45 degrees.
  deduv::CanvasMoveSettings s = smooth();
  s.direction = deduv::kCanvasUpRight;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 0, 20, 24, 200, 100);
  EXPECT_NEAR(b.directionY / b.directionX, 0.5, 1e-6);
}

TEST(CanvasMoveBlock, MotionBlurTaps) {
  const struct {
    bool blur, draft;
    int samples, taps;
  } cases[] = {{true, false, 20, 16}, {true, false, 40, 16}, {true, false, 9, 9}, {true, false, 2, 2},
               {true, false, 1, 1},   {true, false, 0, 1},   {true, false, -5, 1}, {false, false, 9, 1},
               {true, true, 9, 1}};
  for (const auto& c : cases) {
    deduv::CanvasMoveSettings s = smooth();
    s.motionBlur = c.blur;
    s.draft = c.draft;
    s.samples = c.samples;
    pk::CanvasMoveU b;
    deduv::makeCanvasMoveParams(b, s, 10, 20, 24, 200, 100);
    EXPECT_EQ(b.tapCount, c.taps) << c.samples;
    for (int i = 1; i < c.taps; ++i) EXPECT_LT(b.fromTaps[2 * i], b.fromTaps[2 * i - 2]) << "taps run forward";
    for (int i = c.taps; i < pk::kCanvasMaxTaps; ++i) EXPECT_EQ(b.fromTaps[2 * i], 0.0f) << "unused taps stay 0";
  }
  // The taps spread blurAmount x 350 / 360 frames around t.
  deduv::CanvasMoveSettings s = smooth();
  s.layer = deduv::kCanvasElements;
  s.motionBlur = true;
  s.samples = 2;
  s.blurAmount = 1;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 10, 20, 24, 200, 100);
  const double half = 350.0 / 360.0 * 0.5;
  const auto at = [&](double t) { return -deduv::canvasMoveEase(s, t / 20) * 200; };
  EXPECT_FLOAT_EQ(b.fromTaps[0], float(at(10 - half / 2)));
  EXPECT_FLOAT_EQ(b.fromTaps[2], float(at(10 + half / 2)));
}

TEST(CanvasMoveSamples, EnvironmentText) {
  const struct {
    const char* text;
    int want;
  } cases[] = {{nullptr, 9}, {"1", 1}, {"0", 1}, {"x", 1}, {"", 1}, {"40", 40}, {"12abc", 12}, {"-4", 1},
               {"99999999999999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(canvasMoveSamples(c.text, 9), c.want) << (c.text ? c.text : "unset");
}

// Start, middle and end of a slide to the right and one upwards: the middle
// shows the right half of From next to the left half of To on one sheet.
TEST(CanvasMoveRows, OldScreenLeavesAndNewOneFollows) {
  const Picture from(64, 36, 1), to(64, 36, 2);
  for (int direction : {deduv::kCanvasRight, deduv::kCanvasUp}) {
    SCOPED_TRACE(direction);
    deduv::CanvasMoveSettings s = smooth();
    s.direction = direction;
    const bool right = direction == deduv::kCanvasRight;
    for (const auto& [t, name] : {std::pair{0.0, "start"}, std::pair{10.0, "middle"}, std::pair{20.0, "end"}}) {
      SCOPED_TRACE(name);
      pk::CanvasMoveU b;
      deduv::makeCanvasMoveParams(b, s, t, 20, 24, 64, 36);
      Frame out(64, 36);
      draw(b, from, to, out);
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
          const float* want;
          if (t == 0) {
            want = from.at(x, y);
          } else if (t == 20) {
            want = to.at(x, y);
          } else if (right) {
            want = x < 32 ? from.at(x + 32, y) : to.at(x - 32, y);
          } else {
            want = y < 18 ? from.at(x, y + 18) : to.at(x, y - 18);
          }
          for (int c = 0; c < 4; ++c) ASSERT_EQ(out.at(x, y)[c], want[c]) << x << "," << y;
        }
    }
  }
}

TEST(CanvasMoveRows, ElementsLeaveTheFrameWithoutWrapping) {
  const Picture from(64, 36, 1), to(64, 36, 2);
  deduv::CanvasMoveSettings s = smooth();
  s.layer = deduv::kCanvasElements;
  s.travel = 0.5;
  s.move = deduv::kCanvasSwing;
  s.swingAngle = 10;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 10, 20, 24, 64, 36);
  EXPECT_NEAR(std::asin(b.sinSwing), 10 * M_PI / 180, 1e-6);
  Frame out(64, 36);
  draw(b, from, to, out);
  EXPECT_EQ(out.at(0, 0)[3], 0.0f);  // swung out of the frame: nothing, no wrap
  EXPECT_EQ(out.at(63, 35)[3], 0.0f);
  EXPECT_GT(out.at(32, 18)[3], 0.4f);
  // Without the swing From sits a quarter screen left, To a quarter right: both show.
  s.move = deduv::kCanvasSlide;
  deduv::makeCanvasMoveParams(b, s, 10, 20, 24, 64, 36);
  draw(b, from, to, out);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(out.at(2, 5)[c], from.at(18, 5)[c]);                      // only From reaches here
    EXPECT_EQ(out.at(60, 5)[c], to.at(44, 5)[c]);                       // only To
    EXPECT_EQ(out.at(30, 5)[c], from.at(46, 5)[c] + to.at(14, 5)[c]);  // both: their sum
  }
}

TEST(CanvasMoveRows, DraftLaysTheMoveOverFlatDeduv) {
  std::vector<float> clear(8 * 8 * 4, 0.0f);
  const deduv::SourceView none{clear.data(), pk::ImgDesc{0, 0, 8, 8, 32, {0, 0, 0}}};
  deduv::CanvasMoveSettings s;
  s.draft = true;
  s.motionBlur = true;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 3, 9, 24, 8, 8);
  EXPECT_EQ(b.seam, 0);
  EXPECT_EQ(b.wrapSample, 0);
  EXPECT_EQ(b.tapCount, 1);
  Frame out(8, 8);
  deduv::canvasMoveRowsCpu(b, none, none, out.win, {0, 0, 8, 8}, deduv::workerPool());
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(out.px[4 * i], deduv::kCanvasDraftGrey);
    EXPECT_EQ(out.px[4 * i + 3], 1.0f);
  }
}

TEST(CanvasMovePixel, TapCountIsClampedToOneAndSixteen) {
  const Picture from(32, 16, 1), to(32, 16, 2);
  deduv::CanvasMoveSettings s = smooth();
  s.motionBlur = true;
  s.samples = 16;
  s.blurAmount = 1;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 7, 20, 24, 32, 16);
  auto pixels = [&](int taps) {
    pk::CanvasMoveU c = b;
    c.tapCount = taps;
    std::vector<float> v;
    for (int x = 0; x < 32; ++x) {
      const deduv::Rgba p = deduv::canvasMovePixel(c, from.view.pixels, from.view.desc, to.view.pixels, to.view.desc,
                                                   x, 7);
      v.insert(v.end(), {p.r, p.g, p.b, p.a});
    }
    return v;
  };
  EXPECT_EQ(pixels(0), pixels(1));
  EXPECT_EQ(pixels(-2), pixels(1));
  EXPECT_EQ(pixels(40), pixels(16));
  EXPECT_NE(pixels(16), pixels(1));
}

TEST(CanvasMoveRows, SameBytesOnOneAndManyThreads) {
  const Picture from(301, 157, 1), to(190, 120, 2);  // sizes differ: both are stretched over the frame
  deduv::CanvasMoveSettings s;
  s.move = deduv::kCanvasSwing;
  s.motionBlur = true;
  s.direction = deduv::kCanvasDownRight;
  pk::CanvasMoveU b;
  deduv::makeCanvasMoveParams(b, s, 6, 20, 24, 257, 131);
  deduv::WorkerPool one(1), many(8);
  Frame a(257, 131), c(257, 131);
  draw(b, from, to, a, one);
  draw(b, from, to, c, many);
  EXPECT_EQ(0, std::memcmp(a.px.data(), c.px.data(), a.px.size() * sizeof(float)));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
