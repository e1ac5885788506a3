#pragma once
// What the host benchmarks share: the built bundle opened once, a 1080p
// instance of one effect, and the memset of the frame every figure is read
// against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_frame.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace bench {

// The bundle at `path`; a bench without its bundle has nothing to measure.
inline std::unique_ptr<vh::Bundle> openBundleOrAbort(const char* path) {
  std::string err;
  auto opened = vh::Bundle::open(path, &err);
  if (!opened) {
    std::fprintf(stderr, "cannot open the bundle: %s\n", err.c_str());
    std::abort();
  }
  return opened;
}

// The suite's bundle, opened at first use.
inline vh::Bundle& bundle() {
  static std::unique_ptr<vh::Bundle> b = openBundleOrAbort(VELLORA_BUNDLE_DIR);
  return *b;
}

// An instance of `pluginId` at kWidth x kHeight; nullptr with *err set on failure.
inline std::unique_ptr<vh::Instance> instance(const char* pluginId, std::string* err,
                                              const char* context = nullptr) {
  vh::InstanceSettings s;
  if (context) s.context = context;
  s.width = kWidth;
  s.height = kHeight;
  return vh::Instance::create(bundle(), pluginId, s, err);
}

#ifdef VELLORA_UNLISTED_BUNDLE
// A World instance (the tests' bundle of unlisted effects) at kWidth x kHeight
// showing sceneFile; nullptr when it can't be made.
inline std::unique_ptr<vh::Instance> worldInstance(const std::string& sceneFile) {
  static std::unique_ptr<vh::Bundle> world = openBundleOrAbort(VELLORA_UNLISTED_BUNDLE);
  vh::InstanceSettings s;
  s.context = "generator";
  s.width = kWidth;
  s.height = kHeight;
  std::string err;
  auto inst = vh::Instance::create(*world, "com.tolvane.vellora.world", s, &err);
  if (inst) inst->setParam("scenefile", sceneFile);
  return inst;
}
#endif

inline void setFrameBytes(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}

// Renders req and gives the picture back to the host's pool, as hosts reuse
// their frame buffers; false when the render failed.
inline bool renderRecycled(vh::Instance& inst, const vh::RenderRequest& req) {
  vh::RenderResult r = inst.render(req);
  if (r.status != kOfxStatOK) return false;
  inst.recycle(std::move(r.image));
  return true;
}

// The baseline: clearing the shared 1080p float RGBA frame.
inline void memsetFrame(benchmark::State& state) {
  std::vector<float>& f = frame();
  for (auto _ : state) {
    std::memset(f.data(), 0, f.size() * sizeof(float));
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
  }
  setFrameBytes(state);
}

// Seconds of one memset of the shared frame, the best of 30: the baseline
// of the x_memset counters that loops timing themselves report.
inline double memsetSeconds() {
  static const double seconds = [] {
    std::vector<float>& f = frame();
    double best = 1e9;
    for (int k = 0; k < 30; ++k) {
      const auto a = std::chrono::steady_clock::now();
      std::memset(f.data(), 0, f.size() * sizeof(float));
      benchmark::DoNotOptimize(f.data());
      benchmark::ClobberMemory();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    return best;
  }();
  return seconds;
}

}  // namespace bench
