// The scene bake of one HD frame: the per-frame decisions for many pieces
// (overrides, shakes, culling, slots, shadows) and the hash of the blocks.
// Sheets and folds come from nowhere, so only the bake itself is measured.
#include <benchmark/benchmark.h>

#include <vector>

#include "deduv/piece_bake.h"

namespace {

deduv::BakeSources quietSources() {
  static const std::vector<pk::TileDesc> tiles(18, pk::TileDesc{512, 512, 0, 0});
  deduv::BakeSources s;
  s.background.sheet = [](const std::string&) { return deduv::PicturePtr(); };
  s.background.tiles = tiles.data();
  s.folds = [](int) -> const deduv::FoldSlot& {
    static const deduv::FoldSlot none{true, {}, 0};
    return none;
  };
  return s;
}

deduv::FlatFrame frameWith(int pieces, bool pictures) {
  deduv::FlatFrame f;
  std::vector<uint8_t> rgba(64 * 64 * 4, 255);
  for (int i = 0; i < pieces; ++i) {
    deduv::FlatItem item;
    item.x = 0.1 + 0.8 * (i % 16) / 15.0;
    item.y = 0.1 + 0.8 * (i / 16 % 16) / 15.0;
    item.size = 0.12;
    item.rotation = i * 7.0;
    item.seed = i;
    if (pictures) item.picture = deduv::pictureFromRgba8(rgba.data(), 64, 64, "");
    f.items.push_back(item);
  }
  return f;
}

void BM_SceneBake(benchmark::State& state) {
  const deduv::FlatFrame flat = frameWith(int(state.range(0)), state.range(1) != 0);
  const deduv::BakeSources sources = quietSources();
  deduv::SceneFrame frame;
  double t = 0;
  for (auto _ : state) {
    deduv::bakeSceneFrame(frame, flat, t, 24, 1920, 1080, sources);
    benchmark::DoNotOptimize(frame.contentHash);
    t += 1;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneBake)->ArgNames({"pieces", "pictures"})->Args({20, 1})->Args({256, 0})->Args({256, 1});

}  // namespace

BENCHMARK_MAIN();
