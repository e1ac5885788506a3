// The tearing transitions: each family's default style at 1920 x 1080 through
// the host on all cores, the plan alone, and a style's first frame (macro
// read, pictures decoded) against its later ones, beside a memset.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Later frames of a running transition: the style and its pictures are cached.
void BM_HostTransition(benchmark::State& state) {
  const int family = int(state.range(0));
  std::string err;
  auto inst = bench::instance(kIds[family], &err);
  if (!inst) return state.SkipWithError(err.c_str());
  inst->setClipImage("SourceFrom", gradient(bench::kWidth, bench::kHeight, 1));
  inst->setClipImage("SourceTo", gradient(bench::kWidth, bench::kHeight, 0));
  vh::RenderRequest req;
  req.time = 10;
  req.preActions = false;
  const double steps[] = {0.3, 0.4, 0.5, 0.6};
  for (double p : steps) {  // first frames: load the poses
    inst->setParam("Transition", p);
    if (inst->render(req).status != kOfxStatOK) return state.SkipWithError("render failed");
  }
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    inst->setParam("Transition", steps[i++ % 4]);
    state.ResumeTiming();
    if (inst->render(req).status != kOfxStatOK) return state.SkipWithError("render failed");
  }
  state.SetLabel(deduv::styleFamilyName(family));
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostTransition)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

BENCHMARK_MAIN();
