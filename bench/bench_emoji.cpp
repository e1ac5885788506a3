// Vellora Emojis: cutting a 768 x 768 frame into a picture (premultiply,
// flip, outline, box) beside a memset of its bytes, and whole renders of the
// effect through the host beside a memset of the output frame; the emoji's
// scene draw on pools of 1, 2 and 8 threads, and the cold first frame of a
// fresh process.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/emoji_library.h"
#include "assets/emoji_pixels.h"
#include "bench_cold.h"
#include "bench_common.h"
#include "bench_draw_threads.h"
#include "deduv/asset_root.h"
#include "deduv/element_settings.h"
#include "deduv/flat_frame.h"

namespace {

std::vector<uint8_t> disc(int side) {
  std::vector<uint8_t> px(size_t(side) * size_t(side) * 4, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x - side / 2.0, dy = y - side / 2.0;
      if (dx * dx + dy * dy > side * side * 0.16) continue;
      uint8_t* p = &px[(size_t(y) * size_t(side) + size_t(x)) * 4];
      p[0] = 255, p[1] = 204, p[2] = 77, p[3] = 255;
    }
  return px;
}

void BM_MemsetFrame768(benchmark::State& state) {
  std::vector<uint8_t> dst(size_t(768) * 768 * 4);
  for (auto _ : state) {
    std::memset(dst.data(), int(state.iterations() & 1), dst.size());
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_MemsetFrame768);

void BM_PictureFromPixels768(benchmark::State& state) {
  const std::vector<uint8_t> px = disc(768);
  const int maxSide = int(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(deduv::pictureFromPixels(px.data(), 768, 768, 768 * 4, maxSide, "b"));
}
BENCHMARK(BM_PictureFromPixels768)->Arg(0)->Arg(96);

void BM_MemsetOutput1080(benchmark::State& state) {
  std::vector<float> dst(size_t(1920) * 1080 * 4);
  for (auto _ : state) {
    std::memset(dst.data(), int(state.iterations() & 1), dst.size() * sizeof(float));
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_MemsetOutput1080);

// Each iteration renders a new time, so frames are drawn, not held.
void BM_EmojiRender1080(benchmark::State& state) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.emoji", &err, "generator");
  if (!inst) {
    state.SkipWithError(err.c_str());
    return;
  }
  // The instance's first frame stays out of the figure: it fills a fresh
  // output and hold, where later frames reuse the ones given back.
  double t = 0;
  vh::RenderRequest first;
  if (!bench::renderRecycled(*inst, first)) return state.SkipWithError("render failed");
  for (auto _ : state) {
    vh::RenderRequest req;
    t += 10;
    req.time = t;
    if (!bench::renderRecycled(*inst, req)) return state.SkipWithError("render failed");
  }
}
BENCHMARK(BM_EmojiRender1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default emoji's first frame in the default scene (one bake outside the
// loop) drawn on pools of 1, 2 and 8 threads.
void BM_DrawThreads(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  std::string error;
  const deduv::PicturePtr picture = deduv::emojis::emojiFrame("1f4a1", 0, &error);
  if (!picture) return state.SkipWithError(error.c_str());
  const deduv::FlatFrame flat = deduv::elementFlatFrame(ElementSettings{}, picture, bench::kWidth, bench::kHeight);
  bench::drawBakedFrame(state, int(state.range(0)), flat, 0, bench::kWidth, bench::kHeight);
}
BENCHMARK(BM_DrawThreads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "emoji"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's part of BM_ColdFirstFrame: bundle, instance, one default frame.
int coldFrame(const std::string& which) {
  if (which != "emoji") return 1;
  return bench::runColdFrame([] {
    std::string err;
    auto inst = bench::instance("com.tolvane.vellora.emoji", &err, "generator");
    if (!inst) return false;
    vh::RenderRequest req;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
