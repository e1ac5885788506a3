// Soft edges at every width, at 1920 x 1080. One soft fill (a wavy blob 400
// pixels across in the middle of the frame) with a ramp from 1 to 1000
// pixels wide, prepared and rasterised on all cores and on one; the blob's
// outline in marker and in chalk and the blob with a watercolour edge, on
// one thread; the blurred-kettle fixture films (a pencil kettle with
// hatching, a lens on it, a house, a cup, a sign and a title; ten such
// kettles; the kettle in marker and in chalk) with every kettle's blur from
// 40 to the widest and far past it, composed, prepared and rasterised as the
// World effect draws a frame; and the gear-kettle films (a kettle the film
// draws itself, about 120 ops, beside unblurred things; ten of them) in
// every medium at blurs of 40, 900 and 1e9, each with its CPU time over the
// same film's at 40 (cpu_x_blur40). Each case reports
// x_memset, its time over a memset of the same float RGBA frame taken in
// the same run, and cpu_x_memset, the CPU time of all its threads over that
// memset: what a busy machine or frames in flight pay. The bake cache is off
// (SL_NOBAKE): every iteration draws the frame as a first frame is drawn,
// not from atlas cells an earlier case or iteration left.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_raster_window.h"
#include "deduv/asset_root.h"
#include "film/document/film_cache.h"
#include "film/document/film_options.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/tile_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Before any frame is prepared: the bake reads the switch once.
const bool kNoBake = [] { return ::setenv("SL_NOBAKE", "1", 1) == 0; }();

// CPU seconds of the whole process, all its threads.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs body once an iteration, timing it by hand, and sets x_memset and
// cpu_x_memset.
template <class Body>
void timed(benchmark::State& state, Body body) {
  const double memset = bench::memsetSeconds();
  double total = 0, cpu = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = processCpuSeconds();
    body();
    cpu += processCpuSeconds() - c0;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  if (state.iterations() > 0) {
    state.counters["x_memset"] = total / double(state.iterations()) / memset;
    state.counters["cpu_x_memset"] = cpu / double(state.iterations()) / memset;
  }
  bench::setFrameBytes(state);
}

sl::OpList softBlob(double feather) {
  auto p = std::make_shared<sl::Path>();
  const int n = 96;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = 200 * (1 + 0.15 * std::sin(5 * a));
    const double x = 960 + r * std::cos(a), y = 540 + r * std::sin(a);
    if (i == 0)
      p->moveTo(x, y);
    else
      p->lineTo(x, y);
  }
  p->close();
  sl::OpList list;
  sl::DrawOp op;
  op.path = p;
  op.color = {0.2f, 0.3f, 0.5f, 1};
  op.feather = feather;
  list.ops.push_back(op);
  return list;
}

// Argument: the ramp's width (the op's feather) in pixels; second argument
// the raster's threads (0: one a hardware thread).
void BM_SoftFill(benchmark::State& state) {
  const sl::OpList list = softBlob(double(state.range(0)));
  std::vector<float>& pixels = bench::frame();
  sl::RasterThreads threads;
  threads.count = int(state.range(1));
  timed(state, [&] {
    sl::TileFrame frame;
    sl::prepDrawItems(list, {}, bench::kWidth, bench::kHeight, frame);
    frame.rasterize(pixels.data(), bench::wholeFrame(), threads);
    benchmark::DoNotOptimize(pixels.data());
  });
}
BENCHMARK(BM_SoftFill)
    ->ArgsProduct({{1, 2, 4, 8, 16, 32, 47, 48, 64, 128, 256, 512, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same blob drawn in a line medium: stroked in marker or chalk (a line
// 8 px wide with a kit's pen wobble and width variation and the medium's
// defaults), or filled with a watercolour edge (the wash of a kit's fill).
enum SoftMedium { kMarker, kChalk, kWatercolour };

sl::OpList softMedium(int medium, double feather) {
  sl::OpList list = softBlob(feather);
  sl::DrawOp& op = list.ops.front();
  op.seed = 11;
  if (medium == kWatercolour) {
    op.edgeAmount = 0.8f;
    op.edgeB = 0.6f;
    op.edgeC = 0.5f;
    op.edgeWidth = 5;
    op.edgeD = 1;
    return list;
  }
  op.stroke = true;
  op.width = 8;
  op.pen = 1.2f;
  op.penB = 0.2f;
  op.strokeStyle = medium == kMarker ? 2 : 3;
  // Pressure, blobs, streaks, dust, darkness and grain as the media give them.
  const float marker[6] = {0.3f, 0.6f, 0.55f, 0, 1, 0.1f}, chalk[6] = {0.5f, 0, 0.4f, 0.5f, 1, 0.8f};
  std::copy_n(medium == kMarker ? marker : chalk, 6, op.styleParams);
  return list;
}

// Arguments: the medium (marker, chalk, watercolour), the ramp's width, and
// the raster's threads (0: one a hardware thread).
void BM_SoftMedia(benchmark::State& state) {
  const sl::OpList list = softMedium(int(state.range(0)), double(state.range(1)));
  std::vector<float>& pixels = bench::frame();
  sl::RasterThreads threads;
  threads.count = int(state.range(2));
  timed(state, [&] {
    sl::TileFrame frame;
    sl::prepDrawItems(list, {}, bench::kWidth, bench::kHeight, frame);
    frame.rasterize(pixels.data(), bench::wholeFrame(), threads);
    benchmark::DoNotOptimize(pixels.data());
  });
  static const char* const kNames[] = {"marker", "chalk", "watercolour"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_SoftMedia)
    ->ArgsProduct({{kMarker, kChalk, kWatercolour}, {1, 8, 32, 47, 48, 64, 128, 256, 512, 1000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A fixture film with every kettle's blur set to blur, and when kit is
// given drawn in that kit, written beside the other temporary files of this
// run.
std::shared_ptr<const sl::World> kettleFilm(const std::string& name, const std::string& blur,
                                            const std::string& kit = "") {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  std::ifstream in(std::string(VELLORA_FILMS_DIR "/") + name + ".json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::regex key("\"blur\": [0-9.e]+");
  if (!std::regex_search(text.str(), key)) return nullptr;
  std::string film = std::regex_replace(text.str(), key, "\"blur\": " + blur);
  if (!kit.empty()) film = std::regex_replace(film, std::regex("\"kit\": \"[a-z-]+\""), "\"kit\": \"" + kit + "\"");
  const std::string kitName = std::filesystem::path(kit).filename().string();
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vellora-bench-" + name + (kit.empty() ? "" : "-" + kitName) + "-" + blur + ".json");
  std::ofstream(path, std::ios::binary) << film;
  return sl::loadWorldCached(path.string(), "", nullptr);
}

const char* const kBlurs[] = {"40", "100", "300", "960", "1e9"};

// One frame a second into a film: composed, prepared and rasterised on all
// cores, as `vellora-film render` draws it (second argument 0), or its
// raster alone on one thread (1).
void blurredKettles(benchmark::State& state, const std::string& name, const std::string& kit = "") {
  const auto w = kettleFilm(name, kBlurs[state.range(0)], kit);
  if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
  std::vector<float>& pixels = bench::frame();
  const sl::FilmLook look;
  auto prep = [&](sl::TileFrame& frame) {
    sl::DrawList list;
    sl::renderFilmFrame(*w, 1.0, bench::kWidth, bench::kHeight, &look, list);
    sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, frame);
  };
  if (state.range(1) == 0) {
    timed(state, [&] {
      sl::TileFrame frame;
      prep(frame);
      frame.rasterize(pixels.data(), bench::wholeFrame());
      benchmark::DoNotOptimize(pixels.data());
    });
  } else {
    sl::TileFrame frame;
    prep(frame);
    timed(state, [&] {
      frame.rasterize(pixels.data(), bench::wholeFrame(), {1, {}});
      benchmark::DoNotOptimize(pixels.data());
    });
  }
  state.SetLabel(std::string("blur ") + kBlurs[state.range(0)]);
}

void BM_BlurredKettle(benchmark::State& state) { blurredKettles(state, "blurred-kettle"); }
BENCHMARK(BM_BlurredKettle)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();

// Ten kettles, each as blurred.
void BM_BlurredKettles(benchmark::State& state) { blurredKettles(state, "blurred-kettles"); }
BENCHMARK(BM_BlurredKettles)->ArgsProduct({{0, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();

// The kettle drawn in marker (the whiteboard kit) and in chalk (the
// chalkboard kit): their strokes in the kit's medium, blurred.
void BM_BlurredKettleMarker(benchmark::State& state) { blurredKettles(state, "blurred-kettle", "whiteboard"); }
BENCHMARK(BM_BlurredKettleMarker)->ArgsProduct({{0, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_BlurredKettleChalk(benchmark::State& state) { blurredKettles(state, "blurred-kettle", "chalkboard"); }
BENCHMARK(BM_BlurredKettleChalk)->ArgsProduct({{0, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();

// The gear kettle drawn in each medium: its own flat kit (plain fills and
// strokes), pencil (the sketchbook kit), marker (whiteboard), chalk
// (chalkboard) and watercolour edges (the fixtures' wash kit).
const char* const kMedia[] = {"plain", "pencil", "marker", "chalk", "watercolour"};
const char* const kGearBlurs[] = {"40", "900", "1e9"};

std::string mediumKit(int medium) {
  switch (medium) {
    case 1:
      return "pencil-sketchbook";
    case 2:
      return "whiteboard";
    case 3:
      return "chalkboard";
    case 4:
      return VELLORA_FILMS_DIR "/gear-wash";
    default:
      return "";
  }
}

// One frame a second into a gear-kettle film, composed, prepared and
// rasterised on all cores as `vellora-film render` draws it. Reports
// cpu_s, its CPU seconds (all threads), and cpu_x_blur40, those over the
// same film and medium at a blur of 40, measured first in the same run.
void gearKettles(benchmark::State& state, const std::string& name) {
  static double at40[2][5] = {};
  const int medium = int(state.range(0)), blur = int(state.range(1));
  const auto w = kettleFilm(name, kGearBlurs[blur], mediumKit(medium));
  if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
  std::vector<float>& pixels = bench::frame();
  const sl::FilmLook look;
  double cpu = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = processCpuSeconds();
    sl::DrawList list;
    sl::renderFilmFrame(*w, 1.0, bench::kWidth, bench::kHeight, &look, list);
    sl::TileFrame frame;
    sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, frame);
    frame.rasterize(pixels.data(), bench::wholeFrame());
    benchmark::DoNotOptimize(pixels.data());
    cpu += processCpuSeconds() - c0;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  if (state.iterations() == 0) return;
  cpu /= double(state.iterations());
  double& base = at40[name == "gear-kettles" ? 1 : 0][medium];
  if (blur == 0) base = cpu;
  state.counters["cpu_s"] = cpu;
  if (base > 0) state.counters["cpu_x_blur40"] = cpu / base;
  state.SetLabel(std::string(kMedia[medium]) + ", blur " + kGearBlurs[blur]);
}

void BM_GearKettle(benchmark::State& state) { gearKettles(state, "gear-kettle"); }
BENCHMARK(BM_GearKettle)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1);

// Ten gear kettles, every part of each blurred alike, in their flat kit.
void BM_GearKettles(benchmark::State& state) { gearKettles(state, "gear-kettles"); }
BENCHMARK(BM_GearKettles)->ArgsProduct({{0}, {0, 2}})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

}  // namespace

BENCHMARK_MAIN();
