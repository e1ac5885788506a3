// The tearing transitions: each family's default style at 1920 x 1080 through
// the host on all cores, the plan alone, and a style's first frame (macro
// read, pictures decoded) against its later ones, beside a memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_cold.h"
#include "bench_common.h"
#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"
#include "macro/transition_styles.h"

namespace {

const char* const kIds[] = {"com.tolvane.vellora.tr.edgewipe", "com.tolvane.vellora.tr.centerpunch",
                            "com.tolvane.vellora.tr.curtain", "com.tolvane.vellora.tr.edgeroll"};

vh::Image gradient(int w, int h, float tint) {
  vh::Image img = vh::Image::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = img.at(x, y);
      p[0] = tint * x / w;
      p[1] = float(y) / h;
      p[2] = 1 - tint;
      p[3] = 1;
    }
  return img;
}

BENCHMARK(bench::memsetFrame)->Name("BM_Memset")->Unit(benchmark::kMillisecond)->UseRealTime();

vh::Image gradientFrom() { return gradient(bench::kWidth, bench::kHeight, 1); }
vh::Image gradientTo() { return gradient(bench::kWidth, bench::kHeight, 0); }

// Later frames of a running transition: the style and its pictures are cached.
// range(1): Transition x 100, or 0 for frames taking turns at 0.3 .. 0.6.
void BM_HostTransition(benchmark::State& state) {
  const int family = int(state.range(0));
  std::string err;
  auto inst = bench::instance(kIds[family], &err);
  if (!inst) return state.SkipWithError(err.c_str());
  inst->setClipImage("SourceFrom", gradientFrom());
  inst->setClipImage("SourceTo", gradientTo());
  vh::RenderRequest req;
  req.time = 10;
  req.preActions = false;
  const double fixed = double(state.range(1)) / 100.0;
  const double steps[] = {0.3, 0.4, 0.5, 0.6};
  for (double p : steps) {  // first frames: load the poses
    inst->setParam("Transition", p);
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));
  }
  if (fixed > 0) inst->setParam("Transition", fixed);
  int i = 0;
  for (auto _ : state) {
    if (fixed <= 0) {
      state.PauseTiming();
      inst->setParam("Transition", steps[i++ % 4]);
      state.ResumeTiming();
    }
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  state.SetLabel(deduv::styleFamilyName(family) + (fixed > 0 ? " at 0.5" : " 0.3 .. 0.6"));
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostTransition)->ArgsProduct({{0, 1, 2, 3}, {50, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void useBundleStyles() {
  static const bool once = [] {
    deduv::setTransitionsFolderForTesting(std::string(VELLORA_RESOURCES_DIR) + "/vellora-transitions-1.0.0/");
    return true;
  }();
  (void)once;
}

deduv::EdgeWipeParams defaults(int family) {
  deduv::EdgeWipeParams p;
  p.family = family;
  p.style = deduv::styleDefaultIndex(family);
  return p;
}

void BM_PlanAlone(benchmark::State& state) {
  useBundleStyles();
  const int family = int(state.range(0));
  const deduv::EdgeWipeParams p = defaults(family);
  if (!deduv::planEdgeWipe(p, 60, 120, bench::kWidth, bench::kHeight).valid) return state.SkipWithError("plan failed");
  for (auto _ : state) benchmark::DoNotOptimize(deduv::planEdgeWipe(p, 60, 120, bench::kWidth, bench::kHeight));
  state.SetLabel(deduv::styleFamilyName(family));
}
BENCHMARK(BM_PlanAlone)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Plan and CPU draw; with range(1) == 1 every frame starts from empty caches,
// as the first frame of a style does.
void BM_PlanAndDraw(benchmark::State& state) {
  useBundleStyles();
  const int family = int(state.range(0));
  const bool cold = state.range(1) == 1;
  const deduv::EdgeWipeParams p = defaults(family);
  const vh::Image from = gradient(bench::kWidth, bench::kHeight, 1), to = gradient(bench::kWidth, bench::kHeight, 0);
  pk::ImgDesc desc{};
  desc.x1 = bench::kWidth;
  desc.y1 = bench::kHeight;
  desc.stride = bench::kWidth * 4;
  std::vector<float>& out = bench::frame();
  deduv::ImageWindow view{out.data(), 0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4};
  for (auto _ : state) {
    if (cold) deduv::resetTransitionCachesForTesting();
    const deduv::EdgeWipePlan plan = deduv::planEdgeWipe(p, 60, 120, bench::kWidth, bench::kHeight);
    if (!plan.valid) return state.SkipWithError(plan.text.c_str());
    deduv::renderEdgeWipeCpu(plan, from.pixels.data(), desc, to.pixels.data(), desc, view,
                             deduv::RenderRect{0, 0, bench::kWidth, bench::kHeight}, deduv::workerPool());
  }
  state.SetLabel(deduv::styleFamilyName(family) + (cold ? " first frame" : " later frames"));
  bench::setFrameBytes(state);
}
BENCHMARK(BM_PlanAndDraw)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The draw alone at Transition 0.5 (one plan, later frames) on pools of 1, 2
// and 8 threads: how the rows scale.
void BM_DrawThreads(benchmark::State& state) {
  useBundleStyles();
  const int family = int(state.range(0));
  deduv::WorkerPool pool(int(state.range(1)));
  const deduv::EdgeWipeParams p = defaults(family);
  const vh::Image from = gradientFrom(), to = gradientTo();
  pk::ImgDesc desc{};
  desc.x1 = bench::kWidth;
  desc.y1 = bench::kHeight;
  desc.stride = bench::kWidth * 4;
  std::vector<float>& out = bench::frame();
  deduv::ImageWindow view{out.data(), 0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4};
  const deduv::EdgeWipePlan plan = deduv::planEdgeWipe(p, 60, 120, bench::kWidth, bench::kHeight);
  if (!plan.valid) return state.SkipWithError(plan.text.c_str());
  for (auto _ : state) {
    deduv::renderEdgeWipeCpu(plan, from.pixels.data(), desc, to.pixels.data(), desc, view,
                             deduv::RenderRect{0, 0, bench::kWidth, bench::kHeight}, pool);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(deduv::styleFamilyName(family));
  state.counters["threads"] = pool.threadCount();
  bench::setFrameBytes(state);
}
BENCHMARK(BM_DrawThreads)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 8}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, std::to_string(state.range(0))); }
BENCHMARK(BM_ColdFirstFrame)->DenseRange(0, 3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's part of BM_ColdFirstFrame: the sources are made first (a
// host has them already), then the bundle, the instance and one frame at
// Transition 0.5 are timed.
int coldFrame(const std::string& which) {
  const int family = std::atoi(which.c_str());
  if (family < 0 || family > 3) return 1;
  vh::Image from = gradientFrom(), to = gradientTo();
  return bench::runColdFrame([&] {
    std::string err;
    auto inst = bench::instance(kIds[family], &err);
    if (!inst) return false;
    inst->setClipImage("SourceFrom", std::move(from));
    inst->setClipImage("SourceTo", std::move(to));
    inst->setParam("Transition", 0.5);
    vh::RenderRequest req;
    req.time = 10;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
