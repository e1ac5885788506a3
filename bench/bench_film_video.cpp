// A film with one video layer on a clip of 1280 x 1280 frames (hard links of
// one PNG in a temp folder): the film read from its JSON, folder listing
// included (60 and 600 frames), and a 1920 x 1080 frame composed, prepared
// and rasterised, a new time every iteration, so each frame shows a new
// video frame and pays for its pixels. rss_mb is the process's resident
// size after the case; the memset of the output frame is the baseline.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_cold.h"
#include "bench_common.h"
#include "bench_raster_window.h"
#include "film/document/film_options.h"
#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/frames/compose_frame.h"
#include "film/frames/draw_list.h"
#include "film/vector/tile_frame.h"
#include "platform/picture_codec.h"

namespace {

namespace fs = std::filesystem;

// <temp>/vellora-bench-video-<pid>/<frames>/world.json and its clip/,
// made at first use and removed at exit.
std::string videoFilm(int frames) {
  static const fs::path root = fs::temp_directory_path() / ("vellora-bench-video-" + std::to_string(::getpid()));
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(root, ec);
    });
    return true;
  }();
  (void)cleanup;
  const fs::path dir = root / std::to_string(frames);
  const fs::path film = dir / "world.json";
  if (fs::exists(film)) return film.string();
  fs::create_directories(dir / "clip");
  constexpr int kSide = 1280;
  std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* px = &pixels[(std::size_t(y) * kSide + x) * 4];
      const bool in = std::hypot(x - 640.0, y - 640.0) < 560;
      const bool light = (x / 160 + y / 160) % 2 == 0;
      px[0] = in ? (light ? 220 : 40) : 0;
      px[1] = in ? (light ? 120 : 90) : 0;
      px[2] = in ? (light ? 40 : 200) : 0;
      px[3] = in ? 255 : 0;
    }
  std::string error;
  const fs::path first = dir / "clip/0000.png";
  if (!codec::writePngFile(first.string(), pixels.data(), kSide, kSide, 4, 8, &error)) return {};
  for (int i = 1; i < frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "clip/%04d.png", i);
    fs::create_hard_link(first, dir / name);
  }
  std::FILE* f = std::fopen(film.c_str(), "w");
  if (!f) return {};
  std::fputs(R"({"format": "storyloom/1", "meta": {"duration": 30},
    "layers": [{"id": "v", "video": "clip", "at": [960, 540], "size": 800}]})", f);
  std::fclose(f);
  return film.string();
}

std::shared_ptr<sl::World> readFilm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  sl::Json json;
  std::string error;
  if (!sl::parseJson(text.str(), json, error)) return nullptr;
  return sl::buildWorld(json, path, "");
}

void BM_MemsetFrame(benchmark::State& state) { bench::memsetFrame(state); }
BENCHMARK(BM_MemsetFrame);

// The film read afresh every iteration (the first read decodes the clip's
// first frame; later ones find it in the frame cache).
void BM_VideoFilmRead(benchmark::State& state) {
  const std::string path = videoFilm(int(state.range(0)));
  if (path.empty()) return state.SkipWithError("can't write the clip");
  for (auto _ : state) {
    const auto w = readFilm(path);
    if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
    benchmark::DoNotOptimize(w.get());
  }
  state.counters["rss_mb"] = bench::residentMb();
}
BENCHMARK(BM_VideoFilmRead)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

// A new film frame every iteration, 24 a second: a new video frame each.
void BM_VideoFilmFrame(benchmark::State& state) {
  const auto w = readFilm(videoFilm(int(state.range(0))));
  if (!w || !w->errors.empty()) return state.SkipWithError("the film did not load");
  std::vector<float>& pixels = bench::frame();
  const sl::RasterWindow window = bench::wholeFrame();
  long n = 0;
  for (auto _ : state) {
    const sl::FilmLook look;
    sl::DrawList list;
    sl::renderFilmFrame(*w, double(n++ % state.range(0)) / 24, bench::kWidth, bench::kHeight, &look, list);
    sl::TileFrame frame;
    sl::prepDrawItems(list, list.view, bench::kWidth, bench::kHeight, frame);
    frame.rasterize(pixels.data(), window);
    benchmark::DoNotOptimize(pixels.data());
  }
  bench::setFrameBytes(state);
  state.counters["rss_mb"] = bench::residentMb();
}
BENCHMARK(BM_VideoFilmFrame)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
