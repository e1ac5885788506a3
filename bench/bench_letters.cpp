// Vellora Letters: a 20-letter word at 1920 x 1080 through the host on all
// cores, beside a memset of the same frame; and the font list built from
// fontconfig, and one lookup in it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "assets/font_list.h"
#include "bench_common.h"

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
  if (inst->render(req).status != kOfxStatOK) return state.SkipWithError("render failed");
  double t = 0;
  for (auto _ : state) {
    req.time = t++;
    if (inst->render(req).status != kOfxStatOK) return state.SkipWithError("render failed");
  }
  state.SetLabel(state.range(0) ? "shadow" : "no shadow");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostLetters20)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

BENCHMARK_MAIN();
