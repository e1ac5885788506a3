// The text macro: the whole expression run at one time (controls written,
// every expression and link, warm), and the BAFade tool graph at 1080p on
// the CPU rig, beside a memset of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_common.h"
#include "bench_text_rig.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/rig_graph.h"
#include "macro/text_body.h"
#include "macro/text_controls.h"
#include "macro/text_ink.h"
#include "macro/text_rig.h"

namespace {

// Times the stages behind a text card separately: the expression run, one tool graph node, and the
// body and ink layers. Each case enters withState once and loops inside the callback, so the entry
// stays out of the figure. Controls and prefs go to the bridge first, runExpressions works from
// them, and only then is the graph or the card geometry taken from it.
macro::TextRig& loadedRig() { return bench::loadedTextRig("textrig"); }

void BM_MacroEval(benchmark::State& state) {
  macro::TextRig& rig = loadedRig();
  rig.withState([&](macro::TextRigState& s) {
    const macro::TextSettings settings;
    for (auto _ : state) {
      // Written on each pass although the settings never change, so the figure covers the writes
      // as well as the run.
      macro::applyTextControls(s.bridge, settings);
      macro::setExpressionPrefs(s.bridge, bench::kWidth, bench::kHeight, 25, 12, 250);
      if (macro::runExpressions(s.bridge) != 0) state.SkipWithError("expression errors");
    }
  });
}
BENCHMARK(BM_MacroEval)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BAFadeCpuRig(benchmark::State& state) {
  macro::TextRig& rig = loadedRig();
  rig.withState([&](macro::TextRigState& s) {
    macro::applyTextControls(s.bridge, macro::TextSettings{});
    macro::setExpressionPrefs(s.bridge, bench::kWidth, bench::kHeight, 25, 12, 250);
    // Run ahead of the loop, which keeps the expressions out of the BAFade figure.
    macro::runExpressions(s.bridge);
    deduv::RigBackend& backend = deduv::cpuRigFor(deduv::workerPool());
    for (auto _ : state) {
      // A new graph on each pass: its construction is timed, and nothing an earlier graph object
      // held carries over.
      macro::RigGraph graph(s.toolLiterals, s.bridge, bench::kWidth, bench::kHeight, 0, 0, bench::kWidth,
                            bench::kHeight, backend);
      benchmark::DoNotOptimize(macro::evalRigNode(graph, "BAFade"));
    }
  });
  state.SetBytesProcessed(state.iterations() * bench::kFrameBytes);
}
BENCHMARK(BM_BAFadeCpuRig)->Unit(benchmark::kMillisecond)->UseRealTime();

// The card's CPU layers at 1080p for the default card: body and ink drawn
// anew every time (keys dropped), then reused (body copied, lines and ink laid).
void cardLayers(benchmark::State& state, bool redraw) {
  macro::TextRig& rig = loadedRig();
  rig.withState([&](macro::TextRigState& s) {
    macro::TextSettings settings;
    settings.line2 = "a second line";
    macro::applyTextControls(s.bridge, settings);
    macro::setExpressionPrefs(s.bridge, bench::kWidth, bench::kHeight, 25, 30, 250);
    macro::runExpressions(s.bridge);
    const macro::CardGeometry g = macro::readCardGeometry(s.bridge);
    // Frame fractions become pixels, widened by 200 on each side. At width 1920 a blbX of 0.05
    // gives 96 - 200 = -104, so the box may reach outside the frame; it is not clamped here.
    const macro::CardBox box{int32_t(bench::kWidth * g.blbX) - 200, int32_t(bench::kHeight * g.blbY) - 200,
                             int32_t(bench::kWidth * g.brtX) + 200, int32_t(bench::kHeight * g.brtY) + 200};
    macro::RgbaPlane body;
    for (auto _ : state) {
      // Cleared on every pass, since the keys stay in the rig's state and would let the next pass
      // reuse the layers.
      if (redraw) {
        s.bodyKey.clear();
        s.inkKey.clear();
      }
      macro::drawCardBody(s, bench::kWidth, bench::kHeight, box, g, deduv::workerPool(), body);
      // Goes second, onto the plane drawCardBody has just filled, with the same box and geometry
      // so that ink and body line up.
      macro::drawTextInk(s, settings, bench::kWidth, bench::kHeight, box, g, 30, "", deduv::workerPool(), body);
      benchmark::DoNotOptimize(body.rgba.data());
    }
  });
  state.SetBytesProcessed(state.iterations() * bench::kFrameBytes);
}
void BM_CardLayersDrawn(benchmark::State& state) { cardLayers(state, true); }
void BM_CardLayersReused(benchmark::State& state) { cardLayers(state, false); }
BENCHMARK(BM_CardLayersDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CardLayersReused)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(bench::memsetFrame)->Name("BM_MemsetFrame")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
