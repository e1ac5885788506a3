// The lane steps of a run shaded one piece at a time (piece_run_lanes.h)
// against the one-point functions the kernels share: which pixels a piece
// reaches and their local points, the fronts' coverages, picture points and
// samples, and the shadow and composite laid over the colours under, bit for
// bit, over pieces with awkward numbers (NaN, infinities, +-0, huge) and
// runs of every length the lanes split unevenly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "deduv/piece_shading.h"
#include "piece_run_lanes.h"
#include "scene_fixture.h"
#include "run_places.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;
using deduv::rows::kRun;
namespace pl = deduv::rows::piece_lanes;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The same bits; any NaN for a NaN (which NaN an operation on two of them
// gives follows the operand order the compiler picks).
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

const int32_t kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 64, 127, 128};

// Awkward numbers the runs' points and colours cycle through, among ordinary ones.
const float kOdd[] = {0.0f, -0.0f, kNaN, kInf, -kInf, 1e30f, -3e38f, 1e-40f, 0.5f, 1.0f, -1.0f, 2e30f};

// A number for point i of a run: mostly a smooth ramp, every seventh odd.
float pointAt(int32_t i, float from, float step, int32_t salt) {
  if ((i + salt) % 7 == 3) return kOdd[size_t(i + salt) % (sizeof kOdd / sizeof kOdd[0])];
  return from + step * float(i);
}

struct PieceCase {
  std::string name;
  pk::PieceU piece;
};

// Pieces of each kind with and without pictures, bounds and shadows, and
// ones whose numbers are degenerate.
std::vector<PieceCase> pieceCases() {
  std::vector<PieceCase> out;
  const auto add = [&out](std::string name, int kind, auto change) {
    pk::PieceU p = scene_test::plainPiece(40, 8, 30, 20, kind);
    p.cosA = std::cos(0.6f), p.sinA = std::sin(0.6f);
    p.radius = 45;
    p.pictureSlot = 0;
    p.shadowOpacity = 0.5f, p.shadowDx = 3, p.shadowDy = -2;
    p.deduvR = 0.9f, p.deduvG = 0.8f, p.deduvB = 0.7f;
    p.opacity = 0.85f;
    change(p);
    out.push_back(PieceCase{name, p});
  };
  add("torn, picture", 0, [](pk::PieceU&) {});
  add("clean, picture", 1, [](pk::PieceU&) {});
  add("rounded, picture", 2, [](pk::PieceU&) {});
  add("rounded, no picture", 2, [](pk::PieceU& p) { p.pictureSlot = -1; });
  add("rounded, picture turned off", 2, [](pk::PieceU& p) { p.flags |= pk::kPieceNoPicture; });
  add("bare", 1, [](pk::PieceU& p) { p.flags |= pk::kPieceBare; });
  add("no deduv", 2, [](pk::PieceU& p) { p.flags |= pk::kPieceNoDeduv; });
  add("bounded", 2, [](pk::PieceU& p) { p.boundHalfW = 12, p.boundHalfH = 30; });
  add("bounds NaN", 0, [](pk::PieceU& p) { p.boundHalfW = 10, p.boundHalfH = kNaN; });
  add("negative radius", 1, [](pk::PieceU& p) { p.radius = -45; });
  add("infinite radius, huge shadow offset", 2, [](pk::PieceU& p) { p.radius = kInf, p.shadowDx = 1e38f; });
  add("NaN centre", 2, [](pk::PieceU& p) { p.cx = kNaN; });
  add("flipped, scaled turn", 2, [](pk::PieceU& p) { p.cosA = -1.7f, p.sinA = -0.0f; });
  add("rounded of no size", 2, [](pk::PieceU& p) { p.halfW = 0, p.halfH = -0.0f; });
  add("opacity NaN, colours -0", 2, [](pk::PieceU& p) { p.opacity = kNaN, p.deduvR = p.deduvG = -0.0f; });
  add("opacity past one, huge colours", 1, [](pk::PieceU& p) { p.opacity = 3, p.deduvB = 3e38f; });
  add("opacity negative", 0, [](pk::PieceU& p) { p.opacity = -0.5f, p.shadowOpacity = 1; });
  add("no shadow", 2, [](pk::PieceU& p) { p.shadowOpacity = 0; });
  return out;
}

// The run's points (X, Y) around the piece, the first shown piece of each.
struct RunPoints {
  float X[kRun], Y[kRun];
  int32_t first[kRun];
};

RunPoints runPoints(int32_t salt) {
  RunPoints r{};
  for (int32_t i = 0; i < kRun; ++i) {
    r.X[i] = pointAt(i, -20.0f, 0.73f, salt);
    // Across the piece and past its bounds and radius both ways.
    r.Y[i] = (i + salt) % 7 == 5 ? kOdd[size_t(i) % (sizeof kOdd / sizeof kOdd[0])]
                                 : 8.0f + 6.0f * float((i * 37 + salt) % 17 - 8) - 0.21f * float(salt);
    r.first[i] = (i + salt) % 5 == 0 ? 2 : ((i + salt) % 11 == 0 ? 1 : 0);
  }
  return r;
}

TEST(PieceLanesMatch, ReachedPixelsAndTheirPointsAreTheOnePointOnes) {
  const auto reach = std::make_unique<pl::ReachRun>();
  for (const PieceCase& c : pieceCases()) {
    SCOPED_TRACE(c.name);
    const pk::PieceU& p = c.piece;
    for (int32_t salt = 0; salt < 3; ++salt) {
      const RunPoints pts = runPoints(salt);
      for (int32_t n : kLengths) {
        for (int32_t k : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "n " << n << ", entry " << k << ", salt " << salt);
          const bool shadow = p.shadowOpacity > 0.0f;
          const int32_t m = pl::reachRun(p, k, pts.X, pts.Y, pts.first, n, shadow, *reach);
          int32_t want = 0;
          for (int32_t i = 0; i < n; ++i) {
            if (k < pts.first[i] || !deduv::insideRadius(p, pts.X[i], pts.Y[i])) continue;
            float lx, ly;
            deduv::pieceLocal(p, pts.X[i], pts.Y[i], lx, ly);
            if (p.boundHalfW > 0.0f && (std::fabs(lx) > p.boundHalfW || std::fabs(ly) > p.boundHalfH)) continue;
            ASSERT_LT(want, m);
            EXPECT_EQ(reach->at[want], i);
            EXPECT_TRUE(sameBits(reach->lx[want], lx) && sameBits(reach->ly[want], ly)) << "pixel " << i;
            if (shadow) {
              float sx, sy;
              deduv::pieceLocal(p, pts.X[i] - p.shadowDx, pts.Y[i] - p.shadowDy, sx, sy);
              EXPECT_TRUE(sameBits(reach->sx[want], sx) && sameBits(reach->sy[want], sy)) << "pixel " << i;
            }
            ++want;
          }
          EXPECT_EQ(m, want);
        }
      }
    }
  }
}

TEST(PieceLanesMatch, PointBoundsAreTheRunningMinAndMax) {
  // The same bounds std::min and std::max from the first point on find: a
  // NaN past the first passed over, a NaN first kept (the sign of a zero
  // bound is either: the box is compared, not stored).
  float x[kRun], y[kRun];
  const auto same = [](float a, float b) { return a == b || (a != a && b != b); };
  for (int32_t salt = 0; salt < 12; ++salt) {
    for (int32_t m : kLengths) {
      SCOPED_TRACE(testing::Message() << "m " << m << ", salt " << salt);
      for (int32_t j = 0; j < m; ++j) {
        x[j] = pointAt(j, 3.0f - 0.4f * float(salt), 0.37f * float(1 - 2 * (j % 2)), salt);
        y[j] = pointAt(j, -2.0f, -0.11f, salt + 3);
      }
      if (salt == 11) x[0] = kNaN;
      float x0, x1, y0, y1;
      pl::pointBounds(x, y, m, x0, x1, y0, y1);
      float wx0 = x[0], wx1 = x[0], wy0 = y[0], wy1 = y[0];
      for (int32_t j = 1; j < m; ++j) {
        wx0 = std::min(wx0, x[j]), wx1 = std::max(wx1, x[j]);
        wy0 = std::min(wy0, y[j]), wy1 = std::max(wy1, y[j]);
      }
      EXPECT_TRUE(same(x0, wx0) && same(x1, wx1) && same(y0, wy0) && same(y1, wy1))
          << x0 << " " << x1 << " " << y0 << " " << y1 << " instead of " << wx0 << " " << wx1 << " " << wy0 << " "
          << wy1;
    }
  }
}

// A picture colour for read q: ordinary, opaque, clear, -0 and odd ones.
Rgba pictureAt(int32_t q) {
  switch (q % 6) {
    case 0: return Rgba{0.3f, 0.2f, 0.1f, 0.6f};
    case 1: return Rgba{0.9f, 0.5f, 0.25f, 1.0f};
    case 2: return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case 3: return Rgba{-0.0f, 0.4f, -0.0f, 1.0f};
    case 4: return Rgba{kNaN, 1e30f, -1.0f, 0.5f};
    default: return Rgba{0.1f, 0.1f, 0.1f, -0.25f};
  }
}

TEST(PieceLanesMatch, FrontsAreTheOnePointFrontsAndSamples) {
  const auto r = std::make_unique<pl::ReachRun>();
  float d[kRun], e[kRun], u[kRun], v[kRun], tiles[kRun];
  int32_t reads[kRun], shown[kRun];
  for (const PieceCase& c : pieceCases()) {
    SCOPED_TRACE(c.name);
    const pk::PieceU& p = c.piece;
    for (float px : {1.0f, 0.37f, 2.5f, -0.0f, kNaN}) {
      for (bool clear : {false, true}) {
        for (int32_t m : kLengths) {
          SCOPED_TRACE(testing::Message() << "px " << px << ", clear " << clear << ", m " << m);
          for (int32_t j = 0; j < m; ++j) {
            r->lx[j] = pointAt(j, -35.0f, 0.61f, 1);
            r->ly[j] = pointAt(j, 22.0f, -0.4f, 4);
            d[j] = pointAt(j, -3.0f, 0.09f, 2);
            e[j] = pointAt(j, 0.7f, 0.01f, 5);
          }
          const int32_t count = pl::coverRun(p, px, clear, d, e, m, *r, u, v, reads);
          for (int32_t j = 0; j < m; ++j) r->picture[j] = deduv::zeroRgba();
          for (int32_t q = 0; q < count; ++q) r->picture[reads[q]] = pictureAt(q);
          const int32_t shows = pl::closeRun(m, *r, shown);
          for (int32_t q = 0; q < shows; ++q) tiles[q] = pointAt(q, 0.8f, 0.013f, 3);
          for (int32_t q = 0; q < shows; ++q) r->tiles[shown[q]] = tiles[q];
          pl::bodyRun(p, m, *r);

          int32_t wantReads = 0, wantShown = 0;
          for (int32_t j = 0; j < m; ++j) {
            SCOPED_TRACE(testing::Message() << "point " << j);
            deduv::PieceFront f;
            if (deduv::pieceFrontCover(p, d[j], e[j], r->lx[j], r->ly[j], px, clear, f)) {
              float x, y, fx, fy;
              deduv::picturePoint(p, r->lx[j], r->ly[j], px, x, y, fx, fy);
              ASSERT_LT(wantReads, count);
              EXPECT_EQ(reads[wantReads], j);
              EXPECT_TRUE(sameBits(u[wantReads], x) && sameBits(v[wantReads], y));
              f.r = pictureAt(wantReads++);
            }
            deduv::pieceFrontClose(f);
            EXPECT_TRUE(sameBits(r->m[j], f.m) && sameBits(r->q[j], f.q) && sameBits(r->t[j], f.t));
            Rgba want = deduv::zeroRgba();
            if (!f.empty) {
              ASSERT_LT(wantShown, shows);
              EXPECT_EQ(shown[wantShown], j);
              EXPECT_TRUE(sameBits(r->fx[wantShown], r->lx[j]) && sameBits(r->fy[wantShown], r->ly[j]));
              want = deduv::frontSample(p, f, tiles[wantShown++], 1.0f, p.opacity).colour;
            }
            EXPECT_TRUE(sameBits(r->br[j], want.r) && sameBits(r->bg[j], want.g) && sameBits(r->bb[j], want.b) &&
                        sameBits(r->ba[j], want.a))
                << r->br[j] << " " << r->ba[j] << " instead of " << want.r << " " << want.a;
          }
          EXPECT_EQ(count, wantReads);
          EXPECT_EQ(shows, wantShown);
        }
      }
    }
  }
}

// How the places of a list lie in the run: one block from the start or
// further on (moved without their indices), blocks broken by one gap, every
// third pixel, and backwards.
using run_places::Places;
const Places kPlaces[] = {Places::kBlock, Places::kLateBlock, Places::kGap, Places::kSpread, Places::kBackwards};
using run_places::placeOf;
using run_places::placesFitting;
using run_places::placesName;

TEST(PieceLanesMatch, ShadowAlphasAreTheOnePointOnes) {
  // Ordinary and odd distances and softnesses, exponents past the clamp
  // both ways, into places laid over the run every way.
  const auto r = std::make_unique<pl::ReachRun>();
  float d[kRun];
  int32_t shown[kRun];
  for (const PieceCase& c : pieceCases()) {
    SCOPED_TRACE(c.name);
    for (float sigma : {2.0f, 0.5f, 1e-30f, -0.0f, kNaN, kInf}) {
      for (Places places : kPlaces) {
        for (int32_t length : kLengths) {
          const int32_t n = placesFitting(places, length);
          SCOPED_TRACE(testing::Message() << "sigma " << sigma << ", " << placesName(places) << ", n " << n);
          for (int32_t i = 0; i < kRun; ++i) r->sa[i] = -7.0f;
          for (int32_t q = 0; q < n; ++q) {
            d[q] = pointAt(q, -9.0f, 0.31f, 6);
            shown[q] = placeOf(places, q, n);
          }
          pl::shadowAlphaRun(c.piece, sigma, d, shown, n, *r);
          std::vector<bool> listed(kRun, false);
          for (int32_t q = 0; q < n; ++q) {
            listed[size_t(shown[q])] = true;
            EXPECT_TRUE(sameBits(r->sa[shown[q]], deduv::shadowAlpha(c.piece, d[q], sigma))) << "distance " << d[q];
          }
          for (int32_t i = 0; i < kRun; ++i) {
            if (!listed[size_t(i)]) {
              EXPECT_EQ(r->sa[i], -7.0f) << "place " << i << " not listed";
            }
          }
        }
      }
    }
  }
}

// A colour under pixel i: ordinary, opaque, clear, -0, odd and far from
// modest ones.
Rgba underAt(int32_t i) {
  switch (i % 10) {
    case 0: return Rgba{0.5f, 0.4f, 0.3f, 1.0f};
    case 1: return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case 2: return Rgba{-0.0f, -0.0f, 0.2f, -0.0f};
    case 3: return Rgba{2e30f, 0.1f, 0.1f, 0.5f};
    case 4: return Rgba{kNaN, 0.3f, 0.2f, 1.0f};
    case 5: return Rgba{0.2f, kInf, 0.2f, 0.9f};
    case 6: return Rgba{1e-40f, 0.7f, -3e38f, 0.25f};
    case 7: return Rgba{0.1f, 0.2f, 0.3f, 3e38f};
    case 8: return Rgba{0.1f, 0.2f, 0.3f, kNaN};
    default: return Rgba{0.9f, 0.8f, 0.7f, 0.75f};
  }
}

// A front colour for reached pixel j: opaque ones (hiding the shadow or,
// with a -0 channel, not), see-through and odd ones.
Rgba bodyAt(int32_t j) {
  switch (j % 7) {
    case 0: return Rgba{0.6f, 0.5f, 0.4f, 1.0f};
    case 1: return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case 2: return Rgba{-0.0f, 0.5f, 0.4f, 1.0f};
    case 3: return Rgba{0.3f, 0.2f, 0.1f, 0.5f};
    case 4: return Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    case 5: return Rgba{kNaN, 0.2f, 0.1f, 1.0f};
    default: return Rgba{0.1f, 1e30f, 0.1f, 0.999f};
  }
}

TEST(PieceLanesMatch, ShadowAndCompositeAreShadowUnderThenOver) {
  // Where the lanes leave a shadow out (an opaque front hides it), laying
  // the front over the shadowed colour gives the same floats: so every
  // pixel is shadowUnder then over, whatever the lanes skipped.
  const auto r = std::make_unique<pl::ReachRun>();
  float sx[kRun], sy[kRun];
  int32_t shown[kRun];
  struct Shadow {
    const char* name;
    float alpha;  // the shadow's alpha scale: within [-1, 1] where hideable
    bool hideable;
  };
  const Shadow shadows[] = {{"soft", 0.5f, true},     {"full", 1.0f, true},  {"negative", -1.0f, true},
                            {"past one", 3.0f, false}, {"NaN", kNaN, false}, {"off", 0.0f, true}};
  for (const Shadow& s : shadows) {
    for (int32_t m : kLengths) {
      for (Places places : kPlaces) {
        if (places == Places::kBackwards) continue;  // reached pixels are listed in order
        SCOPED_TRACE(testing::Message() << s.name << ", m " << m << ", " << placesName(places));
        // Reached pixels laid over the run, the rest left alone.
        Rgba colour[kRun], want[kRun];
        for (int32_t i = 0; i < kRun; ++i) colour[i] = want[i] = underAt(i);
        const int32_t reached = placesFitting(places, m);
        const bool shadow = s.alpha != 0.0f;
        for (int32_t j = 0; j < reached; ++j) {
          r->at[j] = placeOf(places, j, reached);
          r->sx[j] = float(j), r->sy[j] = -float(j);
          const Rgba b = bodyAt(j);
          r->br[j] = b.r, r->bg[j] = b.g, r->bb[j] = b.b, r->ba[j] = b.a;
        }
        // The shadow's alpha of reached pixel j, within [-|alpha|, |alpha|].
        const auto alphaOf = [&](int32_t j) { return s.alpha * (float((j * 5) % 9) - 4.0f) / 4.0f; };
        if (shadow) {
          const int32_t under = pl::shadowedRun(colour, s.hideable, reached, *r, sx, sy, shown);
          for (int32_t q = 0; q < under; ++q) {
            EXPECT_EQ(sx[q], float(shown[q]));
            r->sa[shown[q]] = alphaOf(shown[q]);
          }
        }
        pl::layRun(colour, reached, shadow, *r);
        for (int32_t j = 0; j < reached; ++j) {
          Rgba& w = want[r->at[j]];
          if (shadow) w = deduv::shadowUnder(w, alphaOf(j));
          w = deduv::over(bodyAt(j), w);
        }
        for (int32_t i = 0; i < kRun; ++i) {
          EXPECT_TRUE(sameBits(colour[i].r, want[i].r) && sameBits(colour[i].g, want[i].g) &&
                      sameBits(colour[i].b, want[i].b) && sameBits(colour[i].a, want[i].a))
              << "pixel " << i << ": " << colour[i].r << " " << colour[i].a << " instead of " << want[i].r << " "
              << want[i].a;
        }
      }
    }
  }
}

TEST(PieceLanesMatch, ScatteredPlacesAreTheOnePlaceCopies) {
  // The lists a run's steps scatter back (picture colours, tile multipliers)
  // against one copy a place, over every layout and length; the places not
  // listed keep what they had.
  for (Places places : kPlaces) {
    if (places == Places::kBackwards) continue;  // the lists are ascending
    for (int32_t length : kLengths) {
      const int32_t n = placesFitting(places, length);
      SCOPED_TRACE(testing::Message() << placesName(places) << ", n " << n);
      int32_t at[kRun];
      float in[kRun], out[kRun], want[kRun];
      Rgba inColour[kRun], outColour[kRun], wantColour[kRun];
      for (int32_t i = 0; i < kRun; ++i) {
        out[i] = want[i] = -float(i);
        outColour[i] = wantColour[i] = underAt(i);
      }
      for (int32_t q = 0; q < n; ++q) {
        at[q] = placeOf(places, q, n);
        in[q] = pointAt(q, 0.25f, 1.5f, 2);
        inColour[q] = bodyAt(q);
      }
      pl::scatterPlaces(in, at, n, out);
      pl::scatterPlaces(inColour, at, n, outColour);
      for (int32_t q = 0; q < n; ++q) {
        want[at[q]] = in[q];
        wantColour[at[q]] = inColour[q];
      }
      EXPECT_EQ(std::memcmp(out, want, sizeof out), 0);
      EXPECT_EQ(std::memcmp(outColour, wantColour, sizeof outColour), 0);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
