// Figures: reading a crowd of 200 from the bundle's figure kit, posing it at
// one time (what every frame of the World effect does per figure), and the
// whole flat frame of a scene holding it once its parts' pictures are made.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace {

const std::string kCrowd = R"({"format": "velloraworld/0", "pieces": [
  {"figure": "adult", "prop": "flag", "size": 0.9, "crowd": {"count": 200, "rows": 10, "hats": ["party", "none"]},
   "actions": [{"do": "walk", "at": 0, "to": [0.2, 0]}, {"do": "cheer", "at": 2}, {"do": "give", "at": 3},
               {"do": "turn", "at": 4, "to": "left"}]}]})";

std::shared_ptr<deduv::World> crowd() {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  return deduv::parseWorld(kCrowd, "/nonexistent-vellora-bench/scene.json");
}

void BM_ReadCrowd(benchmark::State& state) {
  crowd();
  for (auto _ : state) {
    auto world = crowd();
    benchmark::DoNotOptimize(world->pieces.data());
    state.counters["parts"] = double(world->pieces.size());
  }
}
BENCHMARK(BM_ReadCrowd)->Unit(benchmark::kMillisecond);

void BM_PoseCrowd(benchmark::State& state) {
  const auto world = crowd();
  if (world->figures.empty()) {
    state.SkipWithError("no figure kit in the bundle");
    return;
  }
  std::vector<deduv::FigurePartPose> poses;
  double t = 0;
  for (auto _ : state) {
    world->figures[0].poseAt(t, false, poses);
    benchmark::DoNotOptimize(poses.data());
    t = t > 5 ? 0 : t + 0.04;
  }
  state.counters["parts"] = double(poses.size());
}
BENCHMARK(BM_PoseCrowd)->Unit(benchmark::kMicrosecond);

void BM_CrowdFlatFrame(benchmark::State& state) {
  const auto world = crowd();
  deduv::buildWorldFrame(*world, 0, 24, 1920, 1080, true);  // the parts' pictures made once
  double frame = 0;
  for (auto _ : state) {
    const deduv::FlatFrame f = deduv::buildWorldFrame(*world, frame, 24, 1920, 1080, true);
    benchmark::DoNotOptimize(f.items.data());
    frame = frame > 120 ? 0 : frame + 1;
  }
}
BENCHMARK(BM_CrowdFlatFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
