// Vellora Background: the whole road through a host, and the bake + CPU
// draw alone on one thread and on the pool, beside a memset of the frame.
// Every case warms up before it is timed; the cold first frame of a fresh
// process (bundle load, resources, first 1080p render) runs in a child process
// of its own, started with --cold-frame.
// The GPU path runs in the CPU execution mode here (no GPU on these
// machines): its figures tell how far the kernels' structure is from the
// CPU path's, not how fast a GPU is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/flat_frame.h"
#include "deduv/frame_hold.h"
#include "deduv/scene_frame.h"
#include "deduv/worker_pool.h"
#include "gpu/device.h"
#include "gpu/scene_draw.h"
#include "bench_cold.h"
#include "bench_common.h"
#include "bench_draw_threads.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace {

struct Look {
  const char* name;
  int preset;  // -1: defaults
  double blur;
};
const Look kLooks[] = {{"default", -1, 0}, {"charcoal", 18, 0}, {"blueprint+blur", 12, 4}};

std::unique_ptr<vh::Instance> backgroundInstance(int w, int h, const Look& look) {
  vh::InstanceSettings s;
  s.width = w;
  s.height = h;
  std::string err;
  auto inst = vh::Instance::create(bench::bundle(), "com.tolvane.vellora.background", s, &err);
  if (!inst) return nullptr;
  if (look.preset >= 0) {
    inst->setParam("deduvPreset", look.preset);
    inst->pressButton("applyPreset");
  }
  if (look.blur > 0) inst->setParam("backgroundBlur", look.blur);
  return inst;
}

void setBytes(benchmark::State& state, int w, int h) {
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 16);
  state.counters["w"] = w;
  state.counters["h"] = h;
}

// A new time every iteration, and a stop-motion hold of 0, so every render
// draws. With `gpu` the same goes through the GPU path (CUDA render enabled,
// CPU execution mode).
void hostBackground(benchmark::State& state, bool gpu) {
  if (gpu) ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);  // read by the module at its first GPU render
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  const Look& look = kLooks[state.range(1)];
  auto inst = backgroundInstance(w, h, look);
  if (!inst) return state.SkipWithError("no instance");
  inst->setParam("stopMotion", 0.0);
  vh::RenderRequest req;
  req.preActions = false;
  req.cudaEnabled = gpu;
  double t = 0;
  for (auto _ : state) {
    req.time = t++;
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError(gpu ? "GPU render failed" : "render failed");
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  state.SetLabel(gpu ? std::string(look.name) + " gpu path, cpu mode" : std::string(look.name));
  setBytes(state, w, h);
}

void BM_HostBackground(benchmark::State& state) { hostBackground(state, false); }
BENCHMARK(BM_HostBackground)
    ->ArgsProduct({{1080, 2160}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.3);

void BM_HostBackgroundGpu(benchmark::State& state) { hostBackground(state, true); }
BENCHMARK(BM_HostBackgroundGpu)
    ->ArgsProduct({{1080}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.3);

void BM_HostBackgroundHoldHit(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  auto inst = backgroundInstance(w, h, kLooks[0]);
  if (!inst) return state.SkipWithError("no instance");
  vh::RenderRequest req;
  req.preActions = false;
  inst->recycle(inst->render(req).image);
  for (auto _ : state) {
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));
  }
  setBytes(state, w, h);
}
BENCHMARK(BM_HostBackgroundHoldHit)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The same frame without the host: bake, then draw on one thread or on the pool.
void BM_BakeAndDraw(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  const bool pooled = state.range(1) != 0;
  static deduv::WorkerPool single(1);
  deduv::WorkerPool& pool = pooled ? deduv::workerPool() : single;
  std::vector<float> pixels(size_t(w) * h * 4);
  deduv::ImageWindow out{pixels.data(), 0, 0, w, h, w * 4};
  const deduv::RenderRect rect{0, 0, w, h};
  deduv::SceneStyle style;
  style.fromBackground = true;
  double t = 0;
  for (auto _ : state) {
    deduv::FlatFrame flat = deduv::backgroundFlatFrame(style);
    deduv::SceneFrame frame;
    frame.bake(flat, t++, 24, w, h);
    frame.drawCpu(out, rect, pool);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(pooled ? "pool" : "one thread");
  setBytes(state, w, h);
}
BENCHMARK(BM_BakeAndDraw)->ArgsProduct({{1080}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The draw alone (one bake outside the loop) on pools of 1, 2, 4 and 8
// threads: how the row loops scale; at 3840x2160 on 1 and 8 threads, the
// draw without the hold's copy that the host case also writes.
void BM_DrawThreads(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const int threads = static_cast<int>(state.range(0));
  const int h = state.range(1) != 0 ? static_cast<int>(state.range(1)) : 1080, w = h * 16 / 9;
  deduv::SceneStyle style;
  style.fromBackground = true;
  bench::drawBakedFrame(state, threads, deduv::backgroundFlatFrame(style), 0, w, h);
  state.counters["w"] = w;
  state.counters["h"] = h;
}
BENCHMARK(BM_DrawThreads)->Args({1, 1080})->Args({2, 1080})->Args({4, 1080})->Args({8, 1080})->Args({1, 2160})->Args({8, 2160})->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The child's part of BM_ColdFirstFrame: open the bundle, create the
// instance, render one 1080p frame.
int coldFrame(const std::string&) {
  return bench::runColdFrame([] {
    auto inst = backgroundInstance(1920, 1080, kLooks[0]);
    if (!inst) return false;
    vh::RenderRequest req;
    return inst->render(req).status == kOfxStatOK;
  });
}

// Each iteration a fresh process: the time from before the bundle opens to
// the end of the first render (manual time, as the child measured it), and
// the child's resident size just after it.
void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "background"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bake, then the GPU draw in the CPU execution mode (blocks on the pool).
void BM_BakeAndDrawGpu(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  deduv::cu::setExecutionForTesting(deduv::cu::ExecutionMode::cpu);
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  std::vector<float> pixels(size_t(w) * h * 4);
  deduv::ImageWindow out{pixels.data(), 0, 0, w, h, w * 4};
  const deduv::RenderRect rect{0, 0, w, h};
  deduv::SceneStyle style;
  style.fromBackground = true;
  double t = 0;
  for (auto _ : state) {
    deduv::FlatFrame flat = deduv::backgroundFlatFrame(style);
    deduv::SceneFrame frame;
    frame.bake(flat, t++, 24, w, h);
    if (!deduv::cu::drawSceneFrame(nullptr, frame, pixels.data(), out, rect, true))
      return state.SkipWithError("GPU draw failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel("gpu path, cpu mode");
  setBytes(state, w, h);
}
BENCHMARK(BM_BakeAndDrawGpu)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The hold's own cost: copying a held 1080p frame back into the output.
void BM_FrameHoldFetch(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  std::vector<float> pixels(size_t(w) * h * 4, 0.5f);
  pk::ImgDesc view{};
  view.x1 = w;
  view.y1 = h;
  view.stride = w * 4;
  const deduv::HoldRect rect{0, 0, w, h};
  deduv::FrameHold hold;
  deduv::FrameHoldKey key;
  key.words[0] = 42;
  hold.store(key, pixels.data(), view, rect);
  for (auto _ : state) {
    if (!hold.fetch(key, pixels.data(), view, rect, &deduv::workerPool())) return state.SkipWithError("no hold hit");
    benchmark::DoNotOptimize(pixels.data());
  }
  setBytes(state, w, h);
}
BENCHMARK(BM_FrameHoldFetch)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The frame filled with one byte on one thread.
void memsetFrame(benchmark::State& state, int byte) {
  const int h = static_cast<int>(state.range(0));
  const int w = h * 16 / 9;
  std::vector<float> pixels(size_t(w) * h * 4);
  for (auto _ : state) {
    std::memset(pixels.data(), byte, pixels.size() * sizeof(float));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  setBytes(state, w, h);
}

void BM_MemsetFrame(benchmark::State& state) { memsetFrame(state, 0); }
BENCHMARK(BM_MemsetFrame)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The same memset writing a byte that is not zero (0x3f: floats of about
// 0.75). Some machines write zeros faster than any other data, which makes
// the zero memset a floor no frame of real pixels can reach.
void BM_MemsetFrameNonZero(benchmark::State& state) { memsetFrame(state, 0x3f); }
BENCHMARK(BM_MemsetFrameNonZero)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
