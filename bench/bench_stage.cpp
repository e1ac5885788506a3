// The stage renderer on the demo set at 1080p, on every core, on one and on
// pools of 1, 2 and 8, and its cold first frame in a fresh process, beside a
// memset of the same frame; the second frame of a plan, a frame with no
// shadow map kept and frames with one caster moving; counters give each
// pass's share of a draw (per cent), its milliseconds, the shadow tiles
// drawn, kept and unseen, and the resident memory after the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench_cold.h"
#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"
#include "scene/stage_bins.h"
#include "scene/stage_demo.h"
#include "scene/stage_shadow_cache.h"

namespace {

constexpr int kW = 1920, kH = 1080;

const deduv::StagePlan& demoPlan() {
  static const deduv::StagePlan plan = [] {
    deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
    return deduv::stageDemoPlan(kW, kH);
  }();
  return plan;
}

// Resident set size in MiB, from /proc.
double residentMiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024;
}

// What each iteration draws: the same plan again (its shadow map kept from
// the draw before, as when scrubbing or holding a shot), the same plan with
// no map kept (a new light: every seen tile drawn), or the fir moved back
// and forth (only its shadow tiles redrawn).
enum class Frames { Again, NoKeptMap, MovedCaster };

void drawDemo(benchmark::State& state, deduv::WorkerPool& pool, Frames frames = Frames::Again) {
  deduv::StagePlan plans[2] = {demoPlan(), demoPlan()};
  if (frames == Frames::MovedCaster) {
    plans[1].items[3].origin.x += 0.04f;  // the fir's crown
    deduv::binStagePlan(plans[1]);
  }
  std::vector<float> image(std::size_t(kW) * kH * 4);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = kW, win.y1 = kH, win.stride = kW * 4;
  deduv::StagePassTimes sum, t;
  double drawn = 0, kept = 0, unseen = 0;
  int n = 0;
  for (auto _ : state) {
    if (frames == Frames::NoKeptMap) {
      state.PauseTiming();
      deduv::stageShadowCache().clear();
      state.ResumeTiming();
    }
    plans[n++ % 2].draw(win, deduv::RenderRect{0, 0, kW, kH}, pool, &t);
    benchmark::DoNotOptimize(image.data());
    sum.textures += t.textures, sum.shadowMap += t.shadowMap, sum.main += t.main, sum.blurGrid += t.blurGrid;
    sum.bloom += t.bloom, sum.final += t.final, sum.print += t.print;
    drawn += t.shadowTilesDrawn, kept += t.shadowTilesKept, unseen += t.shadowTilesUnseen;
  }
  state.counters["tilesDrawn"] = drawn / std::max(n, 1);
  state.counters["tilesKept"] = kept / std::max(n, 1);
  state.counters["tilesUnseen"] = unseen / std::max(n, 1);
  for (const auto& [name, ms] : {std::pair{"shadowMs", sum.shadowMap}, std::pair{"mainMs", sum.main},
                                 std::pair{"finalMs", sum.final}, std::pair{"blurGridMs", sum.blurGrid}})
    state.counters[name] = ms / std::max(n, 1);
  const double total =
      sum.textures + sum.shadowMap + sum.main + sum.blurGrid + sum.bloom + sum.final + sum.print;
  if (total > 0) {
    state.counters["textures%"] = 100 * sum.textures / total;
    state.counters["shadow%"] = 100 * sum.shadowMap / total;
    state.counters["main%"] = 100 * sum.main / total;
    state.counters["blurGrid%"] = 100 * sum.blurGrid / total;
    state.counters["bloom%"] = 100 * sum.bloom / total;
    state.counters["final%"] = 100 * sum.final / total;
  }
  state.counters["threads"] = pool.threadCount();
  state.counters["rssMiB"] = residentMiB();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size() * sizeof(float)));
}

void BM_StageDemoAllCores(benchmark::State& state) { drawDemo(state, deduv::workerPool()); }
BENCHMARK(BM_StageDemoAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the same set under another light: no map kept.
void BM_StageDemoNoKeptMap(benchmark::State& state) { drawDemo(state, deduv::workerPool(), Frames::NoKeptMap); }
BENCHMARK(BM_StageDemoNoKeptMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The second frame of a plan: drawn once before the timing starts.
void BM_StageDemoSecondFrame(benchmark::State& state) {
  deduv::stageShadowCache().clear();
  deduv::StagePlan plan = demoPlan();
  std::vector<float> image(std::size_t(kW) * kH * 4);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = kW, win.y1 = kH, win.stride = kW * 4;
  plan.draw(win, deduv::RenderRect{0, 0, kW, kH}, deduv::workerPool());
  drawDemo(state, deduv::workerPool());
}
BENCHMARK(BM_StageDemoSecondFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One caster moving between frames.
void BM_StageDemoMovedCaster(benchmark::State& state) { drawDemo(state, deduv::workerPool(), Frames::MovedCaster); }
BENCHMARK(BM_StageDemoMovedCaster)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_StageDemoOneCore(benchmark::State& state) {
  deduv::WorkerPool one(1);
  drawDemo(state, one);
}
BENCHMARK(BM_StageDemoOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same draw on pools of 1, 2 and 8 threads: how the passes scale. Each
// draws its shadow map anew, or only the first would.
void BM_StageDemoThreads(benchmark::State& state) {
  deduv::WorkerPool pool(int(state.range(0)));
  drawDemo(state, pool, Frames::NoKeptMap);
}
BENCHMARK(BM_StageDemoThreads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A fresh process building the demo plan and drawing it once on all cores.
void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "stage-demo"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int coldFrame(const std::string& which) {
  if (which != "stage-demo") return 1;
  return bench::runColdFrame([] {
    deduv::StagePlan plan = demoPlan();
    std::vector<float> image(std::size_t(kW) * kH * 4);
    deduv::ImageWindow win;
    win.pixels = image.data();
    win.x1 = kW, win.y1 = kH, win.stride = kW * 4;
    plan.draw(win, deduv::RenderRect{0, 0, kW, kH}, deduv::workerPool(), nullptr);
    return true;
  });
}

void BM_Memset1080p(benchmark::State& state) {
  std::vector<float> frame(std::size_t(kW) * kH * 4);
  for (auto _ : state) {
    std::memset(frame.data(), 0, frame.size() * sizeof(float));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size() * sizeof(float)));
}
BENCHMARK(BM_Memset1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
