// Vellora World: a scene of 20 pictures and texts drawn at 1920 x 1080
// through the host on all cores (a drawn frame, a frame from the hold, and
// the first frame of a new instance), the flat frame built alone, the drawn
// frame's scene draw on pools of 1, 2 and 8 threads (and on 8 writing the
// hold's copy too), the cold first frame of a fresh process, and the memset
// of the output frame every figure is read against.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_cold.h"
#include "bench_common.h"
#include "bench_draw_threads.h"
#include "deduv/asset_root.h"
#include "platform/picture_codec.h"
#include "scene/scene.h"
#include "scene/world_frame.h"

namespace {

namespace fs = std::filesystem;

// The run's own folder, removed when the program ends.
const fs::path& sceneFolder() {
  static const fs::path dir = fs::temp_directory_path() / ("vellora-bench-world-" + std::to_string(::getpid()));
  return dir;
}

// Ten pictures and ten captions spread over one screen, written once.
const std::string& sceneFile() {
  static const std::string path = [] {
    const fs::path& dir = sceneFolder();
    fs::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(sceneFolder(), ec);
    });
    std::vector<uint8_t> px(size_t(400) * 300 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(bench::mix(uint32_t(i / 3 / 40)) & 0xff);
    std::string error;
    std::string pieces;
    for (int i = 0; i < 10; ++i) {
      const std::string name = "p" + std::to_string(i) + ".png";
      codec::writePngFile((dir / name).string(), px.data(), 400, 300, 3, 8, &error);
      const double x = -0.4 + 0.2 * (i % 5), y = i < 5 ? 0.12 : -0.1;
      pieces += "{\"picture\": \"" + name + "\", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
                ", \"size\": 0.15, \"rotation\": " + std::to_string(i * 3 - 12) + "},\n";
      pieces += "{\"text\": \"Caption " + std::to_string(i) + "\", \"caption\": false, \"textSize\": 0.02, \"x\": " +
                std::to_string(x) + ", \"y\": " + std::to_string(y - 0.08) + "}" + (i < 9 ? ",\n" : "\n");
    }
    std::ofstream((dir / "world.json").string())
        << "{\"format\": \"velloraworld/0\", \"duration\": 100, \"deduv\": {\"sheetColor\": \"#e9dcc0\"},\n"
        << "\"pieces\": [\n" << pieces << "]}\n";
    return (dir / "world.json").string();
  }();
  return path;
}

std::unique_ptr<vh::Instance> worldInstance() { return bench::worldInstance(sceneFile()); }

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

// Renders req into a recycled frame; fails the case on a failed render.
bool renderRecycled(benchmark::State& state, vh::Instance& inst, const vh::RenderRequest& req) {
  if (bench::renderRecycled(inst, req)) return true;
  state.SkipWithError("render failed");
  return false;
}

// Every iteration a new stop-motion step: the frame is drawn, not held.
void BM_WorldDrawnFrame(benchmark::State& state) {
  auto inst = worldInstance();
  if (!inst) return state.SkipWithError("no World instance");
  vh::RenderRequest req;
  if (!renderRecycled(state, *inst, req)) return;  // the cold frame stays out of the figure
  for (auto _ : state) {
    req.time += 4;
    if (!renderRecycled(state, *inst, req)) return;
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_WorldDrawnFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldHoldHit(benchmark::State& state) {
  auto inst = worldInstance();
  if (!inst) return state.SkipWithError("no World instance");
  if (!renderRecycled(state, *inst, {})) return;
  for (auto _ : state)
    if (!renderRecycled(state, *inst, {})) return;
  bench::setFrameBytes(state);
}
BENCHMARK(BM_WorldHoldHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new instance and its first frame; the scene, pictures and texts come
// from the process caches after the first iteration.
void BM_WorldFirstFrameOfAnInstance(benchmark::State& state) {
  for (auto _ : state) {
    auto inst = worldInstance();
    if (!inst) return state.SkipWithError("no World instance");
    benchmark::DoNotOptimize(inst->render({}).status);
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_WorldFirstFrameOfAnInstance)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_BuildWorldFrame(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const deduv::WorldPtr world = deduv::loadWorldCached(sceneFile());
  double frames = 0;
  for (auto _ : state) {
    frames += 4;
    benchmark::DoNotOptimize(
        deduv::buildWorldFrame(*world, frames, 24, bench::kWidth, bench::kHeight, true).items.size());
  }
}
BENCHMARK(BM_BuildWorldFrame)->Unit(benchmark::kMicrosecond);

// The scene's first frame (one build and bake outside the loop) drawn on
// pools of 1, 2 and 8 threads.
void BM_DrawThreads(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const deduv::WorldPtr world = deduv::loadWorldCached(sceneFile());
  if (!world || !world->errors.empty()) return state.SkipWithError("the scene did not load");
  const deduv::FlatFrame flat = deduv::buildWorldFrame(*world, 0, 24, bench::kWidth, bench::kHeight, true);
  bench::drawBakedFrame(state, int(state.range(0)), flat, 0, bench::kWidth, bench::kHeight);
}
BENCHMARK(BM_DrawThreads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

// The same draw on the whole pool writing the hold's copy too: beside
// BM_DrawThreads/8, what a drawn frame pays for keeping itself.
void BM_HeldDraw(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  const deduv::WorldPtr world = deduv::loadWorldCached(sceneFile());
  if (!world || !world->errors.empty()) return state.SkipWithError("the scene did not load");
  const deduv::FlatFrame flat = deduv::buildWorldFrame(*world, 0, 24, bench::kWidth, bench::kHeight, true);
  bench::drawBakedFrame(state, int(state.range(0)), flat, 0, bench::kWidth, bench::kHeight, true);
}
BENCHMARK(BM_HeldDraw)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_ColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "world"); }
BENCHMARK(BM_ColdFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child's part of BM_ColdFirstFrame: the scene and its pictures are
// written first (a user has them on disk), then the bundle, the instance and
// one frame are timed.
int coldFrame(const std::string& which) {
  if (which != "world") return 1;
  sceneFile();
  return bench::runColdFrame([] {
    auto inst = worldInstance();
    if (!inst) return false;
    vh::RenderRequest req;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
