// The tile and picture run samplers alone, one thread, at each lane width
// (16 where the CPU has AVX-512, 8, 4), over runs of 96 neighbouring points
// as a scene's pieces make them, with the footprints the Emoji and World
// draws use: the crinkle tile's five taps 0.81 texels apart, the grain
// tile's four a texel apart, five taps 1.6 and 2.8 apart (wide: 16- and
// 32-texel windows), and 8-bit
// pictures read with three taps a side and bilinear. Points a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "deduv/picture_run.h"
#include "deduv/tile_run.h"

namespace {

constexpr int32_t kRunPoints = 96;
constexpr int32_t kRuns = 256;

uint32_t mixBits(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  return x ^ (x >> 16);
}

// kRuns runs of kRunPoints points stepping `step` texels across, each from
// somewhere in a size x size square.
void runPoints(float size, float step, std::vector<float>& u, std::vector<float>& v) {
  for (int32_t r = 0; r < kRuns; ++r) {
    const float u0 = float(mixBits(uint32_t(2 * r)) % 4096u) / 4096.0f * size;
    const float v0 = float(mixBits(uint32_t(2 * r + 1)) % 4096u) / 4096.0f * size;
    for (int32_t k = 0; k < kRunPoints; ++k) {
      u.push_back(u0 + step * float(k));
      v.push_back(v0 + 0.07f * step * float(k));
    }
  }
}

void BM_TileRun(benchmark::State& state, int32_t size, float radius) {
  const int32_t lanes = int32_t(state.range(0));
  std::vector<uint8_t> texels(size_t(size) * size_t(size));
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(mixBits(uint32_t(i)) >> 24);
  const pk::TileDesc tile{size, size, 0, 0};
  const deduv::TileFootprint f = deduv::tileFootprint(radius);
  std::vector<float> u, v;
  runPoints(float(size) - 200.0f, radius * 0.5f, u, v);
  std::vector<float> out(u.size());
  for (auto _ : state) {
    for (int32_t r = 0; r < kRuns; ++r)
      deduv::sampleTileRunLanes(lanes, texels.data(), tile, u.data() + r * kRunPoints, v.data() + r * kRunPoints,
                                kRunPoints, f, out.data() + r * kRunPoints);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(u.size()));
}

void BM_PictureRun(benchmark::State& state, float footprint) {
  const int32_t lanes = int32_t(state.range(0));
  const int32_t size = 768;
  std::vector<uint8_t> bytes(size_t(size) * size_t(size) * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(mixBits(uint32_t(i)) >> 24);
  const pk::PicDesc desc{size, size, size * 4, 0};
  std::vector<float> x, y;
  runPoints(float(size) - 200.0f, footprint, x, y);
  std::vector<deduv::Rgba> out(x.size());
  for (auto _ : state) {
    for (int32_t r = 0; r < kRuns; ++r)
      deduv::samplePictureRunLanes(lanes, bytes.data(), desc, x.data() + r * kRunPoints, y.data() + r * kRunPoints,
                                   kRunPoints, footprint, footprint, out.data() + r * kRunPoints);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_TileRun, CrinkleFiveTaps, 2048, 2.029f)->Arg(16)->Arg(8)->Arg(4);
BENCHMARK_CAPTURE(BM_TileRun, GrainFourTaps, 1024, 2.0f)->Arg(16)->Arg(8)->Arg(4);
BENCHMARK_CAPTURE(BM_TileRun, WindowFiveTaps, 2048, 4.0f)->Arg(16)->Arg(8)->Arg(4);
BENCHMARK_CAPTURE(BM_TileRun, WideFiveTaps, 2048, 7.0f)->Arg(16)->Arg(8)->Arg(4);
BENCHMARK_CAPTURE(BM_PictureRun, ThreeTaps, 1.39f)->Arg(16)->Arg(8)->Arg(4);
BENCHMARK_CAPTURE(BM_PictureRun, Bilinear, 1.0f)->Arg(16)->Arg(8)->Arg(4);

BENCHMARK_MAIN();
