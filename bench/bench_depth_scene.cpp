// A depth scene's scenery each frame: the layout of nine layers (only the
// items in reach are visited) and the whole flat frame with the shape
// pictures from their cache, beside a memset of a 1080p frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "scene/depth_scenery.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace {

const char* const kScene = R"({"format": "velloraworld/0",
  "pieces": [{"name": "van", "text": "VAN", "x": 0, "y": -0.1, "textSize": 0.05}],
  "camera": {"stops": [{"name": "road", "hold": 600, "depthScene": {"sky": "#a9d3ec", "subject": "van",
    "layers": [
      {"shapes": ["cloud-1", "cloud-2", "cloud-3"], "depth": -14, "y": 0.19, "size": 0.13, "spacing": 0.3},
      {"shapes": "mountain-1", "depth": -20, "y": 0.06, "size": 0.4, "spacing": 0.3},
      {"note": "far", "shapes": ["hill-2", "hill-3"], "depth": -8, "y": -0.02, "size": 0.55, "spacing": 0.42},
      {"shapes": ["tree-1", "tree-3"], "size": 0.07, "spacing": 0.11, "on": "far"},
      {"note": "near", "shapes": "hill-1", "depth": -3, "y": -0.1, "size": 0.5, "spacing": 0.4},
      {"shapes": ["house-1", "house-2"], "size": 0.085, "spacing": 0.5, "on": "near"},
      {"shapes": ["tree-2", "tree-1"], "size": 0.1, "spacing": 0.24, "on": "near"},
      {"shapes": "M 0 0 L 400 0 L 400 120 L 0 120 Z", "sits": "ground", "fill": false, "y": -0.22, "size": 0.6},
      {"shapes": "bush-1", "sits": "floats", "depth": 2, "y": -0.27, "size": 0.14, "spacing": 0.4}]}}]}})";

const deduv::World& world() {
  static const std::shared_ptr<deduv::World> w = [] {
    deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
    return deduv::parseWorld(kScene, "/bench/depth.json");
  }();
  return *w;
}

void BM_DepthSceneLayout(benchmark::State& state) {
  const deduv::World& w = world();
  if (w.depthScenes.empty()) return state.SkipWithError("the scene did not read");
  double t = 0;
  std::size_t items = 0;
  for (auto _ : state) {
    const auto placed = deduv::depthSceneLayout(w, w.depthScenes[0], t, 16.0 / 9.0);
    items = placed.size();
    benchmark::DoNotOptimize(placed.data());
    t += 1.0 / 24;
  }
  state.counters["items"] = double(items);
}
BENCHMARK(BM_DepthSceneLayout)->Unit(benchmark::kMicrosecond);

// The flat frame with every scenery item's picture (hits of the shape
// picture cache after the first frame).
void BM_DepthSceneFrame(benchmark::State& state) {
  const deduv::World& w = world();
  if (w.depthScenes.empty()) return state.SkipWithError("the scene did not read");
  (void)deduv::buildWorldFrame(w, 0, 24, 1920, 1080, true);  // the pictures made once
  double frames = 0;
  for (auto _ : state) {
    const deduv::FlatFrame f = deduv::buildWorldFrame(w, frames, 24, 1920, 1080, true);
    benchmark::DoNotOptimize(f.items.data());
    frames += 2;
  }
}
BENCHMARK(BM_DepthSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_Memset1080p(benchmark::State& state) {
  std::vector<float> frame(std::size_t(1920) * 1080 * 4);
  for (auto _ : state) {
    std::memset(frame.data(), 0, frame.size() * sizeof(float));
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_Memset1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
