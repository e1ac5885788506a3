// Vellora Text at 1920 x 1080 through the host on all cores, beside a memset
// of the same frame: a card drawn anew every frame (new words), and a frame
// whose card the rig reuses (only the composite runs); a new card drawn and
// composited without the host on pools of 1, 2 and 8 threads, and the cold
// first frame of a fresh process.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench_cold.h"
#include "bench_common.h"
#include "bench_text_rig.h"
#include "deduv/worker_pool.h"
#include "macro/text_controls.h"
#include "macro/text_rig.h"

namespace {

BENCHMARK(bench::memsetFrame)->Name("BM_Memset1080")->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1080p instance of type 0 (deduv strip) or 4 (title card), words written
// on, after its first render (which reads the macro, fonts and textures).
std::unique_ptr<vh::Instance> prepared(benchmark::State& state, const vh::RenderRequest& req) {
  std::string err;
  auto inst = bench::instance("com.tolvane.vellora.text", &err);
  if (!inst) {
    state.SkipWithError(err.c_str());
    return nullptr;
  }
  inst->setParam("Type", int(state.range(0)));
  inst->setParam("Line1", std::string("Hello"));
  inst->setParam("Line2", std::string("world"));
  inst->setParam("WriteOn", true);
  if (!bench::renderRecycled(*inst, req)) {
    state.SkipWithError("render failed");
    return nullptr;
  }
  state.SetLabel(state.range(0) == 4 ? "title card" : "deduv strip");
  return inst;
}

vh::RenderRequest frame40() {
  vh::RenderRequest req;
  req.preActions = false;
  req.time = 40;
  return req;
}

void BM_HostTextNewCard(benchmark::State& state) {
  const vh::RenderRequest req = frame40();
  auto inst = prepared(state, req);
  if (!inst) return;
  int n = 0;
  for (auto _ : state) {
    inst->setParam("Line2", "world " + std::to_string(n++));  // new words: a new card
    if (!bench::renderRecycled(*inst, req)) return state.SkipWithError("render failed");
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostTextNewCard)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostTextReusedCard(benchmark::State& state) {
  const vh::RenderRequest req = frame40();
  auto inst = prepared(state, req);
  if (!inst) return;
  for (auto _ : state)
    if (!bench::renderRecycled(*inst, req)) return state.SkipWithError("render failed");
  bench::setFrameBytes(state);
}
BENCHMARK(BM_HostTextReusedCard)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// As BM_HostTextNewCard without the host: the rig draws a new card (new
// words every iteration) and composites it onto the frame, both on a pool
// of range(1) threads. range(0): the type, as there.
void BM_DrawThreads(benchmark::State& state) {
  macro::TextRig& rig = bench::loadedTextRig("text");
  deduv::WorkerPool pool(int(state.range(1)));
  macro::TextSettings s;
  s.type = int(state.range(0));
  s.line1 = "Hello";
  s.line2 = "world";
  s.writeOn = true;
  std::vector<float>& out = bench::frame();
  const ptrdiff_t stride = ptrdiff_t(bench::kWidth) * 4;
  // The first card reads the fonts and textures.
  if (!rig.render(s, 40, 120, 24, bench::kWidth, bench::kHeight, nullptr, &pool))
    return state.SkipWithError("no card");
  int n = 0;
  for (auto _ : state) {
    s.line2 = "world " + std::to_string(n++);
    macro::TextRenderInfo info;
    const macro::TextFrame* card = rig.render(s, 40, 120, 24, bench::kWidth, bench::kHeight, &info, &pool);
    if (!card || info.reused) return state.SkipWithError(card ? "card reused" : "no card");
    card->compositeOnto(out.data(), 0, 0, bench::kWidth, bench::kHeight, stride, pool);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(state.range(0) == 4 ? "title card" : "deduv strip");
  state.counters["threads"] = pool.threadCount();
  bench::setFrameBytes(state);
}
BENCHMARK(BM_DrawThreads)->ArgsProduct({{0, 4}, {1, 2, 8}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "text"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's part of BM_ColdFirstFrame: bundle, instance, one default frame
// (the default card, at frame 40 as the host cases).
int coldFrame(const std::string& which) {
  if (which != "text") return 1;
  return bench::runColdFrame([] {
    std::string err;
    auto inst = bench::instance("com.tolvane.vellora.text", &err);
    if (!inst) return false;
    vh::RenderRequest req;
    req.time = 40;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
