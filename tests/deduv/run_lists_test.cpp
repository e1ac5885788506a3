// A row's piece list, from which its runs are listed, must hold every piece
// any run of the row lists on its own: a piece it drops would vanish from
// that run's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene_fixture.h"
#include "scene_rows.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::rows::kRun;
using deduv::rows::listRowPieces;
using deduv::rows::listRunPiecesOf;

struct Window {
  int32_t x0, x1;
};

// Pieces scattered in and around a w x h frame, many with circles that end
// near a row or a run edge, some with radii that are negative, huge or not
// numbers.
std::vector<pk::PieceU> scatteredPieces(float w, float h, uint32_t seed) {
  std::vector<pk::PieceU> pieces(64);
  uint32_t s = seed;
  const auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1u << 24);
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    pk::PieceU& p = pieces[i];
    p.cx = -w + 3 * w * next();
    p.cy = -h + 3 * h * next();
    p.radius = 2 + 0.3f * w * next();
    if (i % 7 == 3) p.radius = -p.radius;
  }
  pieces[5].radius = 1e30f;
  pieces[9].cx = std::numeric_limits<float>::quiet_NaN();
  pieces[13].radius = std::numeric_limits<float>::infinity();
  pieces[17].cy = 1e20f;
  return pieces;
}

TEST(RunLists, EveryRunListComesWhole) {
  constexpr float kW = 700, kH = 90;
  struct Case {
    const char* name;
    void (*change)(pk::SceneU&);
  };
  const Case cases[] = {
      {"straight view", [](pk::SceneU&) {}},
      {"turned and zoomed out",
       [](pk::SceneU& s) {
         s.viewCos = std::cos(0.3f), s.viewSin = std::sin(0.3f);
         s.viewScale = 0.6f;
         s.viewX += 37;
       }},
      {"turned past a half turn and zoomed in",
       [](pk::SceneU& s) {
         s.viewCos = std::cos(-2.5f), s.viewSin = std::sin(-2.5f);
         s.viewScale = 3.0f;
       }},
      {"far from the origin", [](pk::SceneU& s) { s.viewX = 3e6f, s.viewY = -2e6f; }},
      {"soft wipe between two views",
       [](pk::SceneU& s) {
         s.transitionMode = 2;
         s.toViewX = s.viewX + 150, s.toViewY = s.viewY - 20;
         s.toViewCos = std::cos(-0.5f), s.toViewSin = std::sin(-0.5f);
         s.toViewScale = 1.4f;
       }},
      {"displacing transition", [](pk::SceneU& s) { s.transitionMode = 1, s.displaceSlot = 1; }},
      {"view scale not a number", [](pk::SceneU& s) { s.viewScale = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite view scale", [](pk::SceneU& s) { s.viewScale = std::numeric_limits<float>::infinity(); }},
  };
  const Window windows[] = {{0, int32_t(kW)}, {int32_t(kW) / 2 + 17, int32_t(kW)}, {0, 333}, {5, 6}, {-40, 20}};
  int32_t dropped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pk::SceneU sc = scene_test::plainScene(kW, kH);
    c.change(sc);
    for (uint32_t seed : {1u, 2u, 3u}) {
      const std::vector<pk::PieceU> pieces = scatteredPieces(kW, kH, seed);
      sc.pieceCount = int32_t(pieces.size());
      int32_t all[deduv::kMaxScenePieces];
      for (int32_t i = 0; i < sc.pieceCount; ++i) all[i] = i;
      for (const Window& w : windows) {
        for (int32_t y = -3; y < int32_t(kH) + 3; ++y) {
          int32_t row[deduv::kMaxScenePieces];
          const int32_t rowN = listRowPieces(sc, pieces.data(), w.x0, w.x1, y, row);
          dropped += sc.pieceCount - rowN;
          // The row's own runs, and runs at other places and lengths in it.
          std::vector<Window> runs;
          for (int32_t x0 = w.x0; x0 < w.x1; x0 += kRun) runs.push_back({x0, std::min(x0 + kRun, w.x1)});
          for (int32_t x0 = w.x0 + 3; x0 < w.x1; x0 += 41) runs.push_back({x0, std::min(x0 + 1 + (x0 % 97 + 97) % 97, w.x1)});
          for (const Window& r : runs) {
            int32_t want[deduv::kMaxScenePieces], got[deduv::kMaxScenePieces];
            const int32_t wantN = listRunPiecesOf(sc, pieces.data(), all, sc.pieceCount, r.x0, r.x1, y, want);
            const int32_t gotN = listRunPiecesOf(sc, pieces.data(), row, rowN, r.x0, r.x1, y, got);
            ASSERT_EQ(std::vector<int32_t>(got, got + gotN), std::vector<int32_t>(want, want + wantN))
                << "window " << w.x0 << ".." << w.x1 << ", run " << r.x0 << ".." << r.x1 << ", row " << y
                << ", seed " << seed;
          }
        }
      }
    }
  }
  // The rows leave pieces out, or the lists above prove nothing.
  EXPECT_GT(dropped, 1000);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
