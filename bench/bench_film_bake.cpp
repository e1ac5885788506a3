// The bake cache on a still film (tests/film/films/bake-static.json: a
// chalkboard, the sea, a boat, a cloud and two suns) at 1920x1080: frames 2
// to 24 composed, prepared and rasterised with the bake (argument 1) and with
// every op left live (argument 0, the same list with no static group), the
// ratio of the two in one process, and the cost of a frame that draws 24 new
// atlas cells against a live frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_frame.h"
#include "film/document/film_cache.h"
#include "film/frames/compose_frame.h"
#include "film/vector/tile_frame.h"

namespace {

constexpr int kFirst = 2, kLast = 24;

const sl::World& film() {
  static const std::shared_ptr<const sl::World> w = sl::loadWorld(VELLORA_BAKE_FILM, sl::FilmLook{});
  return *w;
}

void unbake(sl::DrawList& list) {
  for (sl::DrawOp& op : list.ops) op.staticGroup = 0;
}

void drawFrame(int frame, bool baked, std::vector<float>& out) {
  sl::DrawList list;
  sl::renderFilmFrame(film(), frame / 24.0, bench::kWidth, bench::kHeight, nullptr, list);
  if (!baked) unbake(list);
  sl::TileFrame tf;
  sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, tf);
  const sl::RasterWindow win{0, 0, bench::kWidth * 4, 0, 0, bench::kWidth, bench::kHeight};
  tf.rasterize(out.data(), win);
  benchmark::ClobberMemory();
}

struct Spent {
  double wallMs = 0, cpuMs = 0;  // cpu: every thread of the process
};

Spent drawFrames(bool baked, std::vector<float>& out) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  for (int f = kFirst; f <= kLast; ++f) drawFrame(f, baked, out);
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
          double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC};
}

// Frames 0 and 1 meet the film; the cells are drawn before timing starts.
void warmUp(std::vector<float>& out) {
  for (int f = 0; f <= kLast; ++f) drawFrame(f, true, out);
}

void BM_StillFilmFrames(benchmark::State& state) {
  std::vector<float>& out = bench::frame();
  const bool baked = state.range(0) != 0;
  warmUp(out);
  for (auto _ : state) drawFrames(baked, out);
  state.counters["frames"] = kLast - kFirst + 1;
}

// Both runs in every iteration, so the ratio is taken on one machine state.
void BM_StillFilmBakeRatio(benchmark::State& state) {
  std::vector<float>& out = bench::frame();
  warmUp(out);
  Spent baked, live;
  for (auto _ : state) {
    const Spent l = drawFrames(false, out), b = drawFrames(true, out);
    live.wallMs += l.wallMs;
    live.cpuMs += l.cpuMs;
    baked.wallMs += b.wallMs;
    baked.cpuMs += b.cpuMs;
  }
  state.counters["wall_ratio"] = live.wallMs > 0 ? baked.wallMs / live.wallMs : 0;
  state.counters["cpu_ratio"] = live.cpuMs > 0 ? baked.cpuMs / live.cpuMs : 0;
}

// A frame whose 24 cells are new (the ops' colours change a little between
// iterations, so every iteration meets new runs) against the same frame live.
void BM_FirstBakedFrame(benchmark::State& state) {
  std::vector<float>& out = bench::frame();
  const bool baked = state.range(0) != 0;
  sl::DrawList base;
  sl::renderFilmFrame(film(), 0, bench::kWidth, bench::kHeight, nullptr, base);
  const sl::RasterWindow win{0, 0, bench::kWidth * 4, 0, 0, bench::kWidth, bench::kHeight};
  int salt = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sl::DrawList list = base;
    ++salt;
    for (sl::DrawOp& op : list.ops) op.color.a = float(0.999 - 1e-6 * salt);
    if (!baked) unbake(list);
    {
      sl::TileFrame meet;
      sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, meet);
    }
    state.ResumeTiming();
    sl::TileFrame tf;
    sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, tf);
    tf.rasterize(out.data(), win);
    benchmark::ClobberMemory();
    if (baked) state.counters["new_cells"] = tf.bakeNew;
  }
}

// CPU time is the whole process's: the prep and raster threads included.
BENCHMARK(BM_StillFilmFrames)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_StillFilmBakeRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FirstBakedFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
