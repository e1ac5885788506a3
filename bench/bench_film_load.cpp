// Loading a film: a generated film of 2,000 layers read, parsed and built
// (the cache bumped each time, so every load builds), in bytes a second; and
// a cache hit (two stats, one key, one look-up) beside a bare stat of the
// same file, the floor a hit can't go below.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "film/document/film_cache.h"

namespace {

// Four kinds of layer take turns by i % 4, so the 2,000 layers filmPath asks for hold 500 of each.
std::string generatedFilm(int layers) {
  std::string s = R"({"format": "storyloom/1", "meta": {"size": [1920, 1080], "fps": 24, "kind": "diagram"},)"
                  "\n \"layers\": [\n";
  for (int i = 0; i < layers; ++i) {
    const std::string n = std::to_string(i);
    if (i) s += ",\n";
    switch (i % 4) {
      case 0:
        s += R"(  {"id": "cup-)" + n + R"(", "draw": "cup", "at": [)" + std::to_string(i % 1920) +
             R"(, 500], "size": 120, "turn": -12.5, "depth": 2, "idle": "bob sway", "drawOn": {"pace": 1.5}})";
        break;
      case 1:
        // A label's parent is the cup just before it: i % 4 is 1 here, so i - 1 was a case 0, as
        // label-5 hangs on cup-4.
        s += R"(  {"id": "label-)" + n + R"(", "text": "Label number )" + n +
             R"(", "style": "tag", "at": [40, 60], "parent": "cup-)" + std::to_string(i - 1) + R"(", "role": "ink"})";
        break;
      case 2:
        s += R"(  {"id": "clock-)" + n + R"(", "component": "clock", "dials": {"speed": 2}, "screen": [0.1, 0.2]})";
        break;
      default:
        s += R"(  {"id": "tree-)" + n + R"(", "draw": "tree", "feet": [)" + std::to_string(i % 1920) +
             R"(, 900], "size": 300, "facing": "left", "material": "deduv", "roles": {"crown": "accent"}})";
    }
  }
  return s + "\n ]\n}\n";
}

// Writes the file on the first call and returns the same path after that. The process id in the
// name keeps runs side by side from overwriting each other's film.
const std::string& filmPath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("bench-film-" + std::to_string(::getpid()) + ".json")).string();
    // The unnamed stream closes at the end of this statement, so the text is flushed before a
    // caller sizes or loads the file.
    std::ofstream(p, std::ios::binary) << generatedFilm(2000);
    return p;
  }();
  return path;
}

void BM_FilmLoadWorld(benchmark::State& state) {
  const std::string& path = filmPath();
  const auto bytes = std::int64_t(std::filesystem::file_size(path));
  sl::FilmLook look;
  for (auto _ : state) {
    sl::bumpWorldGeneration();
    const auto film = sl::loadWorld(path, look);
    // Must match the count filmPath generates.
    if (film->layers.size() != 2000) state.SkipWithError("the film did not load whole");
    benchmark::DoNotOptimize(film.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_FilmLoadWorld)->Unit(benchmark::kMillisecond);

void BM_FilmCacheHit(benchmark::State& state) {
  const std::string& path = filmPath();
  sl::FilmLook look;
  // Fills the cache untimed; the loop then repeats the same path and look with no bump between.
  sl::loadWorld(path, look);
  for (auto _ : state) benchmark::DoNotOptimize(sl::loadWorld(path, look).get());
}
BENCHMARK(BM_FilmCacheHit);

void BM_FilmBareStat(benchmark::State& state) {
  const std::string& path = filmPath();
  struct stat st;
  for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}
BENCHMARK(BM_FilmBareStat);

}  // namespace

// Written out in place of BENCHMARK_MAIN so the temporary film can be deleted after the last
// benchmark. If a filter ran none that use it, filmPath writes the file here and it is removed at
// once.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(filmPath().c_str());
  return 0;
}
