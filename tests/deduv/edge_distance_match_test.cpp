// The edge distance maths against a plain scalar copy kept here: the corner
// vector of the gradient noise, the shared octaves of the curve and its
// bevel, and the distance-only form must give the same floats, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "deduv/piece_edges.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using scene_test::discOutline;
using scene_test::outlineDesc;
using scene_test::curvedPiece;
using scene_test::EdgeCase;
using scene_test::plainPiece;

// ---------------------------------------------------------------- scalar copies

float plainGradientNoise3(float x, float y, float z, uint32_t seed) {
  // The floor comes before the cast because a cast alone truncates toward zero. At x = -1.3 the
  // cell is -2 and the fraction 0.7, so the fraction stays at zero or above on both sides of the
  // origin.
  const float fx0 = floorf(x), fy0 = floorf(y), fz0 = floorf(z);
  const int32_t ix = int32_t(fx0), iy = int32_t(fy0), iz = int32_t(fz0);
  const float fx = x - fx0, fy = y - fy0, fz = z - fz0;
  // The products are unsigned so that they wrap modulo 2^32. That lets the corner loop reach a
  // neighbouring cell by adding (for z, subtracting) the multiplier once more, with the same hash
  // as multiplying the next index.
  const uint32_t hx0 = uint32_t(ix) * 2376512323u;
  const uint32_t hy0 = uint32_t(iy) * 3625334849u;
  const uint32_t hz0 = seed * 3407524639u - uint32_t(iz) * 1606065995u + 43915367u;
  float v[8];
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick the corner, x lowest: c = 5 gives ox 1, oy 0, oz 1. The lerps below pair
    // v[0] with v[1], v[2] with v[3] and so on, and rely on this order.
    const int32_t ox = c & 1, oy = (c >> 1) & 1, oz = (c >> 2) & 1;
    uint32_t h = (hx0 + (ox ? 2376512323u : 0u)) ^ (hy0 + (oy ? 3625334849u : 0u)) ^
                 (hz0 - (oz ? 1606065995u : 0u));
    h ^= h >> 15;
    h *= 739982445u;
    h ^= h >> 12;
    h *= 695872825u;
    h ^= h >> 15;
    // The low four bits select two of the three offsets and their signs. For g = 6, p is u, q is w
    // and bit 1 negates q, so the corner gives u - w; for g = 12 it gives w0 + u.
    const uint32_t g = h & 15u;
    const float u = fx - float(ox), w0 = fy - float(oy), w = fz - float(oz);
    const float p = g < 8u ? u : w0;
    const float q = g < 4u ? w0 : ((g == 12u || g == 14u) ? u : w);
    v[c] = ((g & 1u) ? -p : p) + ((g & 2u) ? -q : q);
  }
  // The quintic fade is 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends, so
  // neighbouring cells join smoothly. The order of operations matters, since regrouping could
  // change the last bit.
  const float sx = fx * fx * fx * (fx * (fx * 6.0f - 15.0f) + 10.0f);
  const float sy = fy * fy * fy * (fy * (fy * 6.0f - 15.0f) + 10.0f);
  const float sz = fz * fz * fz * (fz * (fz * 6.0f - 15.0f) + 10.0f);
  const float a = deduv::lerpf(deduv::lerpf(v[0], v[1], sx), deduv::lerpf(v[2], v[3], sx), sy);
  const float b = deduv::lerpf(deduv::lerpf(v[4], v[5], sx), deduv::lerpf(v[6], v[7], sx), sy);
  return deduv::lerpf(a, b, sz);
}

float plainEdgeCurve(float x, float y, uint32_t seed, float octaves, float amplitude) {
  // Counts below one run one octave and counts above ten run ten. NaN fails both comparisons and
  // stays NaN, then the loop condition is false at once, the sum stays 0 and a finite amplitude
  // gives 1.
  const float n = octaves < 1.0f ? 1.0f : (octaves > 10.0f ? 10.0f : octaves);
  float sum = 0.0f;
  float scale = 1.0f, weight = 1.0f;
  for (int32_t i = 0; float(i) < n && i <= 9; ++i) {
    const float fi = float(i);
    float v = 0.3866f * plainGradientNoise3(scale * x + 31.7f * fi, scale * y - 17.3f * fi, 0.61f * fi + 0.37f,
                                            seed + 101u * uint32_t(i));
    v = v < -0.2575f ? -0.2575f : (v > 0.2575f ? 0.2575f : v);
    // The last octave fades in by the fractional part of the count: with n = 2.5, octaves 0 and 1
    // count in full and octave 2 by half.
    sum += fabsf(v * 2.0f * weight) * deduv::minf(1.0f, n - fi);
    scale *= 2.0f;
    weight *= 0.5f;
  }
  // The result is not clamped and can fall below zero when the amplitude is large, so the bevel
  // clamps its samples while the displacement uses the raw value.
  return 1.0f - sum * amplitude;
}

// Takes the undisplaced shape distance first and returns it outside the edge band. Inside the band
// it either adds noise to that distance (torn edge) or evaluates the shape again at a scaled point
// (curved edge), and then a rim may clip the curved result.
float plainEdgeDistance(const pk::PieceU& p, const float* field, const pk::OutlineDesc& od, float lx, float ly,
                        float& shade) {
  using namespace deduv;
  // Set before any return, so each early exit reports an undarkened edge.
  shade = 1.0f;
  float r = pieceShapeDistance(p, field, od, lx, ly);
  if (p.kind == 1 || p.tearWidth <= 0.0f) return r;
  const float k = tearDepthFactor(p);
  // With tearWidth 8 and edgeReach 4, anything beyond 14 outside the shape keeps its plain
  // distance. The inner limit deepens with the tear depth factor.
  if (r > p.tearWidth + p.edgeReach + 2.0f || r < -p.tearWidth * k - 2.0f) return r;
  const uint32_t s = uint32_t(p.seed) * 977u;
  const uint32_t h = s + 11u;
  if (p.curveAmount <= 0.0f) {
    const float w = smoothstep(-p.tearWidth - 2.0f, -0.25f * p.tearWidth, r) * p.edgeShade;
    // The floor of 0.001 keeps a zero edgeUnit from dividing by zero.
    const float f = 1.0f / maxf(p.edgeUnit, 0.001f);
    const float ux = lx / p.noiseCell, uy = ly / p.noiseCell;
    const CellSample cell = cellNoise(ux, uy, h);
    const float na = fractalNoise(ux, uy, s + 314u);
    const float nb = fractalNoise(0.16f * f * lx, 0.16f * f * ly, s + 112u);
    const float nc = fractalNoise(0.0045f * f * lx, 0.0045f * f * ly, s + 213u);
    shade = 1.0f - w * (0.9f * expf(-9.0f * cell.edge) + 0.55f * cell.idY);
    // Each noise is recentred by 2n - 1, so a value of 0.5 moves nothing and the three amounts set
    // how far the edge shifts either way.
    return r + (2.0f * na - 1.0f) * p.tearNoiseA + (2.0f * nb - 1.0f) * p.tearNoiseB +
           (2.0f * nc - 1.0f) * p.tearNoiseC;
  }
  const float fq = p.curveFrequency;
  const float c0 = plainEdgeCurve(fq * lx, fq * ly, h, p.curveOctaves, p.curveAmplitude) - 0.5f;
  // The curve moves the edge by scaling the sample point about the piece's centre. With c0 = 0.5
  // and curveAmount 0.2, q is 0.9: the point (100, 0) is measured at (90, 0), and dividing by q
  // later turns a distance of -9 into -10.
  const float q = 1.0f - c0 * p.curveAmount;
  float level;
  // The -1e9 fallback can't win the maximum below, so this term only counts where pocketDistance
  // returns true. The level it writes is not used here; the later call at the scaled point
  // supplies the one that replaces D.
  const float A = pocketDistance(p, field, od, lx, ly, level)
                      ? outlineDistance(p, field, od, lx, ly) - od.cellSize / p.outlineScale
                      : -1e9f;
  // Holes are measured at the unscaled point, so the curve shifts the outline but not the holes.
  const float H = holeDistance(p, field, od, lx, ly);
  float D = outlineDistance(p, field, od, q * lx, q * ly);
  if (pocketDistance(p, field, od, q * lx, q * ly, level)) D = level;
  r = maxf(maxf(D / q, H), A);
  // Step of the forward differences that estimate the curve's slope, and also their divisor: an
  // edgeUnit of 0.7 gives 4.2.
  const float t = 6.0f * p.edgeUnit;
  const float oct = minf(p.curveOctaves, 3.0f);
  const float c = clamp01(plainEdgeCurve(fq * lx, fq * ly, h, oct, p.curveAmplitude));
  const float cx1 = clamp01(plainEdgeCurve(fq * (lx + t), fq * ly, h, oct, p.curveAmplitude));
  const float cy1 = clamp01(plainEdgeCurve(fq * lx, fq * (ly + t), h, oct, p.curveAmplitude));
  const float gx = cx1 - c, gy = cy1 - c;
  // The slope is multiplied by the distance from the centre because scaling about the centre moves
  // far points further than near ones.
  const float G = sqrtf(gx * gx + gy * gy) * sqrtf(lx * lx + ly * ly) * p.curveAmount / t;
  // A G of 0.1 or less leaves the shade at 1, and the ramp is full from G = 1. The band factor
  // uses the curved r, not the shape distance from the start.
  shade = 1.0f - smooth3(clamp01((G - 0.1f) / 0.9f)) *
                     (smoothstep(-p.tearWidth - 2.0f, -0.25f * p.tearWidth, r) * p.edgeShade * 5.0f) *
                     (1.0f - 0.5f * c);
  if (p.rimMargin > 0.0f) {
    // The rim follows the same c0 as the edge but by its own amount; a rimCurve of 0 makes pr 1
    // and leaves a plain rounded box.
    const float pr = 1.0f - c0 * p.rimCurve;
    const float V =
        roundedBoxSdf(pr * lx, pr * ly, p.margin + p.halfW + p.rimMargin, p.margin + p.halfH + p.rimMargin) / pr;
    if (r > V) {
      // Must run before r is replaced, as the fade back to 1 depends on the unclipped distance: r
      // = 0.2 and shade 0.4 give 0.4 + 0.6 * 0.7 = 0.82.
      shade = shade + (1.0f - shade) * clamp01(r + 0.5f);
      r = V;
    }
  }
  return r;
}

// Compares bytes because == would accept 0 against -0 and reject two identical NaNs.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------- noise

TEST(EdgeDistanceMatch, GradientNoiseAndCurvesGiveTheScalarFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int mismatches = 0;
  for (int k = 0; k < 20000; ++k) {
    // Negative and positive cells, points on the lattice, huge coordinates.
    const float x = 0.1373f * float(k) - 1300.0f, y = -0.291f * float(k % 977) + 40.0f;
    const float z = (k % 7 == 0) ? float(k % 5) : 0.61f * float(k % 11) + 0.37f;
    const uint32_t seed = uint32_t(k) * 2654435761u;
    if (!sameBits(deduv::gradientNoise3(x, y, z, seed), plainGradientNoise3(x, y, z, seed))) ++mismatches;
    // The scaled x stays within about 1.45e8, so the cast to int32_t is still defined, while
    // values past 2^23 have no fraction left.
    if (!sameBits(deduv::gradientNoise3(x * 1e5f, y, -z, seed), plainGradientNoise3(x * 1e5f, y, -z, seed)))
      ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);

  // Octave counts below one, fractional, at the bevel's three, past ten, NaN.
  const float octaves[] = {0.0f, 0.5f, 1.0f, 2.5f, 3.0f, 4.7f, 10.0f, 12.0f, -3.0f, nan};
  const float amplitudes[] = {0.0f, 0.8f, 1.7f};
  for (float o : octaves)
    for (float a : amplitudes) {
      SCOPED_TRACE(testing::Message() << "octaves " << o << " amplitude " << a);
      const float fewer = deduv::minf(o, 3.0f);
      for (int k = 0; k < 400; ++k) {
        const float x = 0.731f * float(k) - 150.0f, y = 0.413f * float(k) + 3.0f;
        const uint32_t seed = 977u * uint32_t(k % 13) + 11u;
        const float full = plainEdgeCurve(x, y, seed, o, a);
        const float low = plainEdgeCurve(x, y, seed, fewer, a);
        float pairLow = -1.0f;
        const float pairFull = deduv::edgeCurvePair(x, y, seed, o, fewer, a, pairLow);
        ASSERT_TRUE(sameBits(deduv::edgeCurve(x, y, seed, o, a), full)) << k;
        ASSERT_TRUE(sameBits(pairFull, full)) << k;
        ASSERT_TRUE(sameBits(pairLow, low)) << k;
      }
    }
}

// ---------------------------------------------------------------- pieces

pk::PieceU torn(int kind, float half) {
  pk::PieceU p = plainPiece(0, 0, half, half, kind);
  p.pictureSlot = kind == 2 ? -1 : 0;
  p.margin = 5;
  p.tearWidth = 8;
  p.edgeReach = 4;
  p.tearNoiseA = 3;
  p.tearNoiseB = 1;
  p.tearNoiseC = 0.5f;
  p.edgeShade = 0.5f;
  p.edgeUnit = 0.7f;
  p.noiseCell = 10;
  p.seed = 7;
  return p;
}

TEST(EdgeDistanceMatch, PiecesGiveTheScalarDistanceAndShadeOverTheBand) {
  const auto plain = discOutline(50, 4, 100, 100, 60);
  const auto holed = discOutline(50, 4, 100, 100, 60, 1, 20);
  const auto pocketed = discOutline(50, 4, 100, 100, 60, 2, 0, 3.0f);
  const auto small = discOutline(34, 4, 66, 66, 60);

  // The cases hold raw pointers from get(), so the outlines above have to outlive this vector.
  std::vector<EdgeCase> cases;
  const float octaves[] = {0.5f, 1.0f, 2.5f, 3.0f, 4.7f, 10.0f, 12.0f};
  for (float o : octaves) {
    cases.push_back({"curve", curvedPiece(o, 100), plain.get()});
    pk::PieceU rim = curvedPiece(o, 66);
    rim.rimMargin = 1;
    rim.rimCurve = 0.3f;
    cases.push_back({"curve with rim", rim, small.get()});
  }
  cases.push_back({"curve over holes", curvedPiece(4.7f, 100), holed.get()});
  cases.push_back({"curve over pockets", curvedPiece(2.5f, 100), pocketed.get()});
  pk::PieceU wide = curvedPiece(3.0f, 100);
  wide.curveAmplitude = 2.5f;  // a deeper band: tearDepthFactor above 1
  wide.rimMargin = 2;
  wide.rimCurve = 0;
  cases.push_back({"deep curve with flat rim", wide, plain.get()});
  pk::PieceU boxCurve = curvedPiece(4.0f, 100);
  boxCurve.kind = 2;
  boxCurve.pictureSlot = -1;
  cases.push_back({"curved box", boxCurve, nullptr});
  cases.push_back({"torn box", torn(2, 100), nullptr});
  cases.push_back({"torn outline", torn(0, 100), plain.get()});
  cases.push_back({"torn over holes", torn(0, 100), holed.get()});
  cases.push_back({"torn over pockets", torn(0, 100), pocketed.get()});
  pk::PieceU bare = torn(0, 50);
  bare.flags = pk::kPieceBare;
  bare.picScaleX = bare.picScaleY = 2;
  cases.push_back({"torn bare picture", bare, holed.get()});
  pk::PieceU clean = curvedPiece(3.0f, 100);
  // Kind 1 leaves at the first exit, as does the zero tearWidth below, so both cases expect the
  // plain shape distance and a shade of 1.
  clean.kind = 1;
  cases.push_back({"clean edge", clean, plain.get()});
  pk::PieceU untorn = torn(0, 100);
  untorn.tearWidth = 0;
  cases.push_back({"no tear", untorn, plain.get()});

  const float dummy = 1e9f;
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", octaves " << c.piece.curveOctaves);
    const float* field = c.outline ? c.outline->field.data() : &dummy;
    const pk::OutlineDesc od = c.outline ? outlineDesc(*c.outline) : pk::OutlineDesc{};
    int banded = 0, mismatches = 0;
    const auto check = [&](float lx, float ly) {
      // The two shades start at different values, so a form that never writes its shade shows up
      // as a mismatch.
      float shade = -1.0f, plainShade = -2.0f;
      const float d = deduv::pieceEdgeDistance(c.piece, field, od, lx, ly, shade);
      const float want = plainEdgeDistance(c.piece, field, od, lx, ly, plainShade);
      const float alone = deduv::pieceEdgeDistance(c.piece, field, od, lx, ly);
      if (!sameBits(d, want) || !sameBits(shade, plainShade) || !sameBits(alone, want)) {
        if (++mismatches <= 3) {
          ADD_FAILURE() << "at (" << lx << ", " << ly << "): " << d << " / " << alone << " vs " << want
                        << ", shade " << shade << " vs " << plainShade;
        }
      }
      if (plainShade != 1.0f) ++banded;
    };
    // A grid over the piece and past its edge, off the lattice.
    for (float ly = -131.3f; ly <= 131.0f; ly += 3.7f)
      for (float lx = -131.1f; lx <= 131.0f; lx += 0.9f) check(lx, ly);
    // The band's limits on the box's side, where the box distance is exact.
    const pk::PieceU& p = c.piece;
    // These repeat the early-exit limits, and the offsets of 0.001 below put points on either side
    // of each. For a torn box with halfW 100 and margin 5, the outer limit falls at x = 119.
    const float limits[] = {p.tearWidth + p.edgeReach + 2.0f, -p.tearWidth * deduv::tearDepthFactor(p) - 2.0f};
    for (float r : limits)
      for (float dr : {-1e-3f, 0.0f, 1e-3f}) check(p.halfW + p.margin + r + dr, 0.25f);
    EXPECT_EQ(mismatches, 0);
    // Cases with a band see it darken somewhere: the shade is really compared.
    if (p.kind != 1 && p.tearWidth > 0.0f) {
      EXPECT_GT(banded, 0);
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
