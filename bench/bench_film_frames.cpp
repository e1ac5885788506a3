// Film frames at 1920 x 1080, one kind a case: the first film, a whiteboard
// (hand-drawn) film, a sketch film, a components film and a diorama (stage
// pass), each composed, prepared and rasterised on all cores as the World
// effect draws a film frame, a new time every iteration; the raster alone of
// one frame on 1, 2 and 8 threads; the cold first frame (a fresh
// `vellora-film render` process, start to written PNG, with its peak
// resident size). Beside them the World effect's frame of examples/stage
// through the host, its cold first frame, and the memset of the output frame
// every figure is read against.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_cold.h"
#include "bench_common.h"
#include "bench_raster_window.h"
#include "deduv/asset_root.h"
#include "film/document/film_cache.h"
#include "film/document/film_options.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/tile_frame.h"

namespace {

struct FilmKind {
  const char* name;
  const char* path;
};

const FilmKind kFilms[] = {
    {"first film", VELLORA_EXAMPLES_DIR "/first-film/world.json"},
    {"whiteboard", VELLORA_FILMS_DIR "/whiteboard.json"},
    {"sketch", VELLORA_FILMS_DIR "/sketch.json"},
    {"components", VELLORA_FILMS_DIR "/components-1.json"},
    {"diorama", VELLORA_FILMS_DIR "/diorama.json"},
};

std::shared_ptr<const sl::World> film(int kind) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  return sl::loadWorldCached(kFilms[kind].path, "", nullptr);
}

// The film's time of frame n, wrapping at its end.
double frameTime(const sl::World& w, long n) {
  const double fps = w.fps > 0 ? w.fps : 24;
  const long frames = std::max(1L, long(w.duration * fps));
  return double(n % frames) / fps;
}

// Composes and prepares one frame; the raster is the caller's.
void prepFrame(const sl::World& w, double t, sl::TileFrame& frame) {
  const sl::FilmLook look;  // the panel's defaults, as `vellora-film render` draws
  sl::DrawList list;
  sl::renderFilmFrame(w, t, bench::kWidth, bench::kHeight, &look, list);
  sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, frame);
}

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

// A new frame every iteration, in play order, as a timeline plays the film.
void BM_FilmFrame(benchmark::State& state) {
  const auto w = film(int(state.range(0)));
  if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
  std::vector<float>& pixels = bench::frame();
  long n = 0;
  for (auto _ : state) {
    sl::TileFrame frame;
    prepFrame(*w, frameTime(*w, n++), frame);
    frame.rasterize(pixels.data(), bench::wholeFrame());
    benchmark::DoNotOptimize(pixels.data());
  }
  bench::setFrameBytes(state);
  state.SetLabel(kFilms[state.range(0)].name);
}
BENCHMARK(BM_FilmFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// One frame a second into the film, rasterised again and again on a given
// number of threads.
void BM_FilmDrawThreads(benchmark::State& state) {
  const auto w = film(int(state.range(0)));
  if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
  std::vector<float>& pixels = bench::frame();
  sl::TileFrame frame;
  prepFrame(*w, std::min(1.0, w->duration / 2), frame);
  sl::RasterThreads threads;
  threads.count = int(state.range(1));
  for (auto _ : state) {
    frame.rasterize(pixels.data(), bench::wholeFrame(), threads);
    benchmark::DoNotOptimize(pixels.data());
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_FilmDrawThreads)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3);

// A fresh `vellora-film render` of the film's first frame: process start to
// written PNG; rss_mb is the process's peak resident size. The peak comes
// from /usr/bin/time, which forks the tool from its own small process: a
// process spawned from this one would inherit this one's peak at exec.
void BM_FilmColdFirstFrame(benchmark::State& state) {
  namespace fs = std::filesystem;
  const std::string stem = (fs::temp_directory_path() / ("vellora-bench-cold-" + std::to_string(::getpid()))).string();
  const std::string png = stem + ".png", peak = stem + ".rss";
  std::string timer = "/usr/bin/time", format = "-f", kb = "%M", outTo = "-o", peakPath = peak;
  std::string tool = VELLORA_FILM_TOOL, verb = "render", path = kFilms[state.range(0)].path, size = "1920x1080";
  std::string timeFlag = "--time", zero = "0", sizeFlag = "--size", outFlag = "--out", outPath = png;
  char* argv[] = {timer.data(),    format.data(), kb.data(),       outTo.data(),   peakPath.data(),
                  tool.data(),     verb.data(),   path.data(),     timeFlag.data(), zero.data(),
                  sizeFlag.data(), size.data(),   outFlag.data(),  outPath.data(), nullptr};
  const bool timed = access(timer.c_str(), X_OK) == 0;
  char** run = timed ? argv : argv + 5;
  double peakMb = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, run[0], &actions, nullptr, run, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return state.SkipWithError("cannot start vellora-film");
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the render failed");
    state.SetIterationTime(s);
    if (std::FILE* f = timed ? std::fopen(peak.c_str(), "r") : nullptr) {
      double k = 0;
      if (std::fscanf(f, "%lf", &k) == 1) peakMb = k / 1024.0;
      std::fclose(f);
    }
  }
  std::error_code ec;
  fs::remove(png, ec);
  fs::remove(peak, ec);
  state.counters["rss_mb"] = peakMb;
  state.SetLabel(kFilms[state.range(0)].name);
}
BENCHMARK(BM_FilmColdFirstFrame)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A World instance showing examples/stage, whose frames are stage frames.
std::unique_ptr<vh::Instance> stageInstance() {
  return bench::worldInstance(VELLORA_EXAMPLES_DIR "/stage/world.json");
}

// Every iteration a later time, so the frame is drawn, not held.
void BM_WorldStageFrame(benchmark::State& state) {
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES_DIR) + "/tiles");
  auto inst = stageInstance();
  if (!inst) return state.SkipWithError("no World instance");
  vh::RenderRequest req;
  req.time = 24;
  if (!bench::renderRecycled(*inst, req)) return state.SkipWithError("render failed");
  for (auto _ : state) {
    req.time += 5;
    if (!bench::renderRecycled(*inst, req)) return state.SkipWithError("render failed");
  }
  bench::setFrameBytes(state);
}
BENCHMARK(BM_WorldStageFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

void BM_WorldStageColdFirstFrame(benchmark::State& state) { bench::coldFirstFrame(state, "world-stage"); }
BENCHMARK(BM_WorldStageColdFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int coldFrame(const std::string& which) {
  if (which != "world-stage") return 1;
  return bench::runColdFrame([] {
    auto inst = stageInstance();
    if (!inst) return false;
    vh::RenderRequest req;
    req.time = 24;
    return inst->render(req).status == kOfxStatOK;
  });
}

}  // namespace

int main(int argc, char** argv) { return bench::benchMain(argc, argv, coldFrame); }
