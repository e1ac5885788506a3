// The run forms of the scene frame's view, first shown piece, lamp and
// finish (four pixels a step in vectors) against the one-pixel functions
// the kernels share: the same floats, bit for bit, over scenes with each of
// the lamp, vignette, label and premultiplied clamp on and off, turned,
// scaled and degenerate views, awkward colours and runs of every length
// the lanes split unevenly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "deduv/frame_run.h"
#include "deduv/scene_pixel.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using scene_test::addPicture;
using scene_test::busyFrame;
using scene_test::bytePicture;
using scene_test::plainScene;
using scene_test::Slots;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The same bits; any NaN for a NaN (which NaN an operation on two of them
// gives follows the operand order the compiler picks for an add or multiply).
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

struct SceneCase {
  std::string name;
  pk::SceneU scene;
};

// Scenes over a 1920 x 1080 frame (and a tiny odd one) with a picture in
// slot 0 for the label: each step alone and together, with the sheet and
// without, ordinary and degenerate lamps, vignettes and views.
std::vector<SceneCase> sceneCases() {
  std::vector<SceneCase> out;
  const auto add = [&out](std::string name, auto change) {
    pk::SceneU s = plainScene(1920, 1080);
    change(s);
    out.push_back(SceneCase{name, s});
  };
  const auto lamp = [](pk::SceneU& s, float x, float y, float radius, float strength, float warmth) {
    s.lightX = x, s.lightY = y, s.lightRadius = radius, s.lightStrength = strength, s.lightWarmth = warmth;
  };
  const auto label = [](pk::SceneU& s, float x, float y) { s.labelSlot = 1, s.labelX = x, s.labelY = y; };
  const auto turn = [](pk::SceneU& s, float a, float scale) {
    s.viewCos = std::cos(a), s.viewSin = std::sin(a), s.viewScale = scale;
  };
  add("sheet, nothing on", [](pk::SceneU&) {});
  add("no sheet, nothing on", [](pk::SceneU& s) { s.deduvOn = 0; });
  add("lamp", [&](pk::SceneU& s) { lamp(s, 700, 400, 450, 0.6f, 0.5f); });
  add("lamp, no sheet, cold", [&](pk::SceneU& s) { s.deduvOn = 0, lamp(s, -50, 2000, 90, 1, -1); });
  add("lamp of no radius", [&](pk::SceneU& s) { lamp(s, 960, 540, 0, 0.5f, 0.3f); });
  add("lamp of a tiny radius", [&](pk::SceneU& s) { lamp(s, 960.5f, 540, 1e-30f, 0.5f, 0.3f); });
  add("lamp of a huge strength", [&](pk::SceneU& s) { lamp(s, 100, 100, 1e30f, 1e30f, 1e30f); });
  add("lamp strength NaN", [&](pk::SceneU& s) { lamp(s, 100, 100, 300, kNaN, 0.5f); });
  add("lamp at infinity", [&](pk::SceneU& s) { lamp(s, kInf, 100, 300, 0.5f, 0.5f); });
  add("vignette", [](pk::SceneU& s) { s.vignette = 0.3f, s.vignetteSoftness = 0.5f; });
  add("vignette hard", [](pk::SceneU& s) { s.vignette = 1, s.vignetteSoftness = 0; });
  add("vignette past one, no sheet", [](pk::SceneU& s) { s.deduvOn = 0, s.vignette = 5, s.vignetteSoftness = 1; });
  add("vignette softness NaN", [](pk::SceneU& s) { s.vignette = 0.4f, s.vignetteSoftness = kNaN; });
  add("vignette, tiny odd frame", [](pk::SceneU& s) {
    s.width = 7, s.height = 3, s.vignette = 0.8f, s.vignetteSoftness = 0.25f;
  });
  add("vignette, empty frame", [](pk::SceneU& s) { s.width = 0, s.height = 0, s.vignette = 0.5f; });
  add("label", [&](pk::SceneU& s) { label(s, 10, 500); });
  add("label, no sheet", [&](pk::SceneU& s) { s.deduvOn = 0, label(s, -3.5f, 530.25f); });
  add("turned, scaled view", [&](pk::SceneU& s) { turn(s, 0.7f, 0.37f), s.viewX = -123.4f, s.viewY = 9e3f; });
  add("flipped view", [&](pk::SceneU& s) { s.viewCos = -1, s.viewSin = -0.0f, s.viewScale = -2; });
  add("huge view", [&](pk::SceneU& s) { turn(s, 2.5f, 1e30f), s.viewX = 1e30f, s.viewY = -3e38f; });
  add("view NaN", [&](pk::SceneU& s) { turn(s, 1, 1), s.viewSin = kNaN; });
  add("everything, no sheet", [&](pk::SceneU& s) {
    s.deduvOn = 0, turn(s, -1.2f, 2.5f), lamp(s, 500, 300, 800, 0.8f, 0.7f), label(s, 20, 510);
    s.vignette = 0.6f, s.vignetteSoftness = 0.3f;
  });
  add("everything, sheet", [&](pk::SceneU& s) {
    turn(s, 0.1f, 0.5f), lamp(s, 900, 600, 200, 0.3f, -0.2f), label(s, 0, 520);
    s.vignette = 0.2f, s.vignetteSoftness = 0.9f;
  });
  return out;
}

// Colours the pieces may leave: ordinary ones, signed zeros, past one,
// negative, huge and non-finite channels, each channel cycling at its own
// stride so the lanes see every mix.
std::vector<deduv::Rgba> awkwardColours() {
  const float special[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 1.5f, -0.25f, 1e30f, -1e-30f, kInf, -kInf, kNaN, 0.999f};
  const size_t k = sizeof special / sizeof special[0];
  std::vector<deduv::Rgba> out;
  for (size_t i = 0; i < 4 * k * k; ++i)
    out.push_back(deduv::Rgba{special[i % k], special[(i / 3) % k], special[(i / 5) % k], special[(i / 7) % k]});
  for (int i = 0; i < 600; ++i) {
    const float a = float(i % 101) / 100.0f;
    out.push_back(deduv::Rgba{a * float(i % 7) / 6.0f, a * float(i % 11) / 10.0f, a * 0.8f, a});
  }
  return out;
}

// A 64 x 48 label picture with transparent, soft and opaque texels.
deduv::SceneFrame labelledFrame() {
  deduv::SceneFrame f;
  f.width = 1920;
  f.height = 1080;
  addPicture(f, bytePicture(64, 48, [](int x, int y) {
               const int a = (x * 37 + y * 11) % 3 == 0 ? 0 : (x + y) % 2 == 0 ? 255 : 90;
               return std::array<int, 4>{a * (x % 5) / 4, a * (y % 3) / 2, a / 2, a};
             }));
  return f;
}

// Runs (x0, y, n) of the frame: lengths that leave 0 to 3 pixels past the
// last full lane group and long ones, at the edges and in the middle, some
// of them off the frame.
struct RowRun {
  int32_t x0, y, n;
};

std::vector<RowRun> runs() {
  std::vector<RowRun> out;
  const int32_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 127, 128, 131};
  const int32_t rows[] = {0, 7, 512, 540, 1079, -2};
  const int32_t starts[] = {0, 5, 931, 1916, -9};
  for (int32_t y : rows)
    for (int32_t x0 : starts)
      for (int32_t n : lengths) out.push_back(RowRun{x0, y, n});
  return out;
}

TEST(FrameRunMatch, ViewAndFinishGiveTheOnePixelFloats) {
  const deduv::SceneFrame frame = labelledFrame();
  const Slots slots(frame);
  const std::vector<deduv::Rgba> colours = awkwardColours();
  std::vector<float> X(160), Y(160), R(160), G(160), B(160), A(160);
  size_t next = 0;
  for (const SceneCase& sceneCase : sceneCases()) {
    SCOPED_TRACE(sceneCase.name);
    const pk::SceneU& sc = sceneCase.scene;
    const deduv::SceneView view{sc.viewX, sc.viewY, sc.viewCos, sc.viewSin, sc.viewScale};
    for (const RowRun& run : runs()) {
      std::vector<deduv::Rgba> in(size_t(run.n));
      for (deduv::Rgba& c : in) c = colours[next++ % colours.size()];
      // Past the run stays as it was.
      std::fill(X.begin(), X.end(), 7.0f);
      std::fill(R.begin(), R.end(), 7.0f);
      for (int32_t i = 0; i < run.n; ++i) {
        const deduv::Rgba& c = in[size_t(i)];
        R[size_t(i)] = c.r, G[size_t(i)] = c.g, B[size_t(i)] = c.b, A[size_t(i)] = c.a;
      }
      deduv::viewRun(sc, run.x0, run.y, run.n, X.data(), Y.data());
      deduv::finishFrameRun(sc, slots.tables, slots.ptr, X.data(), Y.data(), run.x0, run.y, run.n, R.data(),
                            G.data(), B.data(), A.data());
      EXPECT_EQ(X[size_t(run.n)], 7.0f);
      EXPECT_EQ(R[size_t(run.n)], 7.0f);
      const float py = float(run.y) + 0.5f;
      const float dy = py - sc.height / 2.0f;
      for (int32_t i = 0; i < run.n; ++i) {
        const float px = float(run.x0 + i) + 0.5f;
        const float dx = px - sc.width / 2.0f;
        float rx, ry, x, y;
        deduv::viewPoint(view, dx, dy, rx, ry, x, y);
        const deduv::Rgba lit = deduv::applyLamp(sc, x, y, in[size_t(i)]);
        const deduv::Rgba c = deduv::finishFramePixel(sc, slots.tables, slots.ptr, lit, px, py, dx, dy);
        const bool same = sameBits(X[size_t(i)], x) && sameBits(Y[size_t(i)], y) && sameBits(R[size_t(i)], c.r) &&
                          sameBits(G[size_t(i)], c.g) && sameBits(B[size_t(i)], c.b) && sameBits(A[size_t(i)], c.a);
        ASSERT_TRUE(same) << "run " << run.x0 << "," << run.y << " n " << run.n << " pixel " << i << ": point "
                          << X[size_t(i)] << "," << Y[size_t(i)] << " vs " << x << "," << y << ", colour "
                          << R[size_t(i)] << " " << G[size_t(i)] << " " << B[size_t(i)] << " " << A[size_t(i)]
                          << " vs " << c.r << " " << c.g << " " << c.b << " " << c.a;
      }
    }
  }
}

// The listed pieces ids[0 .. n) for firstShownPiece.
struct IdList {
  const int32_t* ids;
  int32_t n;
  int32_t size() const { return n; }
  int32_t operator[](int32_t k) const { return ids[k]; }
};

TEST(FrameRunMatch, FirstShownPieceOfEachPixel) {
  // Overlapping torn and plain pieces of every kind, some occluders, over a
  // 200 x 150 frame.
  deduv::SceneFrame frame = busyFrame(200, 150, false, false);
  for (size_t i = 0; i < frame.pieces.size(); ++i) {
    if (i % 3 != 1) frame.pieces[i].flags |= pk::kPieceOccluder;
    frame.pieces[i].boundHalfW = frame.pieces[i].boundHalfH = i == 4 ? 0.0f : 30.0f;
  }
  frame.pieces[2].tearWidth = 0;  // hides right up to its edge
  const Slots slots(frame);
  const int32_t count = int32_t(frame.pieces.size());
  // Every piece, none, the occluders alone, the others alone, one.
  std::vector<std::vector<int32_t>> lists = {{0, 1, 2, 3, 4, 5}, {}, {0, 2, 3, 5}, {1, 4}, {3}, {1, 2, 4}};
  // Longer than any frame's list: the pieces over and over.
  lists.emplace_back();
  for (int32_t k = 0; k <= deduv::kMaxScenePieces; ++k) lists.back().push_back(k % count);
  // Points along rows through the pieces, and off, huge and non-finite ones.
  std::vector<float> X, Y;
  for (int k = 0; k < 4000; ++k) {
    X.push_back(0.173f * float(k % 1300) - 10.0f);
    Y.push_back(30.0f + 0.5f * float(k / 40));
  }
  const float special[] = {0.0f, -0.0f, 1e30f, -1e30f, kInf, -kInf, kNaN};
  for (float a : special)
    for (float b : special) X.push_back(a), Y.push_back(b);
  const float scales[] = {1.0f, 0.25f, 4.0f, -1.0f, 0.0f, kNaN};
  const int32_t lengths[] = {1, 3, 4, 7, 128};
  std::vector<int32_t> first(X.size());
  bool hidden = false;
  for (const std::vector<int32_t>& list : lists)
    for (float s : scales)
      for (int32_t length : lengths)
        for (size_t p0 = 0; p0 < X.size(); p0 += size_t(length)) {
          const int32_t n = int32_t(std::min(size_t(length), X.size() - p0));
          deduv::firstShownRun(frame.pieces.data(), list.data(), int32_t(list.size()), slots.tables, slots.ptr,
                               X.data() + p0, Y.data() + p0, s, n, first.data() + p0);
          for (int32_t i = 0; i < n; ++i) {
            const size_t q = p0 + size_t(i);
            const int32_t want =
                deduv::firstShownPiece(frame.pieces.data(), IdList{list.data(), int32_t(list.size())}, slots.tables,
                                       slots.ptr, X[q], Y[q], s);
            ASSERT_EQ(first[q], want) << "list of " << list.size() << " scale " << s << " point " << X[q] << ","
                                      << Y[q] << " of " << count << " pieces";
            hidden = hidden || want > 0;
          }
        }
  // The table reaches pixels where a piece above the first hides the rest.
  EXPECT_TRUE(hidden);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
