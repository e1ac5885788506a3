// The CPU draw of one HD scene frame on the shared pool: a sheet with 20 torn
// pieces carrying 512 x 512 pictures with traced outlines and shadows, with
// the print pass and the background blur each on or off, beside a memset of
// the same frame (bytes/s, so the ratio reads directly). The frame is filled
// by hand; the tiles come from the build's bundle when it is there, else the
// tile library's grey stand-ins (the label says which).
#include <benchmark/benchmark.h>

#include "bench_frame.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/picture.h"
#include "deduv/scene_frame.h"
#include "deduv/tiles.h"
#include "deduv/worker_pool.h"

namespace {

constexpr int kPieces = 20;
constexpr int kPicture = 512;
using bench::frame;
using bench::kFrameBytes;
using bench::kHeight;
using bench::kWidth;

using bench::mix;

bool useBundleTiles() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  const auto tiles = std::filesystem::path(self).parent_path().parent_path() / "VelloraSuite.ofx.bundle" /
                     "Contents" / "Resources" / "tiles";
  std::error_code ec;
  if (!std::filesystem::is_directory(tiles, ec)) return false;
  deduv::setAssetRoot(tiles.string());
  return deduv::tileLibrary().allLoaded;
}

// A blob with a hole and a noisy colour, premultiplied.
deduv::PicturePtr blobPicture(int seed) {
  auto p = std::make_shared<deduv::Picture>();
  p->width = p->height = kPicture;
  p->stride = kPicture * 4;
  p->pixels.resize(std::size_t(p->stride) * kPicture);
  const float c = kPicture / 2.0f;
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) {
      const float dx = x + 0.5f - c, dy = y + 0.5f - c;
      const float r = std::sqrt(dx * dx + dy * dy) / c;
      const float wobble = 0.08f * std::sin(5.0f * std::atan2(dy, dx) + float(seed));
      const int a = (r < 0.85f + wobble && r > 0.18f) ? 255 : 0;
      const uint32_t h = mix(uint32_t(y * kPicture + x) ^ uint32_t(seed * 7919));
      uint8_t* t = &p->pixels[(std::size_t(y) * kPicture + x) * 4];
      t[0] = uint8_t(a * (128 + (h & 127)) / 255);
      t[1] = uint8_t(a * (64 + ((h >> 8) & 127)) / 255);
      t[2] = uint8_t(a * (32 + ((h >> 16) & 63)) / 255);
      t[3] = uint8_t(a);
    }
  p->outline = deduv::makeOutline(*p, p->pixels.data(), 0, 0, 64);
  p->id = deduv::nextPictureId();
  return p;
}

deduv::SceneFrame makeFrame(bool print, bool blur) {
  deduv::SceneFrame f;
  f.width = kWidth;
  f.height = kHeight;
  pk::SceneU& s = f.scene;
  s.width = kWidth, s.height = kHeight;
  s.viewX = kWidth / 2.0f, s.viewY = kHeight / 2.0f, s.viewCos = 1, s.viewScale = 1;
  s.vignette = 0.24f, s.vignetteSoftness = 0.8f;
  s.deduvOn = 1;
  s.frameSlot = s.frameOverSlot = -1;

  pk::BackgroundU& bg = f.background;
  bg.width = kWidth, bg.height = kHeight;
  bg.centreX = kWidth / 2.0f, bg.centreY = kHeight / 2.0f, bg.cosA = 1, bg.viewScale = 1;
  bg.deduvR = 0.97f, bg.deduvG = 0.95f, bg.deduvB = 0.9f;
  bg.grainBase = 1, bg.grainGain = 0.3f;
  bg.deduvTileScaleX = bg.deduvTileScaleY = 0.5f;
  bg.crinkleAmount = 0.25f;
  bg.crinkleScaleX = bg.crinkleScaleY = 0.3f;
  bg.deduvTile = 9;
  bg.crinkleTile = 2;

  const float half = 0.35f * kHeight / 2.0f;
  for (int i = 0; i < kPieces; ++i) {
    const int slot = f.pictureCount++;
    f.pictures[std::size_t(slot)] = blobPicture(i);
    const deduv::Picture& pic = *f.pictures[std::size_t(slot)];
    f.tables.pics[slot] = pic.desc();
    const deduv::Outline& o = *pic.outline;
    f.tables.outlines[slot] = pk::OutlineDesc{o.cellsX, o.cellsY, o.valid, o.kind,
                                              o.originX, o.originY, o.cellSize, o.invCellSize};
    pk::PieceU p{};
    p.cx = kWidth * (0.1f + 0.8f * float(mix(uint32_t(i)) % 1000) / 1000.0f);
    p.cy = kHeight * (0.15f + 0.7f * float(mix(uint32_t(i) + 99u) % 1000) / 1000.0f);
    const float a = 0.3f * float(i) - 3.0f;
    p.cosA = std::cos(a), p.sinA = std::sin(a);
    p.halfW = p.halfH = half;
    p.picScaleX = p.picScaleY = p.outlineScale = kPicture / (2 * half);
    p.margin = 9;
    p.tearNoiseA = 3, p.tearNoiseB = 1.2f, p.tearNoiseC = 4;
    p.noiseCell = 9;
    p.tearWidth = 7;
    p.edgeUnit = 1;
    p.edgeReach = 3;
    p.shadowOpacity = 0.6f, p.shadowDx = 9, p.shadowDy = -12, p.shadowSoftness = 6;
    p.opacity = 1;
    p.deduvR = 1, p.deduvG = 0.98f, p.deduvB = 0.95f;
    p.edgeShade = 0.5f;
    p.crinkleAmount = 0.3f, p.crinkleScale = 0.4f, p.crinkleTile = 3;
    p.grainAmount = 0.15f, p.grainScale = 1, p.grainTile = 9;
    p.kind = 0;
    p.pictureSlot = slot;
    p.seed = i * 31 + 5;
    p.animSlotA = p.animSlotB = -1;
    p.radius = std::sqrt(2.0f) * (half + p.margin) + p.tearWidth + 30;
    f.pieces.push_back(p);
    f.links.push_back({0, 0});
  }
  s.pieceCount = kPieces;
  for (int i = f.pictureCount; i < deduv::kSceneSlots; ++i) f.tables.pics[i] = pk::PicDesc{1, 1, 4, 0};

  if (print) {
    pk::PrintU& p = f.print;
    p.on = 1, p.inkCount = 2, p.seed = 7, p.strength = 1;
    p.deduvLinear[0] = 0.91f, p.deduvLinear[1] = 0.87f, p.deduvLinear[2] = 0.78f;
    const float T[2][3] = {{0.05f, 0.2f, 0.6f}, {0.9f, 0.15f, 0.2f}};
    for (int j = 0; j < 2; ++j) {
      p.inkR[j] = T[j][0], p.inkG[j] = T[j][1], p.inkB[j] = T[j][2];
      for (int c = 0; c < 3; ++c) p.density[3 * c + j] = -std::log(T[j][c]);
      p.screenCos[j] = std::cos(0.26f + 1.05f * j), p.screenSin[j] = std::sin(0.26f + 1.05f * j);
    }
    // Rough unmixing rows; their values do not change the cost.
    for (int k = 0; k < 3; ++k)
      for (int e = 0; e < 9; ++e) p.subsetUnmix[9 * k + e] = 0.1f;
    p.shiftX[1] = 2, p.shiftY[1] = -1.2f;
    p.dotSize = 5, p.mottle = 0.5f, p.grain = 0.5f;
  }
  if (blur) {
    f.blur.sigma = 2.0f;
    f.blur.radius = 6;
    f.blur.vignette = s.vignette, f.blur.vignetteSoftness = s.vignetteSoftness;
    f.blur.width = kWidth, f.blur.height = kHeight;
    s.vignette = 0;
  }
  return f;
}

void drawLoop(benchmark::State& state, deduv::WorkerPool& pool) {
  static const bool bundle = useBundleTiles();
  const deduv::SceneFrame f = makeFrame(state.range(0) != 0, state.range(1) != 0);
  deduv::ImageWindow out;
  out.pixels = frame().data();
  out.x1 = kWidth, out.y1 = kHeight, out.stride = kWidth * 4;
  const deduv::RenderRect rect{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    f.drawCpu(out, rect, pool);
    benchmark::DoNotOptimize(frame().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
  state.SetLabel(std::string(bundle ? "bundle tiles" : "stand-in tiles") + ", " +
                 std::to_string(pool.threadCount()) + " threads");
}

void BM_SceneDraw(benchmark::State& state) { drawLoop(state, deduv::workerPool()); }
BENCHMARK(BM_SceneDraw)
    ->ArgNames({"print", "blur"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same on one thread: the work per frame, less sensitive to a busy machine.
void BM_SceneDrawOneThread(benchmark::State& state) {
  static deduv::WorkerPool one(1);
  drawLoop(state, one);
}
BENCHMARK(BM_SceneDrawOneThread)
    ->ArgNames({"print", "blur"})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MemsetFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(frame().data(), 0, std::size_t(kFrameBytes));
    benchmark::DoNotOptimize(frame().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
