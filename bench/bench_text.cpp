// Vellora Text at 1920 x 1080 through the host on all cores, beside a memset
// of the same frame: a card drawn anew every frame (new words), and a frame
// whose card the rig reuses (only the composite runs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_common.h"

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

}  // namespace

BENCHMARK_MAIN();
