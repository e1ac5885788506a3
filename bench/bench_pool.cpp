// Row loop over one HD float RGBA frame: the shared pool against one thread and
// against a plain memset of the same buffer, so overhead and scaling read as
// ratios of bytes/s.
#include <benchmark/benchmark.h>

#include "bench_frame.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "deduv/worker_pool.h"

namespace {

using bench::frame;
using bench::kFrameBytes;
using bench::kHeight;
using bench::kWidth;

// A cheap per-pixel formula: a gradient with a premultiplied alpha ramp.
void shadeRows(float* px, std::int32_t lo, std::int32_t hi) {
  constexpr float sx = 1.0f / kWidth;
  constexpr float sy = 1.0f / kHeight;
  for (std::int32_t y = lo; y < hi; ++y) {
    float* row = px + std::size_t(y) * kWidth * 4;
    const float v = (float(y) + 0.5f) * sy;
    for (int x = 0; x < kWidth; ++x) {
      const float u = (float(x) + 0.5f) * sx;
      const float a = 0.25f + 0.75f * u * v;
      row[4 * x + 0] = u * a;
      row[4 * x + 1] = v * a;
      row[4 * x + 2] = (1.0f - u) * v * a;
      row[4 * x + 3] = a;
    }
  }
}

void BM_Memset(benchmark::State& state) {
  float* px = frame().data();
  for (auto _ : state) {
    std::memset(px, 0, std::size_t(kFrameBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_SingleThreadRows(benchmark::State& state) {
  float* px = frame().data();
  for (auto _ : state) {
    shadeRows(px, 0, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_ProcessPoolRows(benchmark::State& state) {
  float* px = frame().data();
  deduv::WorkerPool& pool = deduv::workerPool();
  for (auto _ : state) {
    pool.parallelFor(0, kHeight, [px](std::int32_t lo, std::int32_t hi) { shadeRows(px, lo, hi); });
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = pool.threadCount();
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Scaling with the pool size.
void BM_PoolRows(benchmark::State& state) {
  float* px = frame().data();
  deduv::WorkerPool pool(int(state.range(0)));
  for (auto _ : state) {
    pool.parallelFor(0, kHeight, [px](std::int32_t lo, std::int32_t hi) { shadeRows(px, lo, hi); });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

// Fixed cost of one multi-threaded job with almost no work.
void BM_PoolJobOverhead(benchmark::State& state) {
  deduv::WorkerPool& pool = deduv::workerPool();
  for (auto _ : state) {
    pool.parallelFor(0, 16, [](std::int32_t lo, std::int32_t hi) { benchmark::DoNotOptimize(lo + hi); });
  }
}

BENCHMARK(BM_Memset)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingleThreadRows)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessPoolRows)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolRows)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolJobOverhead)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
