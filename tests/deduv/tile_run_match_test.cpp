// The run form of the tent-filtered tile sample (points in lanes, narrow
// footprints' taps from one block per point, wide ones' taps gathered per
// point) against the one-point sampler the kernels share: the same floats,
// bit for bit, at every lane width, over tiles of odd and power-of-two
// sizes, points inside, across the wrap and far out, every footprint width
// and runs that split unevenly into lanes and chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "deduv/tile_run.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The same bits; any NaN for a NaN (which NaN an operation on two of them
// gives follows the operand order the compiler picks for an add or multiply).
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// Points (u, v) for a width x height tile: scattered over three tile sizes
// either side of zero, on texel centres and the last column and row (where
// a tap's neighbour wraps to 0), far out (the division's wrap), past 2^31,
// signed zeros and non-finite values.
void tilePoints(int32_t width, int32_t height, std::vector<float>& u, std::vector<float>& v) {
  const float w = float(width), h = float(height);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.0f, -0.0f, 0.5f, 1.0f, -1.0f, w - 0.5f, w - 0.25f, w, w + 0.5f, -w, 3.0f * w + 0.7f,
                           1e5f, -1e7f + 0.5f, 3e9f, -3e9f, inf, nan};
  for (float a : special)
    for (float b : special) {
      u.push_back(a);
      v.push_back(b == w ? h : b);
    }
  uint32_t s = 12345u + uint32_t(width) * 31u + uint32_t(height);
  const auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / 16777216.0f;
  };
  for (int k = 0; k < 1500; ++k) {
    u.push_back((next() * 6.0f - 3.0f) * w);
    v.push_back((next() * 6.0f - 3.0f) * h);
  }
  // A row of neighbouring pixels, as a run draws them, along the last column.
  for (int k = 0; k < 300; ++k) {
    u.push_back(w - 2.0f + 0.013f * float(k));
    v.push_back(0.25f * h + 0.031f * float(k));
  }
  // Sixteen points a step whose windows (16 or 32 texels from the first
  // tap) end just inside the row, at its end or past it, an eighth of a
  // texel at a time.
  for (int k = 0; k < 320; ++k) {
    u.push_back(w - 40.0f + 0.125f * float(k));
    v.push_back(0.5f * h + 0.01f * float(k));
  }
  // Rows a footprint apart, as minified pieces draw them, crossing the
  // tile's edges and its last rows (whose blocks end at the tile's end).
  const float steps[] = {0.81f, 1.0f, 2.03f, 0.37f};
  for (float step : steps)
    for (int k = 0; k < 160; ++k) {
      u.push_back(w - 40.0f + step * float(k));
      v.push_back(h - 3.0f + 0.02f * float(k) - (k % 40 == 7 ? h : 0.0f));
    }
}

struct TileSize {
  int32_t width, height;
};

// One test a tile size, so each stays short in the sanitizer builds.
class TileRunMatch : public testing::TestWithParam<TileSize> {};

TEST_P(TileRunMatch, RunsGiveTheOnePointFloats) {
  const TileSize size = GetParam();
  // No footprint (one bilinear read) up to radius 1, then three to five taps
  // a side: at most a texel apart up to radius 2.5 (taps whole texels apart
  // at 2 and 2.5), further apart past it: taps spread within 16 texels (up
  // to 8.125), within 32 (to 18.125; 8.13 and 18.1 the edges) and past.
  const float radii[] = {-1.0f, 0.0f, 0.7f, 1.0f, 1.01f, 1.24f, 1.3f,  1.5f,  1.75f, 2.0f,
                         2.03f, 2.2f, 2.5f, 2.51f, 4.0f, 7.0f, 8.125f, 8.13f, 9.0f,  18.1f, 18.2f};
  // Lengths leaving 0 to 15 points past the last lane group (of sixteen,
  // eight or four), and ones about a chunk.
  const int32_t lengths[] = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,
                             13, 14, 15, 16, 17, 127, 128, 129, 130, 131, 136, 300};
  // Sixteen and eight lanes where the CPU has them, four, and the gathered
  // taps alone.
  const int32_t laneWidths[] = {16, 8, 4, 1};
  {
    // The tile sits past other texels, as in the shared texel store.
    const int32_t offset = 13;
    std::vector<uint8_t> texels(size_t(offset) + size_t(size.width) * size_t(size.height));
    uint32_t s = 7u + uint32_t(size.width);
    for (uint8_t& t : texels) {
      s = s * 1103515245u + 12345u;
      t = uint8_t(s >> 23);
    }
    const pk::TileDesc tile{size.width, size.height, offset, 0};
    std::vector<float> u, v;
    tilePoints(size.width, size.height, u, v);
    std::vector<float> out(u.size());
    for (float radius : radii) {
      const deduv::TileFootprint f = deduv::tileFootprint(radius);
      SCOPED_TRACE(testing::Message() << "tile " << size.width << "x" << size.height << " radius " << radius
                                      << " taps " << f.n);
      std::vector<float> want(u.size());
      for (size_t p = 0; p < u.size(); ++p) want[p] = deduv::sampleTileFootprint(texels.data(), tile, u[p], v[p], f);
      for (int32_t lanes : laneWidths)
        for (int32_t length : lengths) {
          for (size_t p0 = 0; p0 < u.size(); p0 += size_t(length)) {
            const int32_t n = int32_t(std::min(size_t(length), u.size() - p0));
            deduv::sampleTileRunLanes(lanes, texels.data(), tile, u.data() + p0, v.data() + p0, n, f,
                                      out.data() + p0);
          }
          int32_t wrong = 0;
          for (size_t p = 0; p < u.size(); ++p)
            if (!sameBits(out[p], want[p]) && ++wrong <= 3)
              ADD_FAILURE() << lanes << " lanes, run length " << length << " point (" << u[p] << ", " << v[p]
                            << "): " << out[p] << " against " << want[p];
          EXPECT_EQ(wrong, 0) << lanes << " lanes, run length " << length;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileRunMatch,
                         testing::Values(TileSize{1, 1}, TileSize{1, 7}, TileSize{3, 5}, TileSize{6, 6},
                                         TileSize{9, 7}, TileSize{16, 16}, TileSize{17, 3}, TileSize{33, 40},
                                         TileSize{37, 64}, TileSize{256, 256}, TileSize{127, 129}),
                         [](const testing::TestParamInfo<TileSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace

}}  // namespace VELLORA_TEST_FILE
