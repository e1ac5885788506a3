// Hashes, noise and the small shared maths. Expected hash values come from a
// separate Python transcription of the formulas (quoted beside each table),
// not from the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "deduv/maths.h"
#include "deduv/noise.h"
#include "deduv/shading.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr float k24 = 1.0f / 16777216.0f;

// U(h): h ^= h >> 15; h *= 0x2C1B3C6D; h ^= h >> 12; h *= 0x297A2D39; h ^= h >> 15;
// (h >> 8) * 2^-24, all mod 2^32. Values listed as h >> 8 of the final word.
TEST(UnitHash, FixedVectors) {
  struct Case {
    uint32_t h;
    uint32_t top24;
  };
  const Case cases[] = {
      {0x00000000u, 0u},        {0x00000001u, 15545430u}, {0x12345678u, 11089262u},
      {0xFFFFFFFFu, 2437661u},  {0x9AD9C928u, 10521953u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    EXPECT_EQ(deduv::unitHash(c.h), float(c.top24) * k24);
  }
}

TEST(UnitHash, StaysInUnitInterval) {
  uint32_t h = 1;
  for (int i = 0; i < 100000; ++i) {
    h = h * 1664525u + 1013904223u;
    const float u = deduv::unitHash(h);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

// h = (h ^ byte) * 0x100000001B3 over the bytes, starting from the given value.
TEST(Fnv1a64, FixedVectors) {
  struct Case {
    std::string bytes;
    uint64_t start;
    uint64_t hash;
  };
  const Case cases[] = {
      {"a", 0xCBF29CE484222325ull, 0xAF63DC4C8601EC8Cull},       // the published FNV-1a 64 vectors
      {"foobar", 0xCBF29CE484222325ull, 0x85944171F73967E8ull},
      {"deduv", deduv::kHashStart, 0x801925550F9443B7ull},
      {std::string("\x00\xFF", 2), deduv::kHashStart, 0x9A68E000C5486252ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(deduv::fnv1a64(c.bytes.data(), c.bytes.size(), c.start), c.hash);
  }
}

TEST(Fnv1a64, NoBytesReturnsStartAndChainsOverRecords) {
  EXPECT_EQ(deduv::fnv1a64(nullptr, 0, deduv::kHashStart), deduv::kHashStart);
  EXPECT_EQ(deduv::fnv1a64("", 0, 12345u), 12345u);
  const char* text = "deduv";
  EXPECT_EQ(deduv::fnv1a64(text + 2, 3, deduv::fnv1a64(text, 2, deduv::kHashStart)),
            deduv::fnv1a64(text, 5, deduv::kHashStart));
}

// At lattice points the noise is its corner value:
// U((column * 0x8DA6B343) ^ (row * 0xD8163841) ^ (43915367 - seed * 887442657)).
TEST(ValueNoise, LatticeCornersMatchTheHash) {
  struct Case {
    float x, y;
    uint32_t seed;
    int32_t px, py;
    uint32_t top24;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0u, 0, 0, 12346162u},   // column 0, row 0
      {3.0f, 5.0f, 7u, 0, 0, 12394371u},   // column 3, row 5
      {-2.0f, 9.0f, 22u, 0, 0, 12684967u}, // negative columns hash as 32-bit words
      {-1.0f, 0.0f, 5u, 4, 4, 127317u},    // -1 wraps to column 3 (remainder -1, plus the period)
      {3.0f, 0.0f, 5u, 0, 0, 127317u},
      {7.0f, 4.0f, 5u, 4, 4, 127317u},     // 7 mod 4 = 3, 4 mod 4 = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " seed " << c.seed << " period " << c.px);
    EXPECT_EQ(deduv::valueNoise(c.x, c.y, c.seed, c.px, c.py), float(c.top24) * k24);
  }
  EXPECT_EQ(deduv::valueNoise(3.0f, 5.0f, 7u), deduv::valueNoise(3.0f, 5.0f, 7u, 0, 0));
}

TEST(ValueNoise, WrapsWithItsPeriodOnBothAxesAndSigns) {
  // Multiples of 1/64 keep x + period exact, so wrapped values match bit for bit.
  for (int py : {0, 3}) {
    for (int i = -300; i <= 300; i += 7) {
      const float x = float(i) / 64.0f;
      const float y = float(i * 3 + 11) / 64.0f;
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " py " << py);
      EXPECT_EQ(deduv::valueNoise(x + 4.0f, y, 9u, 4, py), deduv::valueNoise(x, y, 9u, 4, py));
      EXPECT_EQ(deduv::valueNoise(x - 8.0f, y, 9u, 4, py), deduv::valueNoise(x, y, 9u, 4, py));
      if (py > 0) {
        EXPECT_EQ(deduv::valueNoise(x, y - 3.0f, 9u, 4, py), deduv::valueNoise(x, y, 9u, 4, py));
      }
    }
  }
  // Without a period the lattice does not repeat.
  int differ = 0;
  for (int i = 0; i < 64; ++i) {
    const float x = float(i) / 8.0f + 0.3f;
    differ += deduv::valueNoise(x + 4.0f, 0.4f, 9u) != deduv::valueNoise(x, 0.4f, 9u);
  }
  EXPECT_GT(differ, 50);
}

TEST(ValueNoise, ContinuousAcrossCellsAndInRange) {
  for (float y : {-2.5f, 0.25f, 7.75f}) {
    for (int c = -3; c <= 3; ++c) {
      const float below = deduv::valueNoise(float(c) - 1e-4f, y, 3u);
      const float above = deduv::valueNoise(float(c) + 1e-4f, y, 3u);
      EXPECT_NEAR(below, above, 1e-3f) << "cell edge " << c;
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const float x = float(i) * 0.0137f - 120.0f, y = float(i) * 0.0291f - 300.0f;
    const float v = deduv::valueNoise(x, y, uint32_t(i % 31));
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    const float f = deduv::fractalNoise(x, y, 7u);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

TEST(FractalNoise, IsTheWeightedSumOfThreeOctaves) {
  const float x = 1.7f, y = -4.2f;
  const float expect = (0.5f * deduv::valueNoise(x, y, 40u) +
                        0.25f * deduv::valueNoise(2.03f * x + 17.1f, 2.03f * y - 9.4f, 41u) +
                        0.125f * deduv::valueNoise(4.11f * x - 3.7f, 4.11f * y + 5.2f, 42u)) /
                       0.875f;
  EXPECT_EQ(deduv::fractalNoise(x, y, 40u), expect);
}

// 2 fract((sin(12.9898 a + b) + 1) * 43758.5453) - 1 in double (Python floats).
TEST(SinHashNoise, FixedVectorsInDouble) {
  struct Case {
    double a, b, value;
  };
  const Case cases[] = {
      {0, 3, 0.5031308481120504},
      {1, 3, -0.19613427115837112},
      {17, 4, -0.782289198449007},
      {-5, 5, 0.414032625805703},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    EXPECT_NEAR(deduv::sinHashNoise(c.a, c.b), c.value, 1e-9);
  }
  for (int step = 0; step < 1000; ++step) {
    const double v = deduv::sinHashNoise(step, 3);
    ASSERT_GE(v, -1.0);
    ASSERT_LT(v, 1.0);
  }
}

// Reference: 3x3 cells rows first, feature points cx + 0.15 + 0.7 U(...), F1/F2
// of squared distances, ids from the nearest cell's words (Python, doubles).
TEST(CellNoise, MatchesReferenceValues) {
  struct Case {
    float x, y;
    uint32_t seed;
    double idX, idY, edge;
  };
  const Case cases[] = {
      {0.3f, 0.7f, 1u, 0.8742710947990417, 0.8947155475616455, 0.3682159118665688},
      {-3.25f, 12.5f, 99u, 0.7130200266838074, 0.2831615209579468, 0.354471455042089},
      {100.1f, -7.9f, 4000000000u, 0.7209681272506714, 0.32837581634521484, 0.4104179945000152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " seed " << c.seed);
    const deduv::CellSample s = deduv::cellNoise(c.x, c.y, c.seed);
    EXPECT_EQ(double(s.idX), c.idX);
    EXPECT_EQ(double(s.idY), c.idY);
    EXPECT_NEAR(double(s.edge), c.edge, 1e-5);
  }
}

// Points past the int range or not numbers at all (a piece scaled to almost
// nothing, a broken parameter) take the lowest cell, as the conversion on
// this CPU always gave, instead of stepping past the int range (undefined:
// the sanitizer build stops there). Both cell loops: the edge's and the stains'.
TEST(CellNoise, PointsPastTheIntRangeTakeTheLowestCell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float low = -2147483648.0f;  // the lowest cell, itself in range
  EXPECT_EQ(deduv::cellOf(2.5f), 2);
  EXPECT_EQ(deduv::cellOf(-0.5f), -1);
  EXPECT_EQ(deduv::cellOf(low), INT32_MIN);
  EXPECT_EQ(deduv::cellOffset(INT32_MIN, -1), INT32_MAX);
  EXPECT_EQ(deduv::cellOffset(INT32_MAX, 1), INT32_MIN);
  for (float v : {3e9f, -3e9f, 2147483648.0f, 1e30f, inf, -inf, nan}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(deduv::cellOf(v), INT32_MIN);
    const deduv::CellSample s = deduv::cellNoise(v, 0.5f, 7u), t = deduv::cellNoise(0.5f, v, 7u);
    EXPECT_GE(s.idX, 0.0f);
    EXPECT_LT(s.idX, 1.0f);
    EXPECT_GE(t.idY, 0.0f);
    EXPECT_LT(t.idY, 1.0f);
    const float stain = deduv::coffeeRings(v, v, 1.0f);
    EXPECT_FALSE(stain < 0.0f);
  }
}

TEST(CellNoise, EdgeDistanceVanishesOnCellBorders) {
  // Walk across a cell: the nearest id changes only where F1 and F2 meet.
  float prevId = deduv::cellNoise(0.0f, 0.5f, 3u).idX;
  int changes = 0;
  for (int i = 1; i <= 4000; ++i) {
    const deduv::CellSample s = deduv::cellNoise(float(i) * 0.001f, 0.5f, 3u);
    EXPECT_GE(s.edge, 0.0f);
    if (s.idX != prevId) {
      ++changes;
      EXPECT_LT(s.edge, 0.01f) << "id changed away from a border at " << i;
    }
    prevId = s.idX;
  }
  EXPECT_GE(changes, 2);
}

TEST(SmallMaths, EaseInOutCubic) {
  struct Case {
    double x, y;
  };
  const Case cases[] = {{-1, 0}, {0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}, {2, 1}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(deduv::easeInOutCubic(c.x), c.y) << c.x;
}

TEST(SmallMaths, InterpolateView) {
  deduv::ViewMove m;
  m.from = {0.2, 0.4, 0.5, -10.0};
  m.to = {0.8, 0.6, 2.0, 30.0};
  m.ease = 0;
  m.start = 10;
  m.end = 20;
  deduv::View v = deduv::interpolateView(m, 15, 100);
  EXPECT_DOUBLE_EQ(v.x, 0.5);
  EXPECT_DOUBLE_EQ(v.y, 0.5);
  EXPECT_DOUBLE_EQ(v.rotation, 10.0);
  EXPECT_NEAR(v.zoom, 1.0, 1e-12);  // zoom blends geometrically
  EXPECT_DOUBLE_EQ(deduv::interpolateView(m, 0, 100).x, 0.2);   // before the move
  EXPECT_DOUBLE_EQ(deduv::interpolateView(m, 50, 100).x, 0.8);  // after it

  m.ease = 1;
  EXPECT_DOUBLE_EQ(deduv::interpolateView(m, 12.5, 100).x, 0.2 + 0.6 * 0.0625);

  // A negative end frame means the last frame of the duration (at least 1).
  m.ease = 0;
  m.start = 0;
  m.end = -1;
  EXPECT_DOUBLE_EQ(deduv::interpolateView(m, 49.5, 100).x, 0.5);
  EXPECT_DOUBLE_EQ(deduv::interpolateView(m, 0.5, 1).x, 0.5);  // end = max(0, 1) = 1

  // End at or before the start: the end view at any time.
  m.from.zoom = 0.001;  // clamped to 0.02 before the logarithm
  for (double end : {10.0, 5.0}) {
    m.start = 10;
    m.end = end;
    for (double t : {-100.0, 0.0, 10.0, 1e6}) {
      v = deduv::interpolateView(m, t, 100);
      EXPECT_DOUBLE_EQ(v.x, 0.8);
      EXPECT_DOUBLE_EQ(v.y, 0.6);
      EXPECT_DOUBLE_EQ(v.rotation, 30.0);
      EXPECT_NEAR(v.zoom, 2.0, 1e-12);
    }
  }
  m.start = 0;
  m.end = 10;
  EXPECT_NEAR(deduv::interpolateView(m, 0, 100).zoom, 0.02, 1e-12);
}

TEST(SmallMaths, StopMotionTime) {
  // Hold 2 at 60 fps is counted at 30 fps: 4 frames a step.
  for (int t = 0; t < 12; ++t) EXPECT_DOUBLE_EQ(deduv::stopMotionTime(t, 60, 2), double(t / 4 * 4)) << t;
  EXPECT_DOUBLE_EQ(deduv::stopMotionTime(7.999, 60, 2), 4.0);
  // Holds under one frame step every frame.
  EXPECT_DOUBLE_EQ(deduv::stopMotionTime(5, 24, 0), 5.0);
  EXPECT_DOUBLE_EQ(deduv::stopMotionTime(5, 24, 1), 5.0);  // floor(0.8) = 0 -> 1
  // 3 at 30 fps is exactly 3 frames despite rounding in hold * fps / 30.
  EXPECT_DOUBLE_EQ(deduv::stopMotionTime(5, 30, 3), 3.0);
  EXPECT_DOUBLE_EQ(deduv::stopMotionTime(6, 30, 3), 6.0);
}

TEST(SmallMaths, FlyThroughCurves) {
  EXPECT_DOUBLE_EQ(deduv::flyThroughEase(0.0), 0.5);
  EXPECT_DOUBLE_EQ(deduv::flyThroughEase(0.45), 0.5);
  EXPECT_DOUBLE_EQ(deduv::flyThroughEase(1.0), 1.0);
  EXPECT_DOUBLE_EQ(deduv::flyThroughEase(3.0), 1.0);
  EXPECT_DOUBLE_EQ(deduv::flyThroughZoom(0.2), 1.0);
  EXPECT_DOUBLE_EQ(deduv::flyThroughZoom(1.0), 4.0);
  EXPECT_NEAR(deduv::flyThroughZoom(0.725), 1.75, 1e-12);  // c = 0.5
  EXPECT_NEAR(deduv::flyThroughEase(0.725), 0.875, 1e-12);
}

TEST(SmallMaths, SrgbToLinear) {
  EXPECT_EQ(deduv::srgbToLinear(0.0f), 0.0f);
  EXPECT_EQ(deduv::srgbToLinear(0.04045f), 0.04045f * 0.07739938f);
  EXPECT_NEAR(deduv::srgbToLinear(1.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(deduv::srgbToLinear(0.5f), 0.21404114f, 1e-6f);  // ((0.555) / 1.055)^2.4
  EXPECT_NEAR(deduv::srgbToLinear(0.0405f), std::pow((0.0405 + 0.055) / 1.055, 2.4), 1e-7);
}

TEST(SmallMaths, CreaseTileScaleClampsItsIndex) {
  for (int i = -3; i <= 5; ++i) EXPECT_EQ(deduv::creaseTileScale(i), 0.14285678177810432) << i;
  EXPECT_EQ(deduv::creaseTileScale(6), 0.18984375);
  EXPECT_EQ(deduv::creaseTileScale(7), 0.1406257649186257);
  EXPECT_EQ(deduv::creaseTileScale(8), 0.18978890625);
  EXPECT_EQ(deduv::creaseTileScale(42), 0.18978890625);
}

TEST(SmallMaths, SmoothstepAndRoundedBox) {
  EXPECT_EQ(deduv::smoothstep(0.25f, 0.75f, 0.0f), 0.0f);
  EXPECT_EQ(deduv::smoothstep(0.25f, 0.75f, 0.5f), 0.5f);
  EXPECT_EQ(deduv::smoothstep(0.25f, 0.75f, 0.9f), 1.0f);
  EXPECT_NEAR(deduv::smoothstep(0.0f, 1.0f, 0.25f), 0.15625f, 1e-7f);
  struct Case {
    float px, py, d;
  };
  // Box of half sizes 3 x 2.
  const Case cases[] = {{0, 0, -2}, {2.5f, 0, -0.5f}, {4, 0, 1}, {0, -5, 3}, {6, 6, 5}, {3, 2, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(deduv::roundedBoxSdf(c.px, c.py, 3, 2), c.d) << c.px << "," << c.py;
  EXPECT_EQ(deduv::nearest(-2.5f), -2.0f);  // halves round up
  EXPECT_EQ(deduv::nearest(2.5f), 3.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
