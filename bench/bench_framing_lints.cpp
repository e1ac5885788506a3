// The framing lints at the end of a load, on scenes built to make their
// scans costly: a video of 1,000,000 s with 600 drawn labels, 4,000 camera
// stops, and word timings over drawings at the scene's point budget. Each
// load should stay well under a second: the scans stop at their sample cap
// and their shared work bound.
#include <benchmark/benchmark.h>

#include <string>

#include "scene/framing_lints.h"
#include "scene/scene.h"

namespace {

std::string words() {
  return "\"words\": [{\"word\": \"one\", \"start\": 0.5}, {\"word\": \"two\", \"start\": 3}]";
}

std::string labelledDrawings(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const std::string x = std::to_string(-0.45 + 0.9 * (i % 10) / 10), y = std::to_string(-0.2 + 0.04 * (i / 10 % 10));
    s += std::string(i ? ",\n" : "") + "{\"name\": \"d" + std::to_string(i) + "\", \"x\": " + x + ", \"y\": " + y +
         ", \"strokes\": [[[0, 0], [0.05, 0], [0.05, 0.03]]], \"labels\": [" +
         "{\"text\": \"ONE\", \"place\": [0.06, 0]}, {\"text\": \"TWO\", \"place\": [0.3, 0.1]}, " +
         "{\"text\": \"THREE\", \"place\": [-0.3, 0], \"leave\": 40}]}";
  }
  return s;
}

// range(0) 0: the whole load; 1: the end lints alone, run again on the
// loaded scene.
void load(benchmark::State& state, const std::string& text) {
  if (state.range(0) == 1) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    for (auto _ : state) {
      world->warnings.clear();
      deduv::lintFraming(*world);
      benchmark::DoNotOptimize(world->warnings.data());
    }
    state.counters["warnings"] = double(world->warnings.size());
    return;
  }
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/scene.json");
    benchmark::DoNotOptimize(world->warnings.data());
    state.counters["warnings"] = double(world->warnings.size());
  }
}

void BM_FramingLongVideo(benchmark::State& state) {
  std::string stops;
  for (int i = 0; i < 10; ++i)
    stops += std::string(i ? ", " : "") + "{\"x\": " + std::to_string(0.1 * i) + ", \"hold\": 3}";
  load(state, "{\"format\": \"velloraworld/0\", \"duration\": 1000000, " + words() + ", \"pieces\": [" +
                  labelledDrawings(200) + "], \"camera\": {\"stops\": [" + stops + "]}}");
}
BENCHMARK(BM_FramingLongVideo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FramingManyStops(benchmark::State& state) {
  std::string stops;
  for (int i = 0; i < 4000; ++i)
    stops += std::string(i ? ", " : "") + "{\"x\": " + std::to_string(0.01 * (i % 50)) + ", \"hold\": 2}";
  load(state, "{\"format\": \"velloraworld/0\", " + words() + ", \"pieces\": [" + labelledDrawings(100) +
                  "], \"camera\": {\"stops\": [" + stops + "]}}");
}
BENCHMARK(BM_FramingManyStops)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FramingDrawingsAtBudget(benchmark::State& state) {
  std::string pieces;
  for (int i = 0; i < 4; ++i)
    pieces += std::string(i ? ", " : "") +
              "{\"hatch\": {\"outline\": [[-0.45, -0.25], [0.45, -0.25], [0.45, 900], [-0.45, 900]], "
              "\"spacing\": 0.001, \"angle\": 0}}";
  load(state, "{\"format\": \"velloraworld/0\", \"duration\": 1000000, " + words() + ", \"pieces\": [" + pieces +
                  "], \"camera\": {\"stops\": [{\"hold\": 5}, {\"x\": 0.2, \"zoom\": 4, \"hold\": 5}]}}");
}
BENCHMARK(BM_FramingDrawingsAtBudget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
