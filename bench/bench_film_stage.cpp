// The stage pass on the perspective fixture film (tests/film/films/stage.json)
// at 1920x1080: a stage frame against the flat frame of the same film and
// times ("x_flat": one stage frame over one flat frame, both taken in the
// same process), and the film's 3D camera at a time (it refits every shot up
// to then) against the whole stage frame ("x_frame": its share of a frame).
// Frames are display lists; rasterising them is another bench's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"
#include "film/frames/frame_builder.h"
#include "film/frames/render_state.h"
#include "film/frames/stage_frame.h"
#include "film/frames/stage_shot_camera.h"

namespace {

constexpr int kW = 1920, kH = 1080;
// Times spread over the film: the book opening, the moves, the cut, dusk.
constexpr double kTimes[] = {0.2, 0.9, 1.8, 2.6, 3.4, 4.0};

const sl::World& film() {
  static const std::shared_ptr<const sl::World> w = [] {
    const std::string path = std::string(VELLORA_FILM_FIXTURES) + "/stage.json";
    sl::Json json;
    std::string error;
    if (!sl::readJsonFile(path, json, error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      std::abort();
    }
    return std::shared_ptr<const sl::World>(sl::buildWorld(json, path, ""));
  }();
  return *w;
}

// Milliseconds per call of f over every time, the best of a few rounds.
template <typename F>
double msPerCall(F&& f) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const auto a = std::chrono::steady_clock::now();
    for (const double t : kTimes) f(t);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    best = std::min(best, ms / double(std::size(kTimes)));
  }
  return best;
}

void stageFrame(double t, sl::DrawList& list) {
  const sl::RenderStateScope keep;
  sl::drawStageFrame(film(), t, kW, kH, list, sl::StageFigureLookups{});
}

void flatFrame(double t, sl::DrawList& list) {
  const sl::RenderStateScope keep;
  sl::buildFrameOps(film(), t, kW, kH, list, 0);
}

void BM_FilmStageFrame(benchmark::State& state) {
  sl::DrawList list;
  std::size_t k = 0;
  for (auto _ : state) {
    stageFrame(kTimes[k++ % std::size(kTimes)], list);
    benchmark::DoNotOptimize(list.ops.data());
  }
  state.counters["ops"] = double(list.ops.size());
  const double stage = msPerCall([&list](double t) { stageFrame(t, list); });
  const double flat = msPerCall([&list](double t) { flatFrame(t, list); });
  state.counters["x_flat"] = stage / std::max(flat, 1e-9);
}
BENCHMARK(BM_FilmStageFrame)->Unit(benchmark::kMillisecond);

void BM_FilmFlatFrame(benchmark::State& state) {
  sl::DrawList list;
  std::size_t k = 0;
  for (auto _ : state) {
    flatFrame(kTimes[k++ % std::size(kTimes)], list);
    benchmark::DoNotOptimize(list.ops.data());
  }
  state.counters["ops"] = double(list.ops.size());
}
BENCHMARK(BM_FilmFlatFrame)->Unit(benchmark::kMillisecond);

void BM_FilmShotCameraAt(benchmark::State& state) {
  std::size_t k = 0;
  for (auto _ : state) {
    const sl::ShotCamera c = sl::shotCameraAt(film(), kTimes[k++ % std::size(kTimes)], kW, kH);
    benchmark::DoNotOptimize(c.distance);
  }
  sl::DrawList list;
  const double camera = msPerCall([](double t) {
    const sl::ShotCamera c = sl::shotCameraAt(film(), t, kW, kH);
    benchmark::DoNotOptimize(c.distance);
  });
  const double frame = msPerCall([&list](double t) { stageFrame(t, list); });
  state.counters["x_frame"] = camera / std::max(frame, 1e-9);
}
BENCHMARK(BM_FilmShotCameraAt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
