// The run form of the tent-filtered picture sample (one footprint for the
// run, each point's channels summed in one vector) against the one-point
// sampler the kernels share: the same floats, bit for bit, over 8-bit and
// float pictures of odd sizes with padded rows, points inside, on the edges
// and far out, every footprint shape and runs of every length, taken one,
// four and eight points a step. A picture without padding ends at its last
// texel: a read past it leaves the buffer. Some pictures are mostly clear,
// where blocks of zeros are skipped; some are stored bottom row first (a
// negative stride); one spans more bytes than 32 bits reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "deduv/picture_run.h"
#include "deduv/piece_shading.h"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The same bits; any NaN for a NaN.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// Points for a width x height picture: on and around its edges (where some
// taps fall outside), scattered over three sizes either side, far out,
// signed zeros and non-finite values, then a row as a run draws them.
void picturePoints(int32_t width, int32_t height, std::vector<float>& x, std::vector<float>& y) {
  const float w = float(width), h = float(height);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.0f, -0.0f, 0.5f, 1.0f, -1.0f, -1.5f, -3.0f, w - 0.5f, w, w + 0.5f, w + 1.0f, w + 2.5f,
                           0.5f * w, 1e5f, -1e7f, 3e9f, inf, -inf, nan};
  for (float a : special)
    for (float b : special) {
      x.push_back(a);
      y.push_back(b == w ? h : b == 0.5f * w ? 0.5f * h : b);
    }
  uint32_t s = 777u + uint32_t(width) * 31u + uint32_t(height);
  const auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / 16777216.0f;
  };
  for (int k = 0; k < 1200; ++k) {
    x.push_back((next() * 3.0f - 1.0f) * w);
    y.push_back((next() * 3.0f - 1.0f) * h);
  }
  for (int k = 0; k < 300; ++k) {
    x.push_back(-2.0f + 0.037f * float(k));
    y.push_back(0.5f * h + 0.011f * float(k));
  }
  // Walks across each edge in steps that are no fraction of a texel, so a
  // step of points has some whose taps all lie inside and some not.
  for (int k = 0; k < 160; ++k) {
    x.push_back(w - 4.0f + 0.0731f * float(k));
    y.push_back(0.37f * h + 0.013f * float(k));
  }
  for (int k = 0; k < 160; ++k) {
    x.push_back(0.41f * w + 0.019f * float(k));
    y.push_back(-3.0f + 0.0417f * float(k));
  }
  for (int k = 0; k < 160; ++k) {
    x.push_back(0.23f * w + 0.029f * float(k));
    y.push_back(h - 4.0f + 0.0533f * float(k));
  }
  // Diagonal walks over each corner from four texels outside, where a
  // point's block crosses two edges and some of its taps lie off the
  // picture on one axis or both.
  for (int k = 0; k < 200; ++k) {
    const float d = -4.5f + 0.0613f * float(k);
    x.push_back(d);
    y.push_back(0.93f * d - 0.2f);
    x.push_back(w - d);
    y.push_back(h - 1.07f * d);
    x.push_back(w - 0.97f * d);
    y.push_back(d + 0.3f);
    x.push_back(1.03f * d);
    y.push_back(h - d);
  }
  // Inside points with a point off the picture or not a number every few,
  // at each place in a step of four or eight.
  const float odd[] = {nan, -inf, -5.0f, w + 9.0f, 1e9f};
  for (int k = 0; k < 240; ++k) {
    const bool off = k % 3 == 0 || k % 7 == 0;
    x.push_back(off ? odd[k % 5] : 1.5f + (next() * (w - 1.0f)));
    y.push_back(off && k % 2 == 0 ? 0.5f * h : 1.5f + (next() * (h - 1.0f)));
  }
  // A hair either side of texel centres and edges across the picture, where
  // the rounding of a tap's place may move its texel one column or row on.
  const float hairs[] = {0.0f, 0.5f, std::nextafter(0.5f, 0.0f), std::nextafter(0.5f, 1.0f),
                         std::nextafter(1.0f, 0.0f), 0.25f};
  for (int32_t c = -1; c <= width + 1; ++c)
    for (float hx : hairs) {
      x.push_back(float(c) + hx);
      y.push_back(float(c % (height + 2)) + hairs[size_t(c + 1) % 6]);
    }
}

// Footprints of one bilinear read, then every count of taps a side from 2 to 5, square and not, and huge.
// Taps a whole texel apart (1.5, 2, 2.5), where rounding decides whether
// two taps' texels touch, and a card's picture drawn a little smaller.
const float kFootprints[][2] = {{0.5f, 0.5f},  {1.0f, 1.0f},       {1.0f, 1.3f},  {1.01f, 1.0f}, {1.3f, 1.3f},
                                {1.6f, 2.2f},  {2.4f, 1.2f},       {2.5f, 2.5f},  {3.0f, 4.0f},  {7.0f, 1.5f},
                                {0.2f, 40.0f}, {1e6f, 1e6f},       {1.5f, 1.5f},  {2.0f, 2.0f},  {1.5f, 2.0f},
                                {1.0306f, 1.0306f}, {1.4999999f, 1.9999999f}};

// Points a step (16: as 8 where the CPU lacks AVX-512; 8: four where it
// lacks AVX2), then run length: 0 to 15 points past the last whole step.
const std::pair<int32_t, int32_t> kRuns[] = {{16, 1}, {16, 5},  {16, 8},   {16, 15}, {16, 16}, {16, 17}, {16, 23},
                                             {16, 31}, {16, 200},
                                             {8, 1},  {8, 2},   {8, 3},    {8, 4},  {8, 5},  {8, 6},  {8, 7},
                                             {8, 8},  {8, 9},   {8, 15},   {8, 17}, {8, 200}, {8, 2000}, {4, 4},
                                             {4, 5},  {4, 7},   {4, 11},   {4, 200}, {1, 200}};

// Every footprint and run form over the picture's points against the
// one-point sampler, bit for bit.
template <size_t F, size_t R>
void expectRunsMatch(const void* pixels, const pk::PicDesc& desc, const float (&footprints)[F][2],
                     const std::pair<int32_t, int32_t> (&runs)[R]) {
  std::vector<float> x, y;
  picturePoints(desc.width, desc.height, x, y);
  std::vector<deduv::Rgba> out(x.size());
  for (const auto& foot : footprints) {
    SCOPED_TRACE(testing::Message() << "footprint " << foot[0] << "x" << foot[1]);
    for (const auto& [lanes, length] : runs) {
      for (size_t p0 = 0; p0 < x.size(); p0 += size_t(length)) {
        const int32_t n = int32_t(std::min(size_t(length), x.size() - p0));
        deduv::samplePictureRunLanes(lanes, pixels, desc, x.data() + p0, y.data() + p0, n, foot[0], foot[1],
                                     out.data() + p0);
      }
      int32_t wrong = 0;
      for (size_t p = 0; p < x.size(); ++p) {
        const deduv::Rgba want = deduv::samplePictureFootprint(pixels, desc, x[p], y[p], foot[0], foot[1]);
        const deduv::Rgba& got = out[p];
        const bool same = sameBits(got.r, want.r) && sameBits(got.g, want.g) && sameBits(got.b, want.b) &&
                          sameBits(got.a, want.a);
        if (!same && ++wrong <= 3)
          ADD_FAILURE() << lanes << " a step, run length " << length << " point (" << x[p] << ", " << y[p] << "): (" << got.r << ", "
                        << got.g << ", " << got.b << ", " << got.a << ") against (" << want.r << ", " << want.g
                        << ", " << want.b << ", " << want.a << ")";
      }
      EXPECT_EQ(wrong, 0) << lanes << " a step, run length " << length;
    }
  }
}

TEST(PictureRunMatch, RunsGiveTheOnePointColours) {
  struct Picture {
    int32_t width, height, pad;  // pad: elements past each row
    bool isFloat;
    bool clear = false;  // the left three fifths clear but for a lone byte here and there
    bool upward = false;  // stored bottom row first: the stride negative, pixels at the top row's start
  };
  const Picture pictures[] = {{1, 1, 0, false},   {1, 5, 4, false},  {3, 2, 0, false},
                              {7, 9, 12, false},  {64, 33, 0, false}, {6, 6, 0, false},
                              {130, 7, 0, false}, {5, 4, 3, true},   {17, 13, 0, true},
                              {64, 33, 0, false, true}, {40, 20, 8, false, true},
                              {33, 17, 4, false, false, true}, {9, 6, 0, false, true, true},
                              {6, 5, 2, true, false, true}};
  for (const Picture& pic : pictures) {
    const int32_t stride = pic.width * 4 + pic.pad;
    const pk::PicDesc desc{pic.width, pic.height, pic.upward ? -stride : stride, pic.isFloat ? 1 : 0};
    const size_t count = size_t(stride) * size_t(pic.height);
    std::vector<uint8_t> bytes(count);
    std::vector<float> floats(count);
    uint32_t s = 9u + uint32_t(pic.width);
    for (size_t k = 0; k < count; ++k) {
      s = s * 1103515245u + 12345u;
      bytes[k] = uint8_t(s >> 23);
      floats[k] = float(s >> 9) / 8388608.0f - 0.25f;
    }
    // Clear texels, where whole blocks read only zeros, and lone low bytes
    // of one channel among them, where a block is all but clear.
    if (pic.clear)
      for (int32_t r = 0; r < pic.height; ++r)
        for (int32_t c = 0; c < pic.width * 3 / 5; ++c) {
          uint8_t* texel = bytes.data() + size_t(r) * size_t(stride) + size_t(c) * 4;
          std::memset(texel, 0, 4);
          if ((c * 7 + r * 3) % 23 == 0) texel[(c + r) % 4] = 1;
        }
    // Bottom row first: the picture's top row is the buffer's last.
    const size_t top = pic.upward ? count - size_t(stride) : 0;
    const void* pixels = pic.isFloat ? static_cast<const void*>(floats.data() + top) : bytes.data() + top;
    SCOPED_TRACE(testing::Message() << "picture " << pic.width << "x" << pic.height << (pic.isFloat ? " float" : "")
                                    << (pic.clear ? " clear" : "") << (pic.upward ? " upward" : ""));
    expectRunsMatch(pixels, desc, kFootprints, kRuns);
  }
}

#if defined(__unix__) && UINTPTR_MAX > 0xffffffffu
// A picture whose rows lie further apart than 32-bit offsets reach (its
// blocks' places in lanes then go as 64-bit numbers): a mapping no page
// of which is backed until written, a few texels a row written. Skipped
// where the system will not map that much.
TEST(PictureRunMatch, PicturesPast32BitOffsetsGiveTheOnePointColours) {
  const int32_t width = 21, height = 40, stride = (1 << 27) + 64;
  const size_t size = size_t(stride) * size_t(height);
  void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "no room to map " << size << " bytes";
  uint8_t* bytes = static_cast<uint8_t*>(map);
  uint32_t s = 41u;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width * 4; ++c) {
      s = s * 1103515245u + 12345u;
      bytes[size_t(r) * size_t(stride) + size_t(c)] = uint8_t(s >> 23);
    }
  const pk::PicDesc desc{width, height, stride, 0};
  const float footprints[][2] = {{1.0f, 1.0f}, {1.3f, 1.3f}, {1.5f, 1.5f}, {1.0306f, 1.2f}, {2.4f, 1.2f}};
  const std::pair<int32_t, int32_t> runs[] = {{16, 7}, {16, 200}, {8, 5}, {8, 200}, {4, 200}};
  expectRunsMatch(bytes, desc, footprints, runs);
  munmap(map, size);
}
#endif

}  // namespace

}}  // namespace VELLORA_TEST_FILE
