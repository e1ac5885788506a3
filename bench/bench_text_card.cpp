// The text card at 1080p: a card drawn from new (the box width alternates,
// so body, ink and card are all drawn again), a frame reused by its key and
// composited, and the CPU composite alone, beside a memset of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_common.h"
#include "bench_text_rig.h"
#include "deduv/worker_pool.h"
#include "macro/text_controls.h"
#include "macro/text_rig.h"

namespace {

// Times the text card through one rig that lives for the whole process, so what a case finds
// cached depends on what ran before it. The new-frame case changes a setting on each pass to miss
// the key, the reused case renders once ahead of its loop to hit it, and the composite case holds
// on to a single frame. The first two read info.reused and report an error when the rig took the
// other path.
macro::TextRig& loadedRig() { return bench::loadedTextRig("text card"); }

macro::TextSettings helloWorld() {
  macro::TextSettings s;
  s.line1 = "Hello";
  s.line2 = "world";
  s.alignment = 1;
  return s;
}

void BM_TextCardNewFrame(benchmark::State& state) {
  macro::TextRig& rig = loadedRig();
  macro::TextSettings s = helloWorld();
  bool wide = false;
  for (auto _ : state) {
    // Flipped before use, so the passes run 0.52, 0.5, 0.52: each width differs from the one just
    // drawn.
    wide = !wide;
    s.boxWidth = wide ? 0.52 : 0.5;
    macro::TextRenderInfo info;
    benchmark::DoNotOptimize(rig.render(s, 30, 1000, 25, bench::kWidth, bench::kHeight, &info));
    if (info.reused) state.SkipWithError("reused");
  }
  state.SetBytesProcessed(state.iterations() * bench::kFrameBytes);
}
BENCHMARK(BM_TextCardNewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextCardReused(benchmark::State& state) {
  macro::TextRig& rig = loadedRig();
  const macro::TextSettings s = helloWorld();
  // Untimed: leaves this card in the rig, whatever width an earlier case drew last.
  rig.render(s, 30, 1000, 25, bench::kWidth, bench::kHeight, nullptr);
  for (auto _ : state) {
    macro::TextRenderInfo info;
    const macro::TextFrame* f = rig.render(s, 30, 1000, 25, bench::kWidth, bench::kHeight, &info);
    if (!info.reused) state.SkipWithError("not reused");
    f->compositeOnto(bench::frame().data(), 0, 0, bench::kWidth, bench::kHeight, ptrdiff_t(bench::kWidth) * 4,
                     deduv::workerPool());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bench::kFrameBytes);
}
BENCHMARK(BM_TextCardReused)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextCompositeCpu(benchmark::State& state) {
  macro::TextRig& rig = loadedRig();
  // Rendered once outside the loop, so the gap to BM_TextCardReused is the cost of a render call
  // that hits. No later render runs while f is in use.
  const macro::TextFrame* f = rig.render(helloWorld(), 30, 1000, 25, bench::kWidth, bench::kHeight, nullptr);
  for (auto _ : state) {
    f->compositeOnto(bench::frame().data(), 0, 0, bench::kWidth, bench::kHeight, ptrdiff_t(bench::kWidth) * 4,
                     deduv::workerPool());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bench::kFrameBytes);
}
BENCHMARK(BM_TextCompositeCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(bench::memsetFrame)->Name("BM_MemsetFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
