// The run forms of the edge (four, eight or sixteen points a step in vectors) against
// the one-point functions the kernels share: the same floats, bit for bit,
// over lattice points, huge and non-finite coordinates, every octave count
// the clamp sees and runs of every length the lanes split unevenly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "deduv/edge_run.h"
#include "deduv/piece_edges.h"
#include "scene_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using scene_test::discOutline;
using scene_test::outlineDesc;
using scene_test::curvedPiece;
using scene_test::EdgeCase;
using scene_test::plainPiece;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Run lengths that leave 0 to 15 points past the last full group of four,
// eight or sixteen lanes, and ones past the run's chunk of points.
constexpr int32_t kRunLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15, 16, 17, 30, 128, 131, 300};

// Points in pairs (x, y): ordinary ones on both sides of zero, lattice
// points and their neighbours, signed zeros, past 2^23 (already whole) and
// 2^31 (no int), infinities and NaNs.
void curvePoints(std::vector<float>& x, std::vector<float>& y) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.0f,   -0.0f,     1.0f,   -1.0f,  0.5f,  -0.5f,  3.0f,  -7.0f, 1e-30f, -1e-30f,
                           0.999999f, -0.999999f, 8388607.5f, 8388608.0f, -8388609.0f, 3e9f, -3e9f, 1e30f,
                           inf,    -inf,      nan,    -nan};
  for (float a : special)
    for (float b : special) {
      x.push_back(a);
      y.push_back(b);
    }
  for (int k = 0; k < 3000; ++k) {
    x.push_back(0.1373f * float(k) - 210.0f);
    y.push_back(-0.291f * float(k % 977) + 40.0f);
    x.push_back(float(k % 61) * 1e5f - 3e6f);  // large, each octave's scale doubles it
    y.push_back(0.37f * float(k));
  }
}

TEST(EdgeRunMatch, CurveRunsGiveTheOnePointFloats) {
  std::vector<float> x, y;
  curvePoints(x, y);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Below one, fractional, the bevel's three, between, ten, past ten, negative, NaN.
  const float octaves[] = {0.0f, 0.5f, 1.0f, 1.25f, 2.5f, 3.0f, 4.7f, 9.5f, 10.0f, 12.0f, -3.0f, nan};
  const float amplitudes[] = {0.0f, 0.8f, 2.46f};
  const uint32_t seeds[] = {11u, 977u * 3u + 11u, 0xFFFFFFFFu};
  // Runs split into lengths that leave 0 to 15 points past the last full
  // group of four, eight or sixteen lanes.
  const int32_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 29, 128, 131};
  std::vector<float> out(x.size()), pair(x.size()), fewer(x.size());
  // The pair at four lanes, at eight and at sixteen where the CPU has them.
  std::vector<float> four(x.size()), fourFewer(x.size()), wide(x.size()), wideFewer(x.size());
  std::vector<float> widest(x.size()), widestFewer(x.size());
  // The fewer sum as the bevel takes it (at most three octaves), and one
  // that takes more octaves than the other sum.
  int32_t pairs = 0;
  for (float o : octaves)
    for (float a : amplitudes)
      for (uint32_t s : seeds)
        for (float f : {deduv::minf(o, 3.0f), 7.5f}) {
          SCOPED_TRACE(testing::Message() << "octaves " << o << " fewer " << f << " amplitude " << a << " seed "
                                          << s);
          if (f > o) ++pairs;
          for (size_t i = 0, k = 0; i < x.size(); ++k) {
            const int32_t n = int32_t(std::min<size_t>(size_t(lengths[k % std::size(lengths)]), x.size() - i));
            deduv::edgeCurveRun(&x[i], &y[i], n, s, o, a, &out[i]);
            deduv::edgeCurvePairRun(&x[i], &y[i], n, s, o, f, a, &pair[i], &fewer[i]);
            deduv::edgeCurvePairRunLanes(4, &x[i], &y[i], n, s, o, f, a, &four[i], &fourFewer[i]);
            deduv::edgeCurvePairRunLanes(8, &x[i], &y[i], n, s, o, f, a, &wide[i], &wideFewer[i]);
            deduv::edgeCurvePairRunLanes(16, &x[i], &y[i], n, s, o, f, a, &widest[i], &widestFewer[i]);
            i += size_t(n);
          }
          int mismatches = 0;
          for (size_t i = 0; i < x.size(); ++i) {
            float low = 0.0f;
            const float want = deduv::edgeCurve(x[i], y[i], s, o, a);
            const float wantPair = deduv::edgeCurvePair(x[i], y[i], s, o, f, a, low);
            const bool lanesMatch = sameBits(four[i], wantPair) && sameBits(fourFewer[i], low) &&
                                    sameBits(wide[i], wantPair) && sameBits(wideFewer[i], low) &&
                                    sameBits(widest[i], wantPair) && sameBits(widestFewer[i], low);
            if (!sameBits(out[i], want) || !sameBits(pair[i], wantPair) || !sameBits(fewer[i], low) || !lanesMatch) {
              if (++mismatches <= 3) {
                ADD_FAILURE() << "at (" << x[i] << ", " << y[i] << "): " << out[i] << " vs " << want << ", pair "
                              << pair[i] << " vs " << wantPair << ", fewer " << fewer[i] << " vs " << low
                              << ", four lanes " << four[i] << " / " << fourFewer[i] << ", wide " << wide[i] << " / "
                              << wideFewer[i] << ", widest " << widest[i] << " / " << widestFewer[i];
              }
            }
          }
          EXPECT_EQ(mismatches, 0);
        }
  EXPECT_GT(pairs, 0);
}

// An outline whose planes differ along x and y: a grid wider than tall,
// off the origin, an off-centre disc, a hole and pockets that open and
// close across it, so a lane reading the wrong cell or plane shows.
std::shared_ptr<deduv::Outline> skewedOutline() {
  auto o = std::make_shared<deduv::Outline>();
  o->cellsX = 61;
  o->cellsY = 43;
  o->valid = 1;
  o->kind = 2;
  o->originX = -7.5f;
  o->originY = 3.25f;
  o->cellSize = 3.7f;
  o->invCellSize = 1 / o->cellSize;
  const size_t n = size_t(o->cellsX) * size_t(o->cellsY);
  o->field.assign(3 * n, 0.0f);
  for (int j = 0; j < o->cellsY; ++j)
    for (int i = 0; i < o->cellsX; ++i) {
      const float x = (float(i) + 0.5f) * o->cellSize - 120.0f, y = (float(j) + 0.5f) * o->cellSize - 70.0f;
      const float d = std::sqrt(x * x + 1.7f * y * y);
      const size_t k = size_t(j) * size_t(o->cellsX) + size_t(i);
      o->field[k] = d - 60.0f + 0.05f * float(i) - 0.11f * float(j);
      // A hole round (-20, 0) and one along the left side, past the grid too.
      o->field[n + k] = std::max(14.0f - std::sqrt((x + 20.0f) * (x + 20.0f) + y * y), 200.0f - 60.0f * float(i));
      o->field[2 * n + k] = 0.13f * float(i) - 0.2f * float(j) + float((i * 7 + j * 3) % 5);
    }
  return o;
}

TEST(EdgeRunMatch, PieceRunsGiveTheOnePointDistanceAndShade) {
  const auto plain = discOutline(50, 4, 100, 100, 60);
  const auto holed = discOutline(50, 4, 100, 100, 60, 1, 20);
  const auto pocketed = discOutline(50, 4, 100, 100, 60, 2, 0, 3.0f);
  const auto small = discOutline(34, 4, 66, 66, 60);

  std::vector<EdgeCase> cases;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float o : {0.5f, 1.0f, 2.5f, 3.0f, 4.7f, 10.0f, 12.0f, nan}) {
    cases.push_back({"curve", curvedPiece(o, 100), plain.get()});
    pk::PieceU rim = curvedPiece(o, 66);
    rim.rimMargin = 1;
    rim.rimCurve = 0.3f;
    cases.push_back({"curve with rim", rim, small.get()});
  }
  cases.push_back({"curve over holes", curvedPiece(4.7f, 100), holed.get()});
  cases.push_back({"curve over pockets", curvedPiece(2.5f, 100), pocketed.get()});
  pk::PieceU deep = curvedPiece(3.0f, 100);
  deep.curveAmplitude = 2.5f;  // a deeper band: tearDepthFactor above 1
  deep.rimMargin = 2;
  cases.push_back({"deep curve with flat rim", deep, plain.get()});
  // The bevel's noise is left out where the shade's band factor is zero,
  // which leaves the shade 1 only while edgeShade is finite: infinite and
  // NaN shades, none at all and a negative one.
  const float inf = std::numeric_limits<float>::infinity();
  for (float amount : {inf, -inf, nan, 0.0f, -0.7f}) {
    pk::PieceU shaded = deep;
    shaded.edgeShade = amount;
    cases.push_back({"deep curve with an odd edge shade", shaded, plain.get()});
  }
  pk::PieceU box = curvedPiece(10.0f, 100);
  box.kind = 2;
  box.pictureSlot = -1;
  box.curveAmplitude = 2.46f;
  box.rimMargin = 8;
  box.rimCurve = 0.075f;
  cases.push_back({"curved box with rim", box, nullptr});
  pk::PieceU bare = curvedPiece(4.7f, 50);
  bare.flags = pk::kPieceBare;
  bare.picScaleX = bare.picScaleY = 2;
  cases.push_back({"curved bare picture", bare, holed.get()});
  pk::PieceU torn = plainPiece(0, 0, 100, 100, 0);
  torn.pictureSlot = 0;
  torn.margin = 5;
  torn.tearWidth = 8;
  torn.tearNoiseA = 3;
  torn.edgeShade = 0.5f;
  torn.seed = 7;
  cases.push_back({"torn outline", torn, plain.get()});
  // The shape distance's own forms: box, bare picture, outline with holes
  // and pockets on an uneven grid, under curved and torn edges.
  const auto skewed = skewedOutline();
  pk::PieceU skew = curvedPiece(4.7f, 100);
  skew.halfH = 60;
  skew.outlineScale = 1.13f;
  cases.push_back({"curve over an uneven outline", skew, skewed.get()});
  pk::PieceU skewRim = skew;
  skewRim.rimMargin = 3;
  skewRim.rimCurve = -0.4f;
  skewRim.edgeShade = 0.8f;
  cases.push_back({"curve with rim over an uneven outline", skewRim, skewed.get()});
  // A bare picture takes neither the pockets nor the holes of its outline.
  pk::PieceU bareSkew = curvedPiece(2.5f, 100);
  bareSkew.halfH = 60;
  bareSkew.flags = pk::kPieceBare;
  bareSkew.picScaleX = 1.4f;
  bareSkew.picScaleY = 0.8f;
  bareSkew.outlineScale = 1.13f;
  cases.push_back({"curved bare picture over pockets", bareSkew, skewed.get()});
  pk::PieceU tornSkew = torn;
  tornSkew.halfH = 60;
  tornSkew.outlineScale = 1.13f;
  cases.push_back({"torn uneven outline", tornSkew, skewed.get()});
  pk::PieceU tornBox = torn;
  tornBox.kind = 2;
  tornBox.pictureSlot = -1;
  tornBox.halfH = 70;
  cases.push_back({"torn box", tornBox, nullptr});
  pk::PieceU tornBare = torn;
  tornBare.flags = pk::kPieceBare;
  tornBare.picScaleX = 1.6f;
  tornBare.picScaleY = 0.9f;
  tornBare.outlineScale = 1.3f;
  cases.push_back({"torn bare picture", tornBare, skewed.get()});
  pk::PieceU plainOutline = torn;
  plainOutline.tearWidth = 0;
  cases.push_back({"untorn uneven outline", plainOutline, skewed.get()});
  pk::PieceU clean = curvedPiece(3.0f, 100);
  clean.kind = 1;
  cases.push_back({"clean edge", clean, plain.get()});
  pk::PieceU untorn = curvedPiece(3.0f, 100);
  untorn.tearWidth = 0;
  cases.push_back({"no band", untorn, plain.get()});

  // A grid over the piece and past its edge, off the lattice, row by row
  // (longer than the run's chunk), then the band's limits and odd points.
  std::vector<std::vector<float>> rowsX, rowsY;
  for (float ly = -131.3f; ly <= 131.0f; ly += 3.7f) {
    rowsX.emplace_back();
    rowsY.emplace_back();
    for (float lx = -131.1f; lx <= 131.0f; lx += 0.9f) {
      rowsX.back().push_back(lx);
      rowsY.back().push_back(ly);
    }
  }
  const float dummy = 1e9f;
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", octaves " << c.piece.curveOctaves << ", edge shade "
                                    << c.piece.edgeShade);
    const pk::PieceU& p = c.piece;
    const float* field = c.outline ? c.outline->field.data() : &dummy;
    const pk::OutlineDesc od = c.outline ? outlineDesc(*c.outline) : pk::OutlineDesc{};
    std::vector<std::vector<float>> xs = rowsX, ys = rowsY;
    xs.emplace_back();
    ys.emplace_back();
    const float limits[] = {p.tearWidth + p.edgeReach + 2.0f, -p.tearWidth * deduv::tearDepthFactor(p) - 2.0f};
    for (float r : limits)
      for (float dr : {-1e-3f, 0.0f, 1e-3f}) {
        xs.back().push_back(p.halfW + p.margin + r + dr);
        ys.back().push_back(0.25f);
      }
    for (float v : {0.0f, -0.0f, nan, 1e9f}) {
      xs.back().push_back(v);
      ys.back().push_back(p.halfH + p.margin);
    }
    // Non-finite and huge points on the edge's line and off it, then
    // points through the band and the rim at a slant.
    const float edge = p.halfW + p.margin;
    for (float v : {inf, -inf, nan, -nan, 1e30f, -3e9f, 8388608.0f, -0.0f})
      for (float w : {0.25f, -edge, edge, v}) {
        xs.back().push_back(v);
        ys.back().push_back(w);
        xs.back().push_back(w);
        ys.back().push_back(v);
      }
    for (float k = -40.0f; k <= 40.0f; k += 0.37f) {
      xs.back().push_back(edge + k);
      ys.back().push_back(0.61f * (edge + k) - 3.0f);
    }
    int banded = 0, mismatches = 0;
    for (size_t row = 0; row < xs.size(); ++row) {
      const std::vector<float>& lx = xs[row];
      const std::vector<float>& ly = ys[row];
      const int32_t n = int32_t(lx.size());
      std::vector<float> d(lx.size()), shade(lx.size()), alone(lx.size());
      deduv::pieceEdgeDistanceRun(p, field, od, lx.data(), ly.data(), n, d.data(), shade.data());
      deduv::pieceEdgeDistanceRun(p, field, od, lx.data(), ly.data(), n, alone.data(), nullptr);
      // Four, eight and sixteen lanes over runs that leave 0 to 15 points
      // past the last full group of lanes.
      std::vector<float> runs[3][3];
      for (int w = 0; w < 3; ++w) {
        for (std::vector<float>& v : runs[w]) v.assign(lx.size(), -2.0f);
        for (int32_t i = 0, k = int32_t(row); i < n; ++k) {
          const int32_t m = std::min(kRunLengths[size_t(k) % std::size(kRunLengths)], n - i);
          deduv::pieceEdgeDistanceRunLanes(4 << w, p, field, od, &lx[size_t(i)], &ly[size_t(i)], m,
                                           &runs[w][0][size_t(i)], &runs[w][1][size_t(i)]);
          deduv::pieceEdgeDistanceRunLanes(4 << w, p, field, od, &lx[size_t(i)], &ly[size_t(i)], m,
                                           &runs[w][2][size_t(i)], nullptr);
          i += m;
        }
      }
      for (int32_t i = 0; i < n; ++i) {
        float wantShade = -1.0f;
        const float want = deduv::pieceEdgeDistance(p, field, od, lx[i], ly[i], wantShade);
        const float wantAlone = deduv::pieceEdgeDistance(p, field, od, lx[i], ly[i]);
        bool lanesMatch = true;
        for (const auto& w : runs) {
          lanesMatch = lanesMatch && sameBits(w[0][size_t(i)], want) && sameBits(w[1][size_t(i)], wantShade) &&
                       sameBits(w[2][size_t(i)], wantAlone);
        }
        if (!sameBits(d[i], want) || !sameBits(shade[i], wantShade) || !sameBits(alone[i], wantAlone) ||
            !lanesMatch) {
          if (++mismatches <= 3) {
            ADD_FAILURE() << "at (" << lx[i] << ", " << ly[i] << "): " << d[i] << " / " << alone[i] << " vs "
                          << want << " / " << wantAlone << ", shade " << shade[i] << " vs " << wantShade
                          << "; four lanes " << runs[0][0][size_t(i)] << " / " << runs[0][2][size_t(i)]
                          << ", shade " << runs[0][1][size_t(i)] << "; eight lanes " << runs[1][0][size_t(i)]
                          << " / " << runs[1][2][size_t(i)] << ", shade " << runs[1][1][size_t(i)]
                          << "; sixteen lanes " << runs[2][0][size_t(i)] << " / " << runs[2][2][size_t(i)]
                          << ", shade " << runs[2][1][size_t(i)];
          }
        }
        if (wantShade != 1.0f) ++banded;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // Cases with a band and a curve darken somewhere: the shade is really compared.
    if (p.kind != 1 && p.tearWidth > 0.0f && !std::isnan(p.curveOctaves) && p.edgeShade != 0.0f) {
      EXPECT_GT(banded, 0);
    }
  }
}

// The widest form is the one the runs take here, so on a CPU with AVX-512
// the sixteen-lane form is what the matches above compare.
TEST(EdgeRunMatch, WidestLanesFollowTheCpu) {
  int32_t want = 4;
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f")) {
    want = 16;
  } else if (__builtin_cpu_supports("avx2")) {
    want = 8;
  }
#endif
  EXPECT_EQ(deduv::edgeRunWidestLanes(), want);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
