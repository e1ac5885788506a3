// The piece edge's distance runs alone, one thread: rows of points across a
// turned, curve-edged piece, about as long as the scene's runs, with the
// shade (the fronts) and without (the shadows), over an outline with no
// extra planes and over one with holes and pockets. Points a second. And
// the floor under the shape distance that lets the rows skip a piece, over
// the same rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "deduv/edge_run.h"
#include "deduv/scene_blocks.h"
#include "deduv/shape_floor.h"

namespace {

constexpr int32_t kCells = 160;
constexpr float kCellSize = 0.5f;  // finer than the rows' pixel step, as the scene's outlines

// Plane 0 the distance to a disc, plane 1 a hole inside it, plane 2 pockets
// that stay closed.
std::vector<float> discField(int32_t kind) {
  const size_t n = size_t(kCells) * size_t(kCells);
  std::vector<float> f(n * size_t(kind + 1));
  const float c = 0.5f * kCells * kCellSize;
  for (int32_t j = 0; j < kCells; ++j)
    for (int32_t i = 0; i < kCells; ++i) {
      const float x = (float(i) + 0.5f) * kCellSize - c, y = (float(j) + 0.5f) * kCellSize - c;
      const float d = std::sqrt(x * x + y * y);
      const size_t k = size_t(j) * size_t(kCells) + size_t(i);
      f[k] = d - 0.8f * c;
      if (kind >= 1) f[n + k] = 6.0f - d;
      if (kind >= 2) f[2 * n + k] = 1e6f;
    }
  return f;
}

pk::PieceU curvePiece() {
  pk::PieceU p{};
  p.cosA = 1;
  p.halfW = p.halfH = 20;
  p.picScaleX = p.picScaleY = 1;
  p.outlineScale = kCells * kCellSize / 40.0f;
  p.kind = 0;
  p.pictureSlot = 0;
  p.margin = 1;
  p.tearWidth = 3;
  p.edgeReach = 2;
  p.edgeShade = 0.4f;
  p.edgeUnit = 0.3f;
  p.seed = 5;
  p.curveAmount = 0.4f;
  p.curveFrequency = 0.08f;
  p.curveAmplitude = 0.9f;
  p.curveOctaves = 10;
  p.rimMargin = 0.5f;
  p.rimCurve = 0.2f;
  return p;
}

// Rows of 90 points step apart (a third of a unit unless told) at a
// slant, through the piece.
void slantedRows(std::vector<float>& x, std::vector<float>& y, int32_t rows, float step = 0.33f) {
  const float a = 0.35f, ca = std::cos(a), sa = std::sin(a);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t i = 0; i < 90; ++i) {
      const float u = -32.0f + step * float(i), v = -24.0f + 48.0f * float(r) / float(rows);
      x.push_back(ca * u - sa * v);
      y.push_back(sa * u + ca * v);
    }
}

void BM_EdgeRuns(benchmark::State& state) {
  const int32_t kind = int32_t(state.range(0));
  const bool shade = state.range(1) != 0;
  const std::vector<float> field = discField(kind);
  const pk::OutlineDesc od{kCells, kCells, 1, kind, 0, 0, kCellSize, 1 / kCellSize};
  const pk::PieceU p = curvePiece();
  std::vector<float> x, y;
  slantedRows(x, y, 200);
  std::vector<float> d(x.size()), s(x.size());
  for (auto _ : state) {
    for (size_t i = 0; i < x.size(); i += 90)
      deduv::pieceEdgeDistanceRun(p, field.data(), od, &x[i], &y[i], 90, &d[i], shade ? &s[i] : nullptr);
    benchmark::DoNotOptimize(d.data());
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
BENCHMARK(BM_EdgeRuns)->ArgsProduct({{0, 2}, {1, 0}})->ArgNames({"kind", "shade"});

// The floor under the shape distance over the same rows, over the outline
// with holes: points a third of a unit apart (over a cell apart, so each
// point's corners are read) and a fiftieth (many points a cell, so the box
// round them is). Rows a second.
void BM_ShapeFloor(benchmark::State& state) {
  const float step = float(state.range(0)) / 100.0f;
  const std::vector<float> field = discField(1);
  const pk::OutlineDesc od{kCells, kCells, 1, 1, 0, 0, kCellSize, 1 / kCellSize};
  const pk::PieceU p = curvePiece();
  std::vector<float> x, y;
  slantedRows(x, y, 200, step);
  for (auto _ : state) {
    float low = 0.0f;
    for (size_t i = 0; i < x.size(); i += 90) low += deduv::shapeDistanceFloor(p, field.data(), od, &x[i], &y[i], 90);
    benchmark::DoNotOptimize(low);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size() / 90));
}
BENCHMARK(BM_ShapeFloor)->Arg(33)->Arg(2)->ArgName("hundredths");

}  // namespace

BENCHMARK_MAIN();
