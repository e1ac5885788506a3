// Vellora Multi-Input: five 1920 x 1080 inputs stacked through the host on
// all cores (output buffers pooled as a host does), against the memset of
// the output frame.
#include <benchmark/benchmark.h>

#include "bench_common.h"

namespace {

vh::Bundle& unlistedBundle() {
  static std::unique_ptr<vh::Bundle> b = bench::openBundleOrAbort(VELLORA_UNLISTED_BUNDLE);
  return *b;
}

// Source opaque; each element covers the frame with its own partly
// transparent noise, so every layer takes part in every pixel.
vh::Image layer(uint32_t seed, bool opaque) {
  vh::Image img = vh::Image::make(bench::kWidth, bench::kHeight);
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    const uint32_t h = bench::mix(uint32_t(i / 4) * 2654435761u + seed);
    const float a = opaque ? 1.0f : float(h & 0xff) / 255.0f;
    img.pixels[i] = a * float((h >> 8) & 0xff) / 255.0f;
    img.pixels[i + 1] = a * float((h >> 16) & 0xff) / 255.0f;
    img.pixels[i + 2] = a * float(h >> 24) / 255.0f;
    img.pixels[i + 3] = a;
  }
  return img;
}

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

void BM_MultiInFiveLayers(benchmark::State& state) {
  vh::InstanceSettings s;
  s.context = "general";
  s.width = bench::kWidth;
  s.height = bench::kHeight;
  std::string err;
  auto inst = vh::Instance::create(unlistedBundle(), "com.tolvane.vellora.multiin", s, &err);
  if (!inst) return state.SkipWithError(err.c_str());
  const char* clips[5] = {"Source", "Element2", "Element3", "Element4", "Element5"};
  for (int i = 0; i < 5; ++i) inst->setClipImage(clips[i], layer(uint32_t(i) * 977u, i == 0));
  vh::RenderRequest req;
  inst->recycle(inst->render(req).image);
  for (auto _ : state) {
    vh::RenderResult r = inst->render(req);
    benchmark::DoNotOptimize(r.status);
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_MultiInFiveLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
