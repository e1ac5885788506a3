// The deduv sheet shaded over one HD float RGBA frame on the shared pool, for
// a plain sheet, a ruled sheet with stains and mottle, and a canvas-mode sheet
// with texture, overlay and wear pictures, beside a memset of the same frame
// (bytes/s, so the ratio reads directly). Tiles and pictures are synthetic and
// in memory, sized like the real ones (1024 grain tile, 2048 crinkle tile,
// 2048 x 2048 8-bit RGBA pictures), so no asset root is needed.
#include <benchmark/benchmark.h>

#include "bench_frame.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "deduv/background_block.h"
#include "deduv/shading.h"
#include "deduv/worker_pool.h"

namespace {

using bench::frame;
using bench::kFrameBytes;
using bench::kHeight;
using bench::kWidth;

using bench::mix;

struct Tiles {
  std::vector<uint8_t> texels;
  pk::TileDesc deduv{1024, 1024, 0, 0};
  pk::TileDesc crinkle{2048, 2048, 1024 * 1024, 0};
  Tiles() {
    texels.resize(std::size_t(1024) * 1024 + std::size_t(2048) * 2048);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(96 + (mix(uint32_t(i)) >> 26));
  }
};

struct Picture8 {
  std::vector<uint8_t> pixels;
  pk::PicDesc desc{2048, 2048, 2048 * 4, 0};
  explicit Picture8(uint32_t seed) {
    pixels.resize(std::size_t(desc.stride) * desc.height);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const uint32_t h = mix(uint32_t(i) ^ seed);
      pixels[i] = uint8_t(h);
      pixels[i + 1] = uint8_t(h >> 8);
      pixels[i + 2] = uint8_t(h >> 16);
      pixels[i + 3] = 255;
    }
  }
};

const Tiles& tiles() {
  static const Tiles t;
  return t;
}

// texture, overlay, stains, scratches, dust, mottle
const std::vector<Picture8>& pictures() {
  static const std::vector<Picture8> p = [] {
    std::vector<Picture8> v;
    for (uint32_t s = 1; s <= 6; ++s) v.emplace_back(s * 0x9E3779B9u);
    return v;
  }();
  return p;
}

pk::BackgroundU plainBlock() {
  pk::BackgroundU b{};
  b.width = kWidth;
  b.height = kHeight;
  b.cosA = 1;
  b.viewScale = 1;
  b.deduvR = 0.96f;
  b.deduvG = 0.94f;
  b.deduvB = 0.9f;
  b.grainBase = 0.95f;
  b.grainGain = 0.04f;
  b.deduvTileScaleX = b.deduvTileScaleY = 1.0f;
  b.crinkleAmount = 0.24f;
  b.crinkleScaleX = b.crinkleScaleY = 1.3f;
  b.cellScaleX = b.cellScaleY = 2.5f / kHeight;
  return b;
}

pk::BackgroundU ruledBlock() {
  pk::BackgroundU b = plainBlock();
  b.mottle = 0.5f;
  b.lineKind = 1;
  b.lineSpacing = kHeight / 24.0f;
  b.lineR = 0.45f;
  b.lineG = 0.62f;
  b.lineB = 0.86f;
  b.lineOpacity = 0.7f;
  b.marginKind = 1;
  b.marginR = 0.9f;
  b.marginG = 0.3f;
  b.marginB = 0.3f;
  b.stains = 0.6f;
  b.scratches = 0.4f;
  b.dust = 0.5f;
  return b;
}

pk::BackgroundU canvasBlock() {
  pk::BackgroundU b = plainBlock();
  b.canvasMode = 1;
  b.crinkleAmount = 0;
  b.mottle = 0.3f;
  b.cellScaleX = 4.0f / kWidth;
  b.cellScaleY = 2.0f / kHeight;
  b.cellsX = 4;
  b.cellsY = 2;
  b.textureSlot = 1;
  b.overlaySlot = 2;
  b.textureScaleX = b.textureScaleY = 1.0f;
  b.textureTintR = b.textureTintG = b.textureTintB = 1.0f;
  b.overlayScaleX = b.overlayScaleY = 0.8f;
  b.overlayAmount = 0.3f;
  for (int i = 0; i < 4; ++i) {
    b.wearSlots[i] = 3 + i;
    b.wearAmounts[i] = 0.5f;
  }
  return b;
}

void shadeFrame(benchmark::State& state, const pk::BackgroundU& bg) {
  const Tiles& t = tiles();
  const std::vector<Picture8>& p = pictures();
  float* out = frame().data();
  auto rows = [&](std::int32_t lo, std::int32_t hi) {
    for (std::int32_t y = lo; y < hi; ++y) {
      float* row = out + std::size_t(y) * kWidth * 4;
      for (int x = 0; x < kWidth; ++x) {
        const deduv::Rgba c = deduv::shadeDeduv(
            bg, float(x) + 0.5f, float(y) + 0.5f, t.texels.data(), t.deduv, t.crinkle, p[0].pixels.data(), p[0].desc,
            p[1].pixels.data(), p[1].desc, p[2].pixels.data(), p[2].desc, p[3].pixels.data(), p[3].desc,
            p[4].pixels.data(), p[4].desc, p[5].pixels.data(), p[5].desc);
        row[4 * x + 0] = c.r;
        row[4 * x + 1] = c.g;
        row[4 * x + 2] = c.b;
        row[4 * x + 3] = c.a;
      }
    }
  };
  for (auto _ : state) {
    deduv::workerPool().parallelFor(0, kHeight, rows);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
  state.counters["threads"] = deduv::workerPool().threadCount();
}

void BM_Memset(benchmark::State& state) {
  float* px = frame().data();
  for (auto _ : state) {
    std::memset(px, 0, std::size_t(kFrameBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_ShadePlainSheet(benchmark::State& state) { shadeFrame(state, plainBlock()); }
void BM_ShadeRuledStainedMottled(benchmark::State& state) { shadeFrame(state, ruledBlock()); }
void BM_ShadeCanvasWithPictures(benchmark::State& state) { shadeFrame(state, canvasBlock()); }

}  // namespace

BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShadePlainSheet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShadeRuledStainedMottled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShadeCanvasWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
