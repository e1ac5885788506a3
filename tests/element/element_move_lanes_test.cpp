// The element move's row code (eight pixels in lanes, side-by-side loads,
// masked edges, cleared and streamed stretches) against the one-pixel move,
// byte for byte, over awkward texels, taps and windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "deduv/element_passes.h"
#include "deduv/worker_pool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float bitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

// A drawn window: a card of ordinary values on transparent pixels, with
// awkward texels sprinkled in when asked (signed zeros, infinities, NaNs of
// two payloads, huge and subnormal values) and -0 and NaN blocks.
std::vector<float> drawnPixels(int w, int h, bool awkward, uint32_t seed) {
  std::vector<float> p(size_t(w) * size_t(h) * 4, 0.0f);
  const float odd[] = {-0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), bitsFloat(0xFFC00001u),
                       3.0e38f, -3.0e38f, 1.0e-40f, 1.0f};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool card = x >= w / 4 && x < w - w / 5 && y >= h / 3 && y < h - h / 6;
      for (int c = 0; c < 4; ++c) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c);
        const uint32_t r = mix(seed + uint32_t(i));
        if (card) p[i] = float(r % 1000) / 999.0f;
        if (awkward && r % 53 == 0) p[i] = odd[(r >> 8) % (sizeof odd / sizeof odd[0])];
      }
    }
  if (awkward && w > 12 && h > 12) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) p[(size_t(y) * size_t(w) + size_t(x)) * 4 + 1] = -0.0f;
    p[(size_t(h - 2) * size_t(w) + size_t(w - 3)) * 4 + 2] = std::numeric_limits<float>::quiet_NaN();
  }
  return p;
}

pka::MoveTap tap(float xx, float xy, float yx, float yy, float tx, float ty, int32_t hidden = 0) {
  return pka::MoveTap{xx, xy, yx, yy, tx, ty, hidden, 0};
}

pka::MoveU taps(std::initializer_list<pka::MoveTap> list) {
  pka::MoveU u{};
  for (const pka::MoveTap& t : list) u.taps[u.count++] = t;
  return u;
}

// Nine taps of a slide spread in time, as a smooth move makes them: dy
// apart in y (and dx in x), each a whole or part pixel.
pka::MoveU slide(float x0, float dx, float y0, float dy) {
  pka::MoveU u{};
  u.count = 9;
  for (int i = 0; i < 9; ++i) u.taps[i] = tap(1, 0, -0.0f, 1, x0 + dx * float(i), y0 + dy * float(i));
  return u;
}

pka::MoveU rotation(float degrees, float cx, float cy, float scale) {
  const float c = std::cos(degrees * 0.0174532925f) / scale, s = std::sin(degrees * 0.0174532925f) / scale;
  return taps({tap(c, s, -s, c, cx - (c * cx + s * cy), cy - (-s * cx + c * cy))});
}

struct MoveCase {
  std::string name;
  pka::MoveU u;
};

std::vector<MoveCase> moveCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<MoveCase> cases = {
      {"no taps", pka::MoveU{}},
      {"still", taps({tap(1, 0, 0, 1, 0, 0)})},
      {"whole pixels", taps({tap(1, 0, 0, 1, 3, -2)})},
      {"smooth slide up, whole rows", slide(0, 0, -9, 1)},
      {"smooth slide up, part rows", slide(0, 0, -7.3f, 0.61f)},
      {"smooth slide left, part columns", slide(-5.4f, 0.37f, 0, 0)},
      {"diagonal, a quarter", taps({tap(1, 0, 0, 1, 0.25f, -0.75f)})},
      {"a hair wider: side by side, weights differ", taps({tap(1.0f + 1.0f / 4096, 0, 0, 1, 0.3f, 0.5f)})},
      {"a hair taller", taps({tap(1, 0, 0, 1.0f - 1.0f / 2048, -0.2f, 0.1f)})},
      {"squash", taps({tap(1, 0, 0, 2.5f, 0, -30)})},
      {"squash, moved whole columns", taps({tap(1, 0, 0, 2.5f, 4, -30.5f)})},
      {"whole columns, one tap hidden", taps({tap(1, -0.0f, 0, 1, -2, 0.5f), tap(1, 0, 0, 1, 5, 0, 1),
                                              tap(1, 0, -0.0f, 1, 0, -1.25f)})},
      {"half size", taps({tap(2, 0, 0, 2, -20, -10)})},
      {"three times", taps({tap(1.0f / 3, 0, 0, 1.0f / 3, 10, 4)})},
      {"turned 30 degrees", rotation(30, 20, 12, 1)},
      {"turned -100 degrees, small", rotation(-100, 15, 9, 0.4f)},
      {"mirrored", taps({tap(-1, 0, 0, 1, 40, 0)})},
      {"hidden and shown", taps({tap(1, 0, 0, 1, 0.5f, 0), tap(1, 0, 0, 1, -3.25f, 1, 1), tap(1, 0, 0, 1, 7, -1)})},
      {"far outside", taps({tap(1, 0, 0, 1, -1e9f, 0)})},
      {"huge offset both ways", taps({tap(1, 0, 0, 1, 3e9f, -3e9f), tap(1, 0, 0, 1, 0.5f, 0.5f)})},
      {"NaN tap", taps({tap(nan, 0, 0, 1, 0, 0), tap(1, 0, 0, 1, 1, 0)})},
      {"infinite tap", taps({tap(1, kInf, 0, 1, 0, 0), tap(1, 0, 0, 1, 0, 1.5f)})},
      {"reads up to 2 left and below", taps({tap(1, 0, 0, 1, -1.75f, -1.9f)})},
  };
  // Up to nine taps mixing the kinds: some read inside, some at the edges.
  pka::MoveU mixed = slide(-2.5f, 0.5f, -3, 0.75f);
  mixed.taps[4] = tap(1.0f + 1.0f / 1024, 0, 0, 1, 0, 0);
  mixed.taps[6].hidden = 1;
  cases.push_back({"nine mixed", mixed});
  return cases;
}

// Byte for byte, but a NaN matches any NaN: which of two NaNs an add keeps
// follows the compiler's order of the operands, not the maths, and no form
// here promises one (the one-pixel move's own clones need not agree).
::testing::AssertionResult sameFloats(const std::vector<float>& want, const std::vector<float>& got) {
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < want.size(); ++i) {
    uint32_t a, b;
    std::memcpy(&a, &want[i], sizeof a);
    std::memcpy(&b, &got[i], sizeof b);
    if (a == b || (std::isnan(want[i]) && std::isnan(got[i]))) continue;
    return ::testing::AssertionFailure() << "float " << i << ": want bits " << std::hex << a << ", got " << b;
  }
  return ::testing::AssertionSuccess();
}

struct Window {
  int x0, y0, w, h;
};

// moveElementFromSource over the output window out of the source window src
// must give movePixel's bytes (moveElementCpu over the same packed pixels).
void expectSameMove(const pka::MoveU& u, const std::vector<float>& drawn, const Window& src, const Window& out,
                    deduv::WorkerPool& pool) {
  const deduv::MoveWindow whole{drawn.data(), src.x0, src.y0, src.x0 + src.w, src.y0 + src.h, src.w * 4};
  std::vector<float> want(size_t(out.w) * size_t(out.h) * 4, -1.0f), got(want.size(), -2.0f);
  // moveElementCpu walks its source's window: ask it pixel by pixel instead.
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      deduv::movePixel(u, whole, out.x0 + x, out.y0 + y, want.data() + (size_t(y) * size_t(out.w) + size_t(x)) * 4);
  deduv::MoveSource source;
  deduv::copyMoveSource(drawn.data(), src.w * 4, src.x0, src.y0, src.x0 + src.w, src.y0 + src.h, source, pool);
  deduv::moveElementFromSource(u, source, out.x0, out.y0, out.x0 + out.w, out.y0 + out.h, got.data(), out.w * 4,
                               pool);
  ASSERT_TRUE(sameFloats(want, got));
}

TEST(ElementMoveLanes, RowsGiveThePerPixelMoveOverAwkwardInputs) {
  deduv::WorkerPool pool(3);
  // Source windows of 1 and 2 pixels a side, odd widths that leave lane
  // groups and runs part full, and one off the origin on both sides.
  const Window sources[] = {{0, 0, 1, 1}, {0, 0, 2, 3}, {3, 0, 3, 2}, {0, 0, 37, 19}, {-45, -21, 77, 40},
                            {5, 2, 130, 33}};
  for (const Window& src : sources) {
    for (const bool awkward : {false, true}) {
      const std::vector<float> drawn = drawnPixels(src.w, src.h, awkward, uint32_t(src.w * 131 + src.h));
      // The output window reaches past the source on every side.
      const Window out{src.x0 - 11, src.y0 - 6, src.w + 23, src.h + 13};
      for (const MoveCase& c : moveCases()) {
        SCOPED_TRACE(c.name + ", source " + std::to_string(src.w) + " x " + std::to_string(src.h) +
                     (awkward ? ", awkward texels" : ""));
        expectSameMove(c.u, drawn, src, out, pool);
      }
    }
  }
}

TEST(ElementMoveLanes, ReadPointsAcrossAPowerOfTwo) {
  // X + tx rounds to coarser steps past 1024 and 2048: the weights of eight
  // neighbours then differ in their last bits, and the texels may skip.
  deduv::WorkerPool pool(2);
  const Window src{980, 0, 1120, 12};
  const std::vector<float> drawn = drawnPixels(src.w, src.h, true, 7);
  const Window out{990, 0, 1100, 12};
  for (const float tx : {0.3f, -0.3f, 0.0001f, 0.49f, -7.77f}) {
    SCOPED_TRACE(tx);
    expectSameMove(taps({tap(1, 0, 0, 1, tx, 0.5f)}), drawn, src, out, pool);
    expectSameMove(slide(tx, 0.11f, 0.25f, 0.5f), drawn, src, out, pool);
  }
}

TEST(ElementMoveLanes, WindowsFarFromTheOrigin) {
  // Past 2^23 a pixel centre x + 0.5 no longer exists as a float: a slide
  // by whole columns there must not take its read point for x + tx.
  deduv::WorkerPool pool(2);
  for (const int x0 : {(1 << 22) - 20, (1 << 23) - 20, -(1 << 23) - 20}) {
    SCOPED_TRACE(x0);
    const Window src{x0, -3, 130, 9};
    const std::vector<float> drawn = drawnPixels(src.w, src.h, false, 11);
    const Window out{x0 + 6, -5, 100, 13};
    expectSameMove(taps({tap(1, 0, 0, 1, 2, 0.25f)}), drawn, src, out, pool);
    expectSameMove(slide(-1, 0, -2.5f, 0.5f), drawn, src, out, pool);
  }
}

TEST(ElementMoveLanes, LargeFramesStreamedOrNotGiveTheSameBytes) {
  // 1024 x 1024 output pixels: large enough to be streamed past the caches
  // when the rows are 16-byte aligned, written plainly when they are not.
  deduv::WorkerPool pool(4);
  const int w = 1024, h = 1024;
  const std::vector<float> drawn = drawnPixels(w, h, false, 3);
  deduv::MoveSource source;
  deduv::copyMoveSource(drawn.data(), w * 4, 0, 0, w, h, source, pool);
  const deduv::MoveWindow whole{drawn.data(), 0, 0, w, h, w * 4};
  for (const MoveCase& c : {MoveCase{"smooth slide up", slide(0, 0, -40, 1.37f)},
                            MoveCase{"turned", rotation(12, 500, 500, 1.1f)}}) {
    SCOPED_TRACE(c.name);
    std::vector<float> want(size_t(w) * h * 4);
    deduv::moveElementCpu(c.u, whole, want.data(), w * 4, pool);
    for (const size_t shift : {size_t(0), size_t(1)}) {
      std::vector<float> buffer(want.size() + 8, -3.0f);
      // The first float 16-byte aligned, or one float past it.
      float* dst = buffer.data();
      while ((reinterpret_cast<uintptr_t>(dst) & 15) != 0) ++dst;
      dst += shift;
      deduv::moveElementFromSource(c.u, source, 0, 0, w, h, dst, w * 4, pool);
      EXPECT_EQ(std::memcmp(want.data(), dst, want.size() * sizeof(float)), 0) << "shift " << shift;
    }
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
