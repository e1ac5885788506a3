// Loading a stage scene runs the director checks on the loading thread: a
// stage whose shots land by 20 s, read with a "duration" of 20 s and with
// the scene's largest, 1e6 s. The two should cost about the same: past the
// last change the checks stop sweeping.
#include <benchmark/benchmark.h>

#include <string>

#include "scene/scene.h"

namespace {

std::string stageScene(const std::string& duration) {
  return "{\"format\": \"velloraworld/0\", \"duration\": " + duration +
         ", \"pieces\": [{\"name\": \"cat\", \"text\": \"cat\"}, {\"name\": \"dog\", \"text\": \"dog\"}, "
         "{\"name\": \"note\", \"text\": \"the plan has five steps\"}], \"stage\": {\"surfaces\": [{\"kind\": "
         "\"table\", \"name\": \"desk\", \"height\": 0.75, \"size\": [3, 1.5]}, {\"kind\": \"wall\"}], \"cards\": ["
         "{\"piece\": \"cat\", \"on\": \"desk\", \"at\": [-0.6, 0]}, {\"piece\": \"dog\", \"on\": \"desk\", \"at\": "
         "[0.6, 0.1]}, {\"piece\": \"note\", \"on\": \"desk\", \"at\": [0, 0.45], \"pose\": \"lie\"}], \"shots\": ["
         "{\"kind\": \"wide\", \"subject\": \"desk\"}, {\"kind\": \"push-in\", \"subject\": \"cat\", \"arrive\": 5}, "
         "{\"kind\": \"push-in\", \"subject\": \"dog\", \"arrive\": 10, \"cut\": true}, {\"kind\": \"orbit\", "
         "\"subject\": \"note\", \"arrive\": 14, \"seconds\": 6}]}}";
}

void BM_LoadStage(benchmark::State& state, const std::string& duration) {
  const std::string text = stageScene(duration);
  for (auto _ : state) {
    auto world = deduv::parseWorld(text, "/nonexistent-vellora-bench/stage.json");
    benchmark::DoNotOptimize(world->warnings.data());
  }
}

BENCHMARK_CAPTURE(BM_LoadStage, duration_20s, std::string("20"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadStage, duration_1e6s, std::string("1000000"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
