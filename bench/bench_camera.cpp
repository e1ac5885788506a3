// Vellora Camera and Vellora Canvas Move at 1080p: the whole road through a
// host, and the CPU rows alone on the pool, beside a memset of the frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_cold.h"
#include "bench_common.h"
#include "deduv/camera.h"
#include "deduv/worker_pool.h"

namespace {

// A made source picture: a ramp with grain, premultiplied.
vh::Image picture(int w, int h, uint32_t seed) {
  vh::Image img = vh::Image::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float g = float(bench::mix(uint32_t(x) * 7919u ^ uint32_t(y) * 104729u ^ seed) & 0xFF) / 255.0f;
      float* p = img.at(x, y);
      p[0] = 0.2f * g + 0.8f * float(x) / float(w);
      p[1] = 0.2f * g + 0.8f * float(y) / float(h);
      p[2] = seed % 2 ? 0.8f : 0.2f;
      p[3] = 1.0f;
    }
  return img;
}

// Stop motion 0 and a new time every iteration: every render draws a new pose.
void BM_HostCamera(benchmark::State& state) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.camera", &err);
  if (!inst) return state.SkipWithError(err.c_str());
  inst->setClipImage("Source", picture(bench::kWidth, bench::kHeight, 1));
  inst->setParam("stopMotion", 0.0);
  vh::RenderRequest req;
  req.preActions = false;
  double t = 0;
  for (auto _ : state) {
    req.time = t++;
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostCamera)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: motion-blur taps (1: blur off).
void BM_HostCanvasMove(benchmark::State& state) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.canvasmove", &err);
  if (!inst) return state.SkipWithError(err.c_str());
  inst->setClipImage("SourceFrom", picture(bench::kWidth, bench::kHeight, 1));
  inst->setClipImage("SourceTo", picture(bench::kWidth, bench::kHeight, 2));
  const int taps = static_cast<int>(state.range(0));
  if (taps > 1) {
    inst->setParam("motionBlur", true);
    ::setenv("VELLORA_CM_SAMPLES", std::to_string(taps).c_str(), 1);
  }
  vh::RenderRequest req;
  req.preActions = false;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    inst->setParam("Transition", 0.2 + 0.01 * (i++ % 50));
    state.ResumeTiming();
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));
  }
  ::unsetenv("VELLORA_CM_SAMPLES");
  state.SetLabel(taps > 1 ? "motion blur" : "sharp");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostCanvasMove)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pool of range(0) threads; 0: the process-wide pool.
deduv::WorkerPool& poolFor(benchmark::State& state) {
  static deduv::WorkerPool one(1), two(2), eight(8);
  const int64_t n = state.range(0);
  deduv::WorkerPool& pool = n == 0 ? deduv::workerPool() : n == 1 ? one : n == 2 ? two : eight;
  state.counters["threads"] = pool.threadCount();
  return pool;
}

// The rows alone, on pools of 1, 2 and 8 threads or the process-wide pool (0), no host.
void BM_CameraRows(benchmark::State& state) {
  deduv::WorkerPool& pool = poolFor(state);
  const vh::Image src = picture(bench::kWidth, bench::kHeight, 1);
  const deduv::SourceView view{src.pixels.data(), pk::ImgDesc{0, 0, bench::kWidth, bench::kHeight,
                                                              bench::kWidth * 4, {0, 0, 0}}};
  std::vector<float>& out = bench::frame();
  const deduv::ImageWindow win{out.data(), 0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4};
  deduv::CameraSettings s;
  s.stopMotion = 0;
  double t = 0;
  for (auto _ : state) {
    pk::CameraU block;
    deduv::makeCameraParams(block, s, t++, 24, bench::kWidth, bench::kHeight);
    deduv::cameraRowsCpu(block, view, win, {0, 0, bench::kWidth, bench::kHeight}, pool);
    benchmark::DoNotOptimize(out.data());
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_CameraRows)->Arg(1)->Arg(2)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: pool (as BM_CameraRows), motion-blur taps.
void BM_CanvasMoveRows(benchmark::State& state) {
  deduv::WorkerPool& pool = poolFor(state);
  const vh::Image a = picture(bench::kWidth, bench::kHeight, 1), b = picture(bench::kWidth, bench::kHeight, 2);
  const pk::ImgDesc d{0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4, {0, 0, 0}};
  std::vector<float>& out = bench::frame();
  const deduv::ImageWindow win{out.data(), 0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4};
  deduv::CanvasMoveSettings s;
  s.motionBlur = state.range(1) > 1;
  s.samples = static_cast<int>(state.range(1));
  int i = 0;
  for (auto _ : state) {
    pk::CanvasMoveU block;
    deduv::makeCanvasMoveParams(block, s, 4 + 0.1 * (i++ % 50), 19, 24, bench::kWidth, bench::kHeight);
    deduv::canvasMoveRowsCpu(block, {a.pixels.data(), d}, {b.pixels.data(), d}, win,
                             {0, 0, bench::kWidth, bench::kHeight}, pool);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(s.motionBlur ? "motion blur" : "sharp");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_CanvasMoveRows)->ArgsProduct({{1, 2, 8, 0}, {1, 9}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(bench::memsetFrame)->Name("BM_MemsetFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: the camera, 1: the canvas move.
void BM_ColdFirstFrame(benchmark::State& state) {
  state.SetLabel(state.range(0) ? "canvas move" : "camera");
  bench::coldFirstFrame(state, state.range(0) ? "canvasmove" : "camera");
}
BENCHMARK(BM_ColdFirstFrame)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's part: sources made first (a host has them), then the bundle,
// the instance and one frame timed.
int coldFrame(const std::string& which) {
  const bool camera = which == "camera";
  if (!camera && which != "canvasmove") return 1;
  vh::Image a = picture(bench::kWidth, bench::kHeight, 1), b = picture(bench::kWidth, bench::kHeight, 2);
  return bench::runColdFrame([&] {
    std::string err;
    auto inst = bench::instance(camera ? "com.tolvane.vellora.camera" : "com.tolvane.vellora.canvasmove", &err);
    if (!inst) return false;
    if (camera) {
      inst->setClipImage("Source", std::move(a));
    } else {
      inst->setClipImage("SourceFrom", std::move(a));
      inst->setClipImage("SourceTo", std::move(b));
      inst->setParam("Transition", 0.5);
    }
    vh::RenderRequest req;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
