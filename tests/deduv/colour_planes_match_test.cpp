// The steps of a run that read and lay colours kept a channel a plane
// (colour_planes.h) against the one-point shadowUnder and over the kernels
// share, and against the same steps over packed pixels (piece_run_lanes.h):
// the same floats, bit for bit, for reached pixels laid over the run every
// way (one block, a late block, a gap, spread), runs of every length the
// lanes split unevenly, awkward colours and shadows that may be hidden or
// not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "colour_planes.h"
#include "deduv/piece_shading.h"
#include "run_places.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::Rgba;
using deduv::rows::kRun;
namespace pl = deduv::rows::piece_lanes;
namespace pp = deduv::rows::piece_planes;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The same bits; any NaN for a NaN.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

const int32_t kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 64, 127, 128};

// Where the reached pixels of a list of n lie in the run.
using run_places::Places;
const Places kPlaces[] = {Places::kBlock, Places::kLateBlock, Places::kGap, Places::kSpread};
using run_places::placeOf;
using run_places::placesFitting;
using run_places::placesName;

// A colour under pixel i: ordinary, opaque, clear, -0, odd and far from
// modest ones.
Rgba underAt(int32_t i) {
  switch (i % 11) {
    case 0: return Rgba{0.5f, 0.4f, 0.3f, 1.0f};
    case 1: return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case 2: return Rgba{-0.0f, -0.0f, 0.2f, -0.0f};
    case 3: return Rgba{2e30f, 0.1f, 0.1f, 0.5f};
    case 4: return Rgba{kNaN, 0.3f, 0.2f, 1.0f};
    case 5: return Rgba{0.2f, kInf, 0.2f, 0.9f};
    case 6: return Rgba{1e-40f, 0.7f, -3e38f, 0.25f};
    case 7: return Rgba{0.1f, 0.2f, 0.3f, 3e38f};
    case 8: return Rgba{0.1f, 0.2f, 0.3f, kNaN};
    case 9: return Rgba{-kInf, 0.2f, 0.3f, 1.0f};
    default: return Rgba{0.9f, 0.8f, 0.7f, 0.75f};
  }
}

// A front colour for reached pixel j: opaque ones (hiding the shadow or,
// with a -0 channel, not), see-through and odd ones.
Rgba bodyAt(int32_t j) {
  switch (j % 8) {
    case 0: return Rgba{0.6f, 0.5f, 0.4f, 1.0f};
    case 1: return Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case 2: return Rgba{-0.0f, 0.5f, 0.4f, 1.0f};
    case 3: return Rgba{0.3f, 0.2f, 0.1f, 0.5f};
    case 4: return Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    case 5: return Rgba{kNaN, 0.2f, 0.1f, 1.0f};
    case 6: return Rgba{0.0f, -0.0f, 0.0f, -0.0f};
    default: return Rgba{0.1f, 1e30f, 0.1f, 0.999f};
  }
}

struct Shadow {
  const char* name;
  float alpha;  // the shadow's alpha scale: within [-1, 1] where hideable
  bool hideable;
};
const Shadow kShadows[] = {{"soft", 0.5f, true},     {"full", 1.0f, true},  {"negative", -1.0f, true},
                           {"past one", 3.0f, false}, {"NaN", kNaN, false}, {"off", 0.0f, true}};

TEST(ColourPlanesMatch, ShadowAndBodyLaidOverPlanesAreShadowUnderThenOver) {
  // Planes and packed pixels side by side through the same reached lists:
  // the same pixels shadowed, and every pixel shadowUnder then over (where
  // the planes skip a hidden shadow, over gives the same floats); the
  // pixels not reached keep their colour.
  const auto r = std::make_unique<pl::ReachRun>();
  const auto packed = std::make_unique<pl::ReachRun>();
  alignas(64) float R[kRun], G[kRun], B[kRun], A[kRun];
  float sx[kRun], sy[kRun], psx[kRun], psy[kRun];
  int32_t shown[kRun], packedShown[kRun];
  for (const Shadow& s : kShadows) {
    for (int32_t length : kLengths) {
      for (Places places : kPlaces) {
        const int32_t m = placesFitting(places, length);
        SCOPED_TRACE(testing::Message() << s.name << ", m " << m << ", " << placesName(places));
        Rgba colour[kRun], want[kRun];
        for (int32_t i = 0; i < kRun; ++i) {
          colour[i] = want[i] = underAt(i);
          R[i] = colour[i].r, G[i] = colour[i].g, B[i] = colour[i].b, A[i] = colour[i].a;
        }
        const bool shadow = s.alpha != 0.0f;
        for (int32_t j = 0; j < m; ++j) {
          r->at[j] = placeOf(places, j, m);
          r->sx[j] = float(j), r->sy[j] = -float(j);
          const Rgba b = bodyAt(j);
          r->br[j] = b.r, r->bg[j] = b.g, r->bb[j] = b.b, r->ba[j] = b.a;
        }
        *packed = *r;
        const auto alphaOf = [&](int32_t j) { return s.alpha * (float((j * 5) % 9) - 4.0f) / 4.0f; };
        const pp::Planes planes{R, G, B, A};
        if (shadow) {
          const int32_t under = pp::shadowedPlanes(planes, s.hideable, m, *r, sx, sy, shown);
          const int32_t packedUnder = pl::shadowedRun(colour, s.hideable, m, *packed, psx, psy, packedShown);
          ASSERT_EQ(under, packedUnder);
          for (int32_t q = 0; q < under; ++q) {
            ASSERT_EQ(shown[q], packedShown[q]);
            EXPECT_EQ(sx[q], float(shown[q]));
            EXPECT_EQ(sy[q], -float(shown[q]));
            r->sa[shown[q]] = packed->sa[shown[q]] = alphaOf(shown[q]);
          }
        }
        pp::layPlanes(planes, m, shadow, false, *r);
        pl::layRun(colour, m, shadow, *packed);
        for (int32_t j = 0; j < m; ++j) {
          Rgba& w = want[r->at[j]];
          if (shadow) w = deduv::shadowUnder(w, alphaOf(j));
          w = deduv::over(bodyAt(j), w);
        }
        for (int32_t i = 0; i < kRun; ++i) {
          const bool same = sameBits(R[i], want[i].r) && sameBits(G[i], want[i].g) && sameBits(B[i], want[i].b) &&
                            sameBits(A[i], want[i].a);
          const bool samePacked = sameBits(R[i], colour[i].r) && sameBits(G[i], colour[i].g) &&
                                  sameBits(B[i], colour[i].b) && sameBits(A[i], colour[i].a);
          ASSERT_TRUE(same && samePacked) << "pixel " << i << ": " << R[i] << " " << G[i] << " " << B[i] << " "
                                          << A[i] << " instead of " << want[i].r << " " << want[i].g << " "
                                          << want[i].b << " " << want[i].a;
        }
      }
    }
  }
}

TEST(ColourPlanesMatch, EveryPixelShadowedIsShadowUnderThenOver) {
  // With every reached pixel shadowed (no front can hide it), the planes
  // need no list of the shadowed ones: each reached pixel is shadowUnder
  // then over, the others keep their colour.
  const auto r = std::make_unique<pl::ReachRun>();
  alignas(64) float R[kRun], G[kRun], B[kRun], A[kRun];
  for (const Shadow& s : kShadows) {
    for (int32_t length : kLengths) {
      for (Places places : kPlaces) {
        const int32_t m = placesFitting(places, length);
        SCOPED_TRACE(testing::Message() << s.name << ", m " << m << ", " << placesName(places));
        Rgba want[kRun];
        for (int32_t i = 0; i < kRun; ++i) {
          want[i] = underAt(i + 3);
          R[i] = want[i].r, G[i] = want[i].g, B[i] = want[i].b, A[i] = want[i].a;
          r->sa[i] = kNaN;
        }
        for (int32_t j = 0; j < m; ++j) {
          r->at[j] = placeOf(places, j, m);
          r->shadowed[j] = 0;  // not read
          r->sa[j] = s.alpha * (float((j * 3) % 7) - 3.0f) / 3.0f;
          const Rgba b = bodyAt(j + 1);
          r->br[j] = b.r, r->bg[j] = b.g, r->bb[j] = b.b, r->ba[j] = b.a;
        }
        pp::layPlanes(pp::Planes{R, G, B, A}, m, true, true, *r);
        for (int32_t j = 0; j < m; ++j) {
          Rgba& w = want[r->at[j]];
          w = deduv::over(bodyAt(j + 1), deduv::shadowUnder(w, r->sa[j]));
        }
        for (int32_t i = 0; i < kRun; ++i)
          ASSERT_TRUE(sameBits(R[i], want[i].r) && sameBits(G[i], want[i].g) && sameBits(B[i], want[i].b) &&
                      sameBits(A[i], want[i].a))
              << "pixel " << i;
      }
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
