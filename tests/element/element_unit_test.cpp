// Vellora's passes and tables in process: source time, keyer, erode, move
// poses and taps, the move pass, and the shared outline list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "deduv/element_passes.h"
#include "deduv/keyer_pixel.h"
#include "deduv/maths.h"
#include "deduv/picture.h"
#include "deduv/worker_pool.h"
#include "diagnostics.h"
#include "element/element_move.h"
#include "element/element_outline.h"
#include "element/element_presets.h"
#include "element/element_scratch.h"
#include "element/keyer.h"
#include "ofxsImageEffect.h"

// This test program is not a plug-in module; it lists nothing.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

uint32_t hashMix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

TEST(ElementSourceTime, ClipStopMotionHoldsSourceFrames) {
  const struct {
    double fps, hold;
    std::vector<std::pair<double, double>> outputToSource;
  } cases[] = {
      {30, 10, {{0, 0}, {9, 0}, {10, 10}, {19, 10}, {20, 20}}},
      {24, 10, {{0, 0}, {7, 0}, {8, 8}, {15, 8}, {16, 16}}},  // floor(24 x 10 / 30) = 8
      {30, 1, {{0, 0}, {1, 1}, {7, 7}}},
      {30, 1.9, {{5, 5}, {6, 6}}},  // a step below 2 plays every frame
      {60, 10, {{19, 0}, {20, 20}}},
  };
  for (const auto& c : cases)
    for (const auto& [t, s] : c.outputToSource)
      EXPECT_EQ(deduv::stopMotionTime(t, c.fps, c.hold), s) << c.fps << " fps, hold " << c.hold << ", t " << t;
}

// A key pixel from straight colour and alpha.
std::array<float, 4> key(const pkk::KeyerU& u, float r, float g, float b, float a = 1) {
  const float in[4] = {r * a, g * a, b * a, a};
  std::array<float, 4> out{};
  deduv::keyPixel(u, in, out.data());
  return out;
}

TEST(ElementKeyer, BlockFromSettings) {
  KeySettings green;
  green.mode = 1;
  const pkk::KeyerU g = keyParams(green, 1920);
  EXPECT_EQ(g.enabled, 1);
  EXPECT_EQ(g.keyR, 1.0f / 255.0f);
  EXPECT_EQ(g.keyG, 1.0f);
  EXPECT_EQ(g.keyB, 0.0f);
  EXPECT_EQ(g.dominant, 1);
  EXPECT_NEAR(g.tolerance, 5.47f, 1e-5);
  EXPECT_EQ(g.balance, 0.5f);
  EXPECT_EQ(g.despill, 1);
  EXPECT_EQ(g.protect, 0.0f);
  EXPECT_EQ(g.weightR, 2.007874f);

  const struct {
    const char* what;
    KeySettings s;
    float tolerance;
    int erode;
  } cases[] = {
      {"gain 0", {1, {0, 0, 0}, 0, 0.5, 0}, 0.0f, 0},
      {"gain 0.5", {1, {0, 0, 0}, 0.5, 0.5, 0}, 0.2138f, 0},
      {"gain 1.25", {1, {0, 0, 0}, 1.25, 0.5, 0}, float(std::exp((std::log(1.0) + std::log(2.7)) / 2)), 0},
      {"gain 3.5 extrapolates", {1, {0, 0, 0}, 3.5, 0.5, 0},
       float(std::exp(std::log(8.49) + (std::log(14.38) - std::log(8.49)) * 2)), 0},
      {"erode -0.01 at 1920", {1, {0, 0, 0}, 2, 0.5, -0.01}, 5.47f, -19},
      {"dilate half a pixel rounds away", {1, {0, 0, 0}, 2, 0.5, 0.5 / 1920}, 5.47f, 1},
      {"blue keys with the gain itself", {2, {0, 0, 0}, 1.5, 0.5, 0}, 1.5f, 0},
  };
  for (const auto& c : cases) {
    const pkk::KeyerU u = keyParams(c.s, 1920);
    EXPECT_NEAR(u.tolerance, c.tolerance, 1e-4 * std::max(1.0f, c.tolerance)) << c.what;
    EXPECT_EQ(u.erodePixels, c.erode) << c.what;
  }
  KeySettings blue;
  blue.mode = 2;
  EXPECT_EQ(keyParams(blue, 10).dominant, 2);
  EXPECT_EQ(keyParams(blue, 10).protect, 1.0f);
}

TEST(ElementKeyer, PixelTable) {
  KeySettings s;
  s.mode = 1;
  const pkk::KeyerU green = keyParams(s, 100);
  s.gain = 0;
  const pkk::KeyerU gain0 = keyParams(s, 100);
  KeySettings grey;
  grey.mode = 3;
  grey.keyColor = {0.5 / 2.007874, 0.5, 0.5 / 2.007874};  // weighted channels equal: no spread
  const pkk::KeyerU flat = keyParams(grey, 100);
  EXPECT_EQ(flat.invSpread, 0.0f);
  pkk::KeyerU off = keyParams(KeySettings{}, 100);

  const struct {
    const char* what;
    const pkk::KeyerU* u;
    std::array<float, 4> in;  // straight colour, alpha
    std::array<float, 4> want;
  } cases[] = {
      {"screen green goes", &green, {0.05f, 0.7f, 0.15f, 1}, {0, 0, 0, 0}},
      {"skin stays", &green, {0.93f, 0.74f, 0.6f, 1}, {0.93f, 0.74f, 0.6f, 1}},
      {"transparent stays transparent", &green, {0.2f, 0.9f, 0.1f, 0}, {0, 0, 0, 0}},
      {"almost transparent keys out", &green, {0.2f, 0.4f, 0.1f, 0.0000005f}, {0, 0, 0, 0}},
      {"gain 0 passes the screen", &gain0, {0.05f, 0.7f, 0.15f, 1}, {0.05f, 0.7f, 0.15f, 1}},
      {"gain 0 still limits a channel to alpha", &gain0, {1.5f, 0.2f, 0.1f, 0.5f}, {0.5f, 0.1f, 0.05f, 0.5f}},
      {"no spread keys nothing", &flat, {0.1f, 0.9f, 0.1f, 1}, {0.1f, 0.9f, 0.1f, 1}},
      {"off copies", &off, {2.0f, 0.9f, 0.1f, 0.5f}, {1.0f, 0.45f, 0.05f, 0.5f}},
  };
  for (const auto& c : cases) {
    const auto out = key(*c.u, c.in[0], c.in[1], c.in[2], c.in[3]);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.want[i], 1e-5) << c.what << " channel " << i;
  }
  // A half-keyed rim loses the screen's green (despill) instead of keeping a fringe.
  const auto rim = key(green, 0.25f, 0.5f, 0.15f);
  EXPECT_GT(rim[3], 0.0f);
  EXPECT_LT(rim[3], 1.0f);
  EXPECT_LE(rim[1], rim[3]);
  EXPECT_LT(rim[1] / rim[3], 0.5f);
}

TEST(ElementKeyer, HashIsZeroOnlyWhenOff) {
  KeySettings s;
  EXPECT_EQ(keySettingsHash(s), 0u);
  s.mode = 1;
  const uint64_t green = keySettingsHash(s);
  EXPECT_EQ(green & 1u, 1u);
  s.keyColor = {0.2, 0.3, 0.4};  // not read in green mode
  EXPECT_EQ(keySettingsHash(s), green);
  s.gain = 2.5;
  EXPECT_NE(keySettingsHash(s), green);
  s.mode = 3;
  const uint64_t custom = keySettingsHash(s);
  s.keyColor = {0.2, 0.3, 0.5};
  EXPECT_NE(keySettingsHash(s), custom);
}

// width x height packed pixels with a one-pixel opaque white column at x.
std::vector<float> column(int width, int height, int x) {
  std::vector<float> p(size_t(width) * height * 4, 0.0f);
  for (int y = 0; y < height; ++y)
    for (int c = 0; c < 4; ++c) p[(size_t(y) * width + x) * 4 + c] = 1.0f;
  return p;
}

TEST(ElementKeyer, ErodeShrinksAndDilateGrowsTheMatteOnly) {
  deduv::WorkerPool& pool = deduv::workerPool();
  std::vector<float> shrink = column(11, 7, 5);
  deduv::shrinkGrowMatte(shrink.data(), 11, 7, -2, pool);
  for (float v : shrink) EXPECT_EQ(v, 0.0f);

  std::vector<float> grow = column(11, 7, 5);
  deduv::shrinkGrowMatte(grow.data(), 11, 7, 2, pool);
  for (int x = 0; x < 11; ++x) {
    const float* p = &grow[(3 * 11 + x) * 4];
    EXPECT_EQ(p[3], std::abs(x - 5) <= 2 ? 1.0f : 0.0f) << x;
    EXPECT_EQ(p[0], x == 5 ? 1.0f : 0.0f) << x;  // colours of newly covered pixels stay
  }

  // Keyer off: no erode however large the radius.
  pkk::KeyerU off = keyParams(KeySettings{}, 11);
  off.erodePixels = 3;
  const std::vector<float> src = column(11, 7, 5);
  std::vector<float> dst(src.size(), -1.0f);
  deduv::keyMatteCpu(off, src.data(), 11, 7, 11 * 4, dst.data(), pool);
  EXPECT_EQ(dst, src);
}

// The erode straight from the per-pixel functions the kernels run.
std::vector<float> directErode(std::vector<float> pixels, int w, int h, int n) {
  const int r = std::abs(n);
  std::vector<float> alpha(size_t(w) * h), temp(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = pixels[i * 4 + 3];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) temp[size_t(y) * w + x] = deduv::erodeRowValue(&alpha[size_t(y) * w], w, x, r, n > 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) deduv::erodeColumnPixel(temp.data(), w, h, x, y, r, n > 0, &pixels[(size_t(y) * w + x) * 4]);
  return pixels;
}

TEST(ElementKeyer, FastErodeGivesThePerPixelResultAtAnyRadius) {
  const int w = 53, h = 29;
  std::vector<float> pixels(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const float a = float(hashMix(uint32_t(i)) % 1000) / 999.0f;
    for (int c = 0; c < 3; ++c) pixels[i * 4 + size_t(c)] = a * float(c + 1) / 3.0f;
    pixels[i * 4 + 3] = (i % 7 == 0) ? 0.0f : a;
  }
  for (int n : {-1, 1, -4, 6, -14, 15, 40, -80}) {
    std::vector<float> fast = pixels;
    deduv::shrinkGrowMatte(fast.data(), w, h, n, deduv::workerPool());
    EXPECT_EQ(fast, directErode(pixels, w, h, n)) << "radius " << n;
  }
}

TEST(ElementKeyer, SameBytesOnOneAndEightThreads) {
  const int w = 257, h = 131;
  std::vector<float> src(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = &src[(size_t(y) * w + x) * 4];
      const float a = ((x * 7 + y * 3) % 11) / 10.0f;
      p[0] = a * float(x % 13) / 12.0f;
      p[1] = a * float(y % 17) / 16.0f;
      p[2] = a * float((x + y) % 5) / 4.0f;
      p[3] = a;
    }
  KeySettings s;
  s.mode = 1;
  s.erode = -0.02;
  const pkk::KeyerU u = keyParams(s, w);
  deduv::WorkerPool one(1), eight(8);
  std::vector<float> a(src.size()), b(src.size());
  deduv::keyMatteCpu(u, src.data(), w, h, w * 4, a.data(), one);
  deduv::keyMatteCpu(u, src.data(), w, h, w * 4, b.data(), eight);
  EXPECT_EQ(a, b);
}

TEST(ElementKeyer, RowsGiveThePixelFunctionsFloats) {
  // The key rows work several pixels at once; each output float must be the
  // one keyPixel gives, for every screen and on every kind of pixel: clear,
  // almost clear, NaN, over-bright, negative, half-keyed rims.
  const int w = 67, h = 9;  // not a whole number of lane groups
  std::vector<float> src(size_t(w) * h * 4);
  uint32_t state = 12345;
  for (size_t i = 0; i < src.size(); ++i) {
    state = hashMix(state + uint32_t(i));
    src[i] = float(state % 2400) / 1000.0f - 0.2f;
  }
  const float specials[][4] = {{0.2f, 0.9f, 0.1f, 0.0f},      {0.2f, 0.9f, 0.1f, 0.000001f},
                               {0.2f, 0.9f, 0.1f, 0.0000011f}, {0.2f, 0.9f, 0.1f, -1.0f},
                               {std::nanf(""), 0.5f, 0.1f, 1.0f}, {0.1f, 0.5f, 0.1f, std::nanf("")},
                               {0.05f, 0.7f, 0.15f, 1.0f},      {0.0f, 0.0f, 0.0f, 1e-30f},
                               {-0.0f, 0.3f, 0.2f, 0.5f},       {3.0f, 0.1f, 5.0f, 0.25f}};
  for (size_t k = 0; k < std::size(specials); ++k)
    std::memcpy(&src[(k * 13 % (size_t(w) * h)) * 4], specials[k], sizeof specials[k]);
  KeySettings custom;
  custom.mode = 3;
  custom.keyColor = {0.8, 0.2, 0.3};
  custom.balance = 0.3;
  KeySettings blue;
  blue.mode = 2;
  blue.gain = 1.7;
  KeySettings green;
  green.mode = 1;
  KeySettings gain0 = green;
  gain0.gain = 0;
  struct Case {
    const char* what;
    pkk::KeyerU u;
  };
  std::vector<Case> cases = {{"green", keyParams(green, w)}, {"blue, protected", keyParams(blue, w)},
                             {"custom red", keyParams(custom, w)}, {"gain 0", keyParams(gain0, w)},
                             {"off", keyParams(KeySettings{}, w)}};
  pkk::KeyerU plain = keyParams(green, w);
  plain.despill = 0;
  cases.push_back({"no despill", plain});
  deduv::WorkerPool pool(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> want(src.size()), got(src.size(), -7.0f);
    for (size_t i = 0; i < src.size(); i += 4) deduv::keyPixel(c.u, &src[i], &want[i]);
    deduv::keyMatteCpu(c.u, src.data(), w, h, w * 4, got.data(), pool);
    EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
  }
}

MoveSettings slideUp() {
  MoveSettings s;
  s.moveIn = 1;
  return s;
}

TEST(ElementMove, SlideUpBounceAtThirtyFps) {
  const MoveSettings s = slideUp();
  const double h = s.deduvSize / 2, below = h + s.positionY + 0.06;
  const MovePose start = movePoseAt(s, 0, 119, 30);
  EXPECT_NEAR(start.y - 0.5, -below, 1e-12);
  EXPECT_FALSE(start.blur);
  // Poses are held 5 frames; A = 22.5.
  for (int t = 5; t < 10; ++t) EXPECT_EQ(movePoseAt(s, t, 119, 30).y, movePoseAt(s, 5, 119, 30).y) << t;
  EXPECT_NEAR(movePoseAt(s, 15, 119, 30).y - 0.5, -(1 - moveBounce(15 / 22.5, 0.08)) * below, 1e-12);
  EXPECT_TRUE(movePoseAt(s, 20, 119, 30).identity);  // 20 + 5 passes 22.5: at rest
  EXPECT_EQ(moveTaps(s, 20, 119, 30, 1920, 1080).count, 0);
  EXPECT_EQ(moveTaps(s, 3, 119, 30, 1920, 1080).count, 1);
}

TEST(ElementMove, PoseTable) {
  const struct {
    const char* what;
    MoveSettings s;
    double t, D, fps;
    bool identity, blur, hidden;
  } cases[] = {
      {"smooth in, early", {1, 0, 0.75, 1}, 3, 119, 30, false, true, false},
      {"smooth in, a frame after rest still blurs", {1, 0, 0.75, 1}, 23, 119, 30, true, true, false},
      {"smooth in, rested", {1, 0, 0.75, 1}, 40, 119, 30, true, false, false},
      {"both moves halve the span: still in at 14", {1, 1, 2, 1}, 14, 30, 30, false, true, false},
      {"both moves halve the span: rest at 15", {1, 1, 2, 1}, 15, 30, 30, true, true, false},
      {"both moves: out at 20", {1, 1, 2, 1}, 20, 30, 30, false, true, false},
      {"canvas mode: no move", {1, 1, 0.75, 5, true}, 0, 119, 30, true, false, false},
      {"pop hidden at the start", {7, 0, 0.75, 5}, 0, 119, 30, false, false, true},
      {"swing hidden at the start", {8, 0, 0.75, 5}, 0, 119, 30, false, false, true},
  };
  for (const auto& c : cases) {
    const MovePose p = movePoseAt(c.s, c.t, c.D, c.fps);
    EXPECT_EQ(p.identity, c.identity) << c.what;
    EXPECT_EQ(p.blur, c.blur) << c.what;
    EXPECT_EQ(moveTapFromPose(p, 1920, 1080).hidden != 0, c.hidden) << c.what;
  }
  // Nine taps while smooth and moving; none once all nine poses rest.
  EXPECT_EQ(moveTaps({1, 0, 0.75, 1}, 3, 119, 30, 1920, 1080).count, 9);
  EXPECT_EQ(moveTaps({1, 0, 0.75, 1}, 23, 119, 30, 1920, 1080).count, 0);
  // The swing folds down from the top edge.
  const MovePose swing = movePoseAt({8, 0, 0.75, 5}, 10, 119, 30);
  EXPECT_DOUBLE_EQ(swing.pivotY, 0.5 + 0.69 / 2);
  EXPECT_LT(swing.scaleY, 1.0);
  EXPECT_DOUBLE_EQ(moveBounce(1, 0.08), 1.0);
  EXPECT_DOUBLE_EQ(moveBounce(0.6, 0.08), 1.08);
}

TEST(ElementMove, TapMapsTheMovedPivotBackToThePivot) {
  MovePose p;
  p.x = 0.6;
  p.y = 0.3;
  p.pivotX = 0.4;
  p.pivotY = 0.7;
  p.scaleX = 2;
  p.scaleY = 0.5;
  p.rotation = 30;
  const pka::MoveTap tap = moveTapFromPose(p, 200, 100);
  // The moved pivot's pixel centre reads the source at the pivot.
  const double X = (p.x - 0.5) * 200 + 200 * p.pivotX, Y = (p.y - 0.5) * 100 + 100 * p.pivotY;
  EXPECT_NEAR(tap.xx * X + tap.xy * Y + tap.tx, 200 * p.pivotX, 1e-3);
  EXPECT_NEAR(tap.yx * X + tap.yy * Y + tap.ty, 100 * p.pivotY, 1e-3);
}

pka::MoveU shiftTaps(std::initializer_list<std::pair<float, int>> taps) {
  pka::MoveU u{};
  for (const auto& [dx, hidden] : taps) {
    pka::MoveTap& t = u.taps[u.count++];
    t.xx = t.yy = 1;
    t.tx = -dx;
    t.hidden = hidden;
  }
  return u;
}

TEST(ElementMove, PixelAveragesTapsAndReadsOutsideTheWindowAsTransparent) {
  // An 8 x 4 frame whose window is columns 2..6, rows 1..3; outside it NaN
  // stands for pixels this render never drew.
  const int W = 8, H = 4;
  std::vector<float> frame(size_t(W) * H * 4, std::numeric_limits<float>::quiet_NaN());
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 6; ++x)
      for (int c = 0; c < 4; ++c) frame[(size_t(y) * W + x) * 4 + c] = 1.0f;
  const deduv::MoveWindow win{frame.data() + (1 * W + 2) * 4, 2, 1, 6, 3, W * 4};
  float out[4];

  deduv::movePixel(shiftTaps({}), win, 3, 1, out);
  EXPECT_EQ(out[3], 0.0f);  // no taps: transparent
  deduv::movePixel(shiftTaps({{0, 0}, {0, 0}, {0, 1}}), win, 3, 1, out);
  EXPECT_FLOAT_EQ(out[3], 2.0f / 3.0f);  // a hidden tap still counts
  deduv::movePixel(shiftTaps({{1, 0}}), win, 2, 1, out);
  EXPECT_EQ(out[3], 0.0f);  // reads column 1: outside the window
  deduv::movePixel(shiftTaps({{0.5f, 0}}), win, 2, 2, out);
  EXPECT_FLOAT_EQ(out[3], 0.5f);  // half inside: fades at the window edge

  // The pass over the whole window never reads NaN, on one thread or many.
  std::vector<float> a(4 * 2 * 4, -1.0f), b = a;
  deduv::WorkerPool one(1), eight(8);
  deduv::moveElementCpu(shiftTaps({{0.5f, 0}, {-1.25f, 0}}), win, a.data(), 16, one);
  deduv::moveElementCpu(shiftTaps({{0.5f, 0}, {-1.25f, 0}}), win, b.data(), 16, eight);
  EXPECT_EQ(a, b);
  for (float v : a) EXPECT_TRUE(std::isfinite(v));
}

TEST(ElementMove, ReadsHoldEveryTexelTheMoveReads) {
  // The draw may leave pixels outside moveReads undrawn: NaN there must not
  // reach any moved pixel, and the moved frame is the one read from a
  // fully drawn frame. Window 300 x 150 at (10, 20) of a 320 x 180 frame.
  const OfxRectI window{10, 20, 310, 170};
  const int w = window.x2 - window.x1, h = window.y2 - window.y1;
  std::vector<float> drawn(size_t(w) * h * 4);
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = float((i * 37) % 101) / 100.0f;
  struct Case {
    const char* name;
    MoveSettings s;
    double t;
  };
  const Case cases[] = {
      {"slide up, stop motion", {1, 0, 2.0, 2}, 4},
      {"slide up, smooth", {1, 0, 2.0, 1}, 9},
      {"from the right", {4, 0, 1.0, 1}, 7},
      {"pop (scale)", {7, 0, 1.0, 1}, 5},
      {"spin in", {9, 0, 1.0, 1}, 6},
      {"drop", {6, 0, 1.0, 1}, 10},
      {"flip (squash)", {8, 0, 1.0, 1}, 3},
      {"at rest", {1, 0, 0.5, 1}, 100},
  };
  int partial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pka::MoveU u = moveTaps(c.s, c.t, 119, 24, 320, 180);
    const OfxRectI r = moveReads(u, window);
    ASSERT_TRUE(r.x1 >= window.x1 && r.y1 >= window.y1 && r.x2 <= window.x2 && r.y2 <= window.y2);
    ASSERT_TRUE(r.x1 < r.x2 && r.y1 < r.y2);
    partial += (r.x2 - r.x1) * (r.y2 - r.y1) < w * h;
    std::vector<float> part = drawn;
    for (int y = window.y1; y < window.y2; ++y)
      for (int x = window.x1; x < window.x2; ++x)
        if (x < r.x1 || x >= r.x2 || y < r.y1 || y >= r.y2)
          for (int k = 0; k < 4; ++k)
            part[(size_t(y - window.y1) * w + size_t(x - window.x1)) * 4 + k] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> want(drawn.size(), -1.0f), got(drawn.size(), -1.0f);
    deduv::WorkerPool pool(4);
    deduv::moveElementCpu(u, {drawn.data(), window.x1, window.y1, window.x2, window.y2, w * 4}, want.data(), w * 4,
                          pool);
    deduv::moveElementCpu(u, {part.data(), window.x1, window.y1, window.x2, window.y2, w * 4}, got.data(), w * 4,
                          pool);
    if (u.count == 0) {
      EXPECT_EQ(r.x2 - r.x1, w);  // nothing moves: the whole window is the frame
      continue;
    }
    ASSERT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
  }
  EXPECT_GE(partial, 3) << "moves that read only part of the window";
}

TEST(ElementMove, SourceCopyWithZeroBlocksGivesThePerPixelMove) {
  // A card on a transparent frame: zero runs the taps may skip, a -0 block
  // (a zero), a NaN block and a lone pixel the skip must not miss. The
  // moved window is wider than the part copied; each move must equal the
  // per-pixel pass over the whole drawn window, bit for bit. The window also
  // lies left of and above the origin (a host's bounds may), with a run of
  // the card starting at x = -1: its taps read at points between -2 and 0,
  // where a floor is not a truncation.
  const int w = 320, h = 180;
  std::vector<float> drawn(size_t(w) * h * 4, 0.0f);
  auto at = [&](int x, int y) { return drawn.data() + (size_t(y) * w + x) * 4; };
  for (int y = 64; y < 128; ++y)  // block-aligned edges: a tap one texel short would miss them
    for (int x = 104; x < 232; ++x)
      for (int c = 0; c < 4; ++c) at(x, y)[c] = float(((x * 7 + y * 13 + c) % 97) + 1) / 98.0f;
  for (int y = 10; y < 18; ++y)
    for (int x = 16; x < 24; ++x) at(x, y)[1] = -0.0f;
  for (int y = 140; y < 150; ++y)  // at both side edges: a read past one end must not see the other
    for (int x : {0, 1, 2, 315, 316, 317, 318, 319}) at(x, y)[0] = at(x, y)[3] = 0.5f;
  at(290, 20)[2] = std::numeric_limits<float>::quiet_NaN();
  at(40, 150)[3] = 1e-30f;
  struct Case {
    const char* name;
    pka::MoveU u;
    OfxRectI part;  // what is copied
  };
  for (const OfxRectI window : {OfxRectI{0, 0, w, h}, OfxRectI{-193, -90, w - 193, h - 90}}) {
    SCOPED_TRACE(window.x1);
    std::vector<Case> cases;
    auto add = [&](const char* name, const pka::MoveU& u) { cases.push_back({name, u, moveReads(u, window)}); };
    add("slide up, stop motion", moveTaps({1, 0, 2.0, 2}, 4, 119, 24, w, h));
    add("slide up, smooth", moveTaps({1, 0, 2.0, 1}, 9, 119, 24, w, h));
    add("pop (scale)", moveTaps({7, 0, 1.0, 1}, 5, 119, 24, w, h));
    add("spin in", moveTaps({9, 0, 1.0, 1}, 6, 119, 24, w, h));
    add("flip (squash)", moveTaps({8, 0, 1.0, 1}, 3, 119, 24, w, h));
    add("shift with a hidden tap", shiftTaps({{0.5f, 0}, {-3.25f, 0}, {7.0f, 1}}));
    add("shift by a quarter", shiftTaps({{0.25f, 0}}));
    add("shift back by a quarter", shiftTaps({{-0.25f, 0}}));
    add("far outside", shiftTaps({{-1e9f, 0}}));
    cases.push_back({"whole window", shiftTaps({{2.5f, 0}}), window});
    cases.push_back({"whole window, shifted back", shiftTaps({{-2.5f, 0}}), window});
    cases.push_back({"nothing copied", shiftTaps({{1.0f, 0}}), OfxRectI{5, 5, 5, 5}});
    deduv::WorkerPool pool(4);
    int skipped = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The per-pixel pass reads a frame drawn only inside the part.
      std::vector<float> part(drawn.size(), 0.0f);
      for (int y = c.part.y1; y < c.part.y2; ++y)
        for (int x = c.part.x1; x < c.part.x2; ++x) {
          const size_t i = size_t(y - window.y1) * w + size_t(x - window.x1);
          std::memcpy(part.data() + i * 4, drawn.data() + i * 4, 16);
        }
      std::vector<float> want(drawn.size(), -1.0f), got(drawn.size(), -1.0f);
      deduv::moveElementCpu(c.u, {part.data(), window.x1, window.y1, window.x2, window.y2, w * 4}, want.data(), w * 4,
                            pool);
      deduv::MoveSource source;
      source.pixels.assign(7, 5.0f);  // a reused buffer's old contents
      source.blocks.assign(3, 1);
      const size_t first = (size_t(c.part.y1 - window.y1) * w + size_t(c.part.x1 - window.x1)) * 4;
      deduv::copyMoveSource(drawn.data() + first, w * 4, c.part.x1, c.part.y1, c.part.x2, c.part.y2, source, pool);
      deduv::moveElementFromSource(c.u, source, window.x1, window.y1, window.x2, window.y2, got.data(), w * 4, pool);
      EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
      for (uint8_t f : source.blocks) skipped += f == 0;
      // A copy sized first and written by its user (a draw straight into it),
      // its flags set after: the same copy. Old flags say "all zero".
      deduv::MoveSource written;
      written.blocks.assign(source.blocks.size() + 5, 0);
      deduv::shapeMoveSource(c.part.x1, c.part.y1, c.part.x2, c.part.y2, written);
      ASSERT_EQ(written.pixels.size(), source.pixels.size());
      const size_t rowFloats = size_t(std::max(c.part.x2 - c.part.x1, 0)) * 4;
      for (int y = c.part.y1; y < c.part.y2; ++y)
        std::memcpy(written.pixels.data() + size_t(y - c.part.y1) * rowFloats,
                    drawn.data() + first + size_t(y - c.part.y1) * w * 4, rowFloats * sizeof(float));
      deduv::markMoveSourceBlocks(written, pool);
      EXPECT_EQ(written.blocks, source.blocks);
      std::vector<float> fromWritten(drawn.size(), -1.0f);
      deduv::moveElementFromSource(c.u, written, window.x1, window.y1, window.x2, window.y2, fromWritten.data(),
                                   w * 4, pool);
      EXPECT_EQ(std::memcmp(want.data(), fromWritten.data(), want.size() * sizeof(float)), 0);
    }
    EXPECT_GT(skipped, 0) << "zero blocks to skip";
  }
}

TEST(ElementMove, ABufferLongerThanItsWindowMovesAsAnExactOne) {
  // The CPU move's buffer only grows (it trades places with held frames of
  // other sizes): stale floats past the window, or a window shrunk to
  // nothing, must change neither the flags nor the moved pixels. Windows of
  // odd widths leave lane groups and runs part full.
  deduv::WorkerPool pool(3);
  struct Case {
    const char* name;
    int w, h;
    pka::MoveU u;
  };
  const Case cases[] = {{"one tap", 45, 19, shiftTaps({{0.25f, 0}})},
                        {"nine taps", 77, 23, moveTaps({1, 0, 2.0, 1}, 9, 119, 24, 77, 23)},
                        {"nothing", 0, 5, shiftTaps({{1.0f, 0}})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> drawn(size_t(c.w) * c.h * 4);
    uint32_t state = 99;
    for (size_t i = 0; i < drawn.size(); ++i) {
      state = hashMix(state + uint32_t(i));
      // A third of the pixels zero, so zero blocks and card blocks mix.
      drawn[i] = (i / 4) % 3 == 0 ? 0.0f : float(state % 1000) / 999.0f;
    }
    deduv::MoveSource exact, longer;
    deduv::copyMoveSource(drawn.data(), c.w * 4, 3, -2, 3 + c.w, -2 + c.h, exact, pool);
    longer.pixels.assign(drawn.size() + 301, std::numeric_limits<float>::quiet_NaN());
    deduv::shapeMoveSource(3, -2, 3 + c.w, -2 + c.h, longer, true);
    ASSERT_EQ(longer.pixels.size(), drawn.size() + 301) << "grows only";
    if (!drawn.empty()) std::memcpy(longer.pixels.data(), drawn.data(), drawn.size() * sizeof(float));
    deduv::markMoveSourceBlocks(longer, pool);
    EXPECT_EQ(longer.blocks, exact.blocks);
    EXPECT_EQ(longer.setBelow, exact.setBelow);
    EXPECT_EQ(drawWindow(longer).pixels == nullptr, c.w == 0) << "an empty window draws nowhere";
    const int ow = std::max(c.w, 1) + 6, oh = c.h + 4;
    std::vector<float> want(size_t(ow) * oh * 4, -1.0f), got(want.size(), -2.0f);
    deduv::moveElementFromSource(c.u, exact, 0, -4, ow, -4 + oh, want.data(), ow * 4, pool);
    deduv::moveElementFromSource(c.u, longer, 0, -4, ow, -4 + oh, got.data(), ow * 4, pool);
    EXPECT_EQ(std::memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0);
  }
}

TEST(ElementScratch, SpareListKeepsAFewBuffersOfBoundedSize) {
  SpareList<std::vector<float>> spares(2, 1000 * sizeof(float),
                                       [](const std::vector<float>& v) { return v.capacity() * sizeof(float); });
  auto a = std::make_unique<std::vector<float>>(600);
  const float* memory = a->data();
  spares.give(std::move(a));
  auto b = spares.take();
  EXPECT_EQ(b->data(), memory);  // handed back, not made anew
  spares.give(std::make_unique<std::vector<float>>(500));
  spares.give(std::move(b));  // 500 + 600 floats: over the byte bound, freed
  spares.give(std::make_unique<std::vector<float>>(100));
  spares.give(std::make_unique<std::vector<float>>(10));  // a third spare: freed
  size_t floats = 0;
  for (int i = 0; i < 2; ++i) floats += spares.take()->size();
  EXPECT_EQ(floats, 600u);
  EXPECT_TRUE(spares.take()->empty());  // none left: a new one
}

// A coverage grid of the given geometry with cell i set.
deduv::OutlineGrid grid(int cell) {
  deduv::OutlineGrid g;
  g.cellsX = 8;
  g.cellsY = 8;
  g.layoutW = g.layoutH = 4;
  g.cellSize = 1;
  g.margin = 2;
  g.scaleX = g.scaleY = 1;
  g.coverage.assign(64, 0);
  g.coverage[size_t(18 + cell % 4 + (cell / 4) * 8)] = 1;
  g.coverage[27] = 1;
  return g;
}

TEST(ElementOutline, PooledCoverageGridHasThePictureCells) {
  // A soft disc with a hole, and a noise whose cells' means sit near the
  // threshold (a wrong or missing sample flips cells), float and 8-bit, at
  // sizes the cells do not divide, with packed rows and with rows padded
  // past the picture's width.
  for (const bool noise : {false, true}) {
    for (const int isFloat : {1, 0}) {
      for (const auto& [w, h] : {std::pair{97, 61}, std::pair{640, 360}, std::pair{1283, 721}}) {
        for (const int pad : {0, 12}) {
          SCOPED_TRACE(std::to_string(w)
                           .append(noise ? " noise" : " disc")
                           .append(isFloat ? " float" : " bytes")
                           .append(pad ? " padded" : ""));
          const int stride = w * 4 + pad;
          std::vector<float> fpx(size_t(stride) * h, 0.75f);  // the padding is opaque
          std::vector<uint8_t> bpx(fpx.size(), 200);
          uint32_t state = 99;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const float dx = (x - w * 0.45f) / w, dy = (y - h * 0.55f) / h, r = std::sqrt(dx * dx + dy * dy);
              float a = r < 0.05f ? 0.0f : std::max(0.0f, std::min(1.0f, (0.4f - r) * 8.0f));
              if (noise) {
                state = hashMix(state + uint32_t(x));
                a = float(state % 1000) / 999.0f;
              }
              fpx[size_t(y) * stride + size_t(x) * 4 + 3] = a;
              bpx[size_t(y) * stride + size_t(x) * 4 + 3] = uint8_t(a * 255.0f);
            }
          deduv::Picture p;
          p.width = w;
          p.height = h;
          p.stride = stride;
          p.isFloat = isFloat;
          const void* pixels = isFloat ? static_cast<const void*>(fpx.data()) : bpx.data();
          p.hostPixels = pixels;
          deduv::OutlineGrid want(p, 0, 0, 320), got(p, 0, 0, 320);
          p.coverageGrid(pixels, want);
          got.coverage.assign(3, 9);
          pooledCoverageGrid(p, pixels, got);
          EXPECT_EQ(want.coverage, got.coverage);
          EXPECT_GT(std::count(want.coverage.begin(), want.coverage.end(), 1), 10);
        }
      }
    }
  }
}

TEST(ElementOutline, SharedListKeepsTheSixteenMostRecent) {
  clearSharedOutlinesForTesting();
  const int made0 = outlinesMade.load(), reused0 = outlinesReused.load();
  std::vector<deduv::OutlinePtr> first;
  for (int i = 0; i < 16; ++i) first.push_back(sharedOutline(grid(i)));
  EXPECT_EQ(outlinesMade.load() - made0, 16);
  EXPECT_EQ(sharedOutlineCount(), 16u);

  // A hit returns the same outline and moves the entry to the front...
  EXPECT_EQ(sharedOutline(grid(0)), first[0]);
  EXPECT_EQ(outlinesReused.load() - reused0, 1);
  // ...so the seventeenth grid drops grid 1, the least recently used.
  sharedOutline(grid(16));
  EXPECT_EQ(sharedOutlineCount(), 16u);
  EXPECT_EQ(sharedOutline(grid(0)), first[0]);
  EXPECT_EQ(outlinesReused.load() - reused0, 2);
  const int before = outlinesMade.load();
  EXPECT_NE(sharedOutline(grid(1)), first[1]);
  EXPECT_EQ(outlinesMade.load() - before, 1);
  clearSharedOutlinesForTesting();
}

TEST(ElementPresets, LooksAndKeys) {
  EXPECT_TRUE(builtinPresetValues(6).empty());
  EXPECT_TRUE(builtinPresetValues(-1).empty());
  const auto classic = builtinPresetValues(5);
  ASSERT_EQ(classic.size(), 18u);
  EXPECT_EQ(classic.front().first, "Crinkle");
  EXPECT_EQ(classic[16], (std::pair<std::string, double>("DeduvFrameRepeat", 10)));
  EXPECT_EQ(builtinPresetValues(2)[0].second, 0);  // Careful Craft: Crinkle 1
  for (int i = 0; i < 6; ++i)
    for (const auto& [key, value] : builtinPresetValues(i)) EXPECT_NE(findPresetKey(key), nullptr) << key;
  EXPECT_EQ(presetKeyTable().size(), 30u);
  EXPECT_EQ(findPresetKey("Crinkl"), nullptr);
  EXPECT_EQ(findPresetKey("CustomDeduvGreen")->kind, 'G');
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
