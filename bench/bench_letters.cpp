// Vellora Letters: a 20-letter word at 1920 x 1080 through the host on all
// cores, beside a memset of the same frame; and the font list built from
// fontconfig, and one lookup in it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "assets/font_list.h"
#include "assets/letters.h"
#include "assets/letters_render.h"
#include "bench_cold.h"
#include "bench_common.h"
#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"

namespace {

BENCHMARK(bench::memsetFrame)->Name("BM_Memset1080")->Unit(benchmark::kMillisecond)->UseRealTime();

// Every frame draws: a new pose each frame (Frame Repeat 1) and a new time.
void BM_HostLetters20(benchmark::State& state) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.letters", &err);
  if (!inst) return state.SkipWithError(err.c_str());
  inst->setParam("LetterText", std::string("MAGAZINE CUT LETTERS"));
  inst->setParam("FrameRepeat", 1);
  inst->setParam("ShadowOn", state.range(0) != 0);
  vh::RenderRequest req;
  req.preActions = false;
  // The first render loads the tiles and the atlas pages.
  req.time = 1000;
  vh::RenderResult first = inst->render(req);
  if (first.status != kOfxStatOK) return state.SkipWithError("render failed");
  inst->recycle(std::move(first.image));
  double t = 0;
  for (auto _ : state) {
    req.time = t++;
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));  // as a host pools its frame buffers
  }
  state.SetLabel(state.range(0) ? "shadow" : "no shadow");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostLetters20)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Default settings, a new time every frame: Arg 0 as a timeline plays them
// (Frame Repeat 5: a pose is drawn once and copied four times), Arg 1 with
// Frame Repeat 1 (every frame draws).
void BM_HostLettersDefault(benchmark::State& state) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.letters", &err);
  if (!inst) return state.SkipWithError(err.c_str());
  if (state.range(0)) inst->setParam("FrameRepeat", 1);
  vh::RenderRequest req;
  req.preActions = false;
  req.time = 1000;
  vh::RenderResult first = inst->render(req);
  if (first.status != kOfxStatOK) return state.SkipWithError("render failed");
  inst->recycle(std::move(first.image));
  double t = 0;
  for (auto _ : state) {
    req.time = t++;
    vh::RenderResult r = inst->render(req);
    if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    inst->recycle(std::move(r.image));
  }
  state.SetLabel(state.range(0) ? "defaults, every frame drawn" : "defaults");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostLettersDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three passes alone (default settings, a new pose each frame) on pools
// of 1, 2 and 8 threads.
void BM_DrawThreads(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  assets::setLettersAtlasFolderForTesting(std::string(VELLORA_RESOURCES_DIR) + "/vellora-letters-1.1.1/atlas/");
  deduv::WorkerPool pool(int(state.range(0)));
  assets::LettersSettings s;
  s.frameRepeat = 1;
  std::vector<float>& out = bench::frame();
  const deduv::ImageWindow view{out.data(), 0, 0, bench::kWidth, bench::kHeight, bench::kWidth * 4};
  const assets::LettersWindow window{0, 0, bench::kWidth, bench::kHeight};
  assets::LettersCache cache;
  std::vector<assets::LettersPlan> plans;
  for (int i = 0; i < 8; ++i) plans.push_back(assets::planLetters(s, 10 + i, 120, 24, bench::kWidth, bench::kHeight));
  if (plans[0].empty) return state.SkipWithError("no letters");
  assets::renderLettersCpu(plans.back(), view, window, cache, pool);  // the first frame decodes the tiles
  size_t i = 0;
  for (auto _ : state) {
    assets::renderLettersCpu(plans[i++ % plans.size()], view, window, cache, pool);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = pool.threadCount();
  bench::setFrameBytes(state);
}
BENCHMARK(BM_DrawThreads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "letters"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FontListBuild(benchmark::State& state) {
  const std::string suite = std::string(VELLORA_RESOURCES_DIR) + "/vellora-text-fonts";
  size_t n = 0;
  for (auto _ : state) n = assets::buildFontListFrom(suite, assets::systemFontFiles()).size();
  state.counters["faces"] = double(n);
}
BENCHMARK(BM_FontListBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindFont(benchmark::State& state) {
  const auto list = assets::buildFontListFrom(std::string(VELLORA_RESOURCES_DIR) + "/vellora-text-fonts",
                                              assets::systemFontFiles());
  for (auto _ : state) benchmark::DoNotOptimize(assets::findFontIn(list, "dejavu sans", "bold"));
  state.counters["faces"] = double(list.size());
}
BENCHMARK(BM_FindFont)->Unit(benchmark::kMicrosecond);

// The child's part of BM_ColdFirstFrame: bundle, instance, one default frame.
int coldFrame(const std::string& which) {
  if (which != "letters") return 1;
  return bench::runColdFrame([] {
    std::string err;
    auto inst = bench::instance("com.tolvane.vellora.letters", &err);
    if (!inst) return false;
    vh::RenderRequest req;
    req.time = 10;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
