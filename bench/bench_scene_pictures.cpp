// Scene pictures built uncached: a strokes drawing with a fill at about
// 1024 x 1024 float pixels (and at 4096 x 4096, with the peak memory) and a
// shape at 1024, beside a memset of the strokes picture's bytes (16 bytes a
// pixel).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "deduv/scene_pictures.h"

namespace {

deduv::StrokesInput drawing() {
  deduv::StrokesInput in;
  for (int s = 0; s < 12; ++s) {
    std::vector<deduv::ShapePoint> line;
    for (int i = 0; i <= 200; ++i)
      line.push_back({i / 20.0, s * 0.8 + 0.3 * std::sin(i * 0.2 + s)});
    in.strokes.push_back(line);
  }
  in.strokes.push_back({{1, 1}, {9, 1}, {9, 8}, {1, 8}});
  in.widths.assign(in.strokes.size(), 0);
  in.widths.back() = -100;
  in.width = 0.08;
  in.scale = 1024 / 10.24;
  return in;
}

void BM_Strokes(benchmark::State& state) {
  const deduv::StrokesInput in = drawing();
  for (auto _ : state) benchmark::DoNotOptimize(deduv::drawStrokesPicture(in, true, nullptr));
}
BENCHMARK(BM_Strokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drawing at the largest side, 4096 x 4096: the picture alone is
// 256 MiB of float pixels; peakRssMiB is the process's high-water mark after
// the runs (the working values live for one band of rows at a time).
void BM_Strokes4096(benchmark::State& state) {
  deduv::StrokesInput in = drawing();
  in.scale = 4096 / 10.24;
  for (auto _ : state) benchmark::DoNotOptimize(deduv::drawStrokesPicture(in, true, nullptr));
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRssMiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_Strokes4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Shape(benchmark::State& state) {
  std::vector<deduv::ShapePolygon> star(1);
  for (int i = 0; i < 10; ++i) {
    const double a = M_PI / 2 + i * M_PI / 5, r = i % 2 ? 0.42 : 1.0;
    star[0].push_back({r * std::cos(a), r * std::sin(a)});
  }
  int n = 0;
  for (auto _ : state) {
    star[0][0].x += 1e-9 * ++n;  // a new key every time: always a build
    benchmark::DoNotOptimize(deduv::makeShapePicture(star, 1024, false));
  }
}
BENCHMARK(BM_Shape)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemsetStrokesFrame(benchmark::State& state) {
  std::vector<unsigned char> bytes(size_t(1024) * 1024 * 16);
  for (auto _ : state) {
    std::memset(bytes.data(), int(state.iterations() & 0xff), bytes.size());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_MemsetStrokesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
