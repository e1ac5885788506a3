// Texture marks of one part, generated uncached (argument: the kind, in the
// order of kKinds), and a cache hit for the same fill: what a part's marks
// cost on the first frame that shows them and on every later one. The part is
// a 300 x 200 ellipse with marks of size 13, as on a 1080-line stage.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "film/frames/texture_marks.h"

namespace {

const std::vector<std::string> kKinds = {"leaves", "bark",  "grain",  "hatch", "stipple", "moss",
                                         "grass",  "stone", "rivets", "tiles", "brick"};

sl::Path shape() {
  sl::Path p;
  p.addEllipse(150, 100, 150, 100);
  return p;
}

void BM_TextureFill(benchmark::State& state) {
  const std::string& kind = kKinds[std::size_t(state.range(0))];
  const sl::Path p = shape();
  std::uint64_t steps = 0;
  for (auto _ : state) {
    sl::TextureMarks m = sl::textureFill(p, kind, 13, 1, 7, {-0.7071, -0.7071}, 45, &steps);
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(kind);
  state.counters["steps"] = double(steps);
}
BENCHMARK(BM_TextureFill)->DenseRange(0, 10);

void BM_TextureFillCacheHit(benchmark::State& state) {
  const sl::Path p = shape();
  sl::cachedTextureFill(p, "leaves", 13, 1, 7, {-0.7071, -0.7071}, 45);
  for (auto _ : state) {
    sl::TextureMarks m = sl::cachedTextureFill(p, "leaves", 13, 1, 7, {-0.7071, -0.7071}, 45);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_TextureFillCacheHit);

}  // namespace

BENCHMARK_MAIN();
