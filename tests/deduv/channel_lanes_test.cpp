// The CPU forms that work on the four channels of a texel at once give, bit
// for bit, what the per-channel forms the GPU kernels compile give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "deduv/blur_pixel.h"
#include "deduv/sampling.h"

namespace {

using namespace deduv;

// Per channel, as the kernels compute it.
Rgba oldForm(const void* pixels, const pk::PicDesc& pic, float x, float y) {
  const float fx = x - 0.5f, fy = y - 0.5f, fi = floorf(fx), fj = floorf(fy);
  int32_t c0, c1, r0, r1;
  wrapPair(int32_t(fi), pic.width, c0, c1);
  wrapPair(int32_t(fj), pic.height, r0, r1);
  const ptrdiff_t row0 = ptrdiff_t(r0) * pic.stride, row1 = ptrdiff_t(r1) * pic.stride;
  const ptrdiff_t col0 = ptrdiff_t(c0) * 4, col1 = ptrdiff_t(c1) * 4;
  const float tx = fx - fi, ty = fy - fj;
  float a[3], b[3], c[3], d[3];
  const uint8_t* p = static_cast<const uint8_t*>(pixels);
  for (int k = 0; k < 3; ++k) {
    a[k] = byteValue(p[row0 + col0 + k]); b[k] = byteValue(p[row0 + col1 + k]);
    c[k] = byteValue(p[row1 + col0 + k]); d[k] = byteValue(p[row1 + col1 + k]);
  }
  return Rgba{lerpf(lerpf(a[0], b[0], tx), lerpf(c[0], d[0], tx), ty),
              lerpf(lerpf(a[1], b[1], tx), lerpf(c[1], d[1], tx), ty),
              lerpf(lerpf(a[2], b[2], tx), lerpf(c[2], d[2], tx), ty), 1.0f};
}

// Per channel with the exponentials per tap, as the kernels compute it.
Rgba oldBlur(const pk::BlurU& blur, const float* src, const pk::ImgDesc& win, int32_t x, int32_t y) {
  const bool vertical = blur.vertical != 0;
  const float k = -1.0f / (2.0f * blur.sigma * blur.sigma);
  const int32_t cx = clampIndex(x, win.x0, win.x1 - 1) - win.x0;
  const int32_t cy = clampIndex(y, win.y0, win.y1 - 1) - win.y0;
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f, weights = 0.0f;
  for (int32_t i = -blur.radius; i <= blur.radius; ++i) {
    const float w = expf(float(i) * float(i) * k);
    int32_t tx = cx, ty = cy;
    if (vertical) ty = clampIndex(y + i, win.y0, win.y1 - 1) - win.y0;
    else tx = clampIndex(x + i, win.x0, win.x1 - 1) - win.x0;
    const float* p = src + ptrdiff_t(ty) * win.stride + ptrdiff_t(tx) * 4;
    r += w * p[0]; g += w * p[1]; b += w * p[2]; a += w * p[3]; weights += w;
  }
  const float n = 1.0f / weights;
  Rgba out{r * n, g * n, b * n, a * n};
  if (vertical && blur.vignette > 0.0f)
    out = applyVignette(out, float(x) + 0.5f - blur.width / 2.0f, float(y) + 0.5f - blur.height / 2.0f, blur.width, blur.height, blur.vignette, blur.vignetteSoftness);
  return out;
}

TEST(ChannelLanes, PictureSampleMatchesThePerChannelForm) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(kByteValues.v[i], float(i) * kByteStep) << i;
  std::mt19937 rng(7);
  const int W = 37, H = 29;
  std::vector<uint8_t> px(size_t(W) * H * 4);
  for (auto& v : px) v = uint8_t(rng() & 255);
  const pk::PicDesc d{W, H, W * 4, 0};
  std::uniform_real_distribution<float> u(-300.f, 300.f);
  int bad = 0;
  for (int i = 0; i < 200000; ++i) {
    const float x = u(rng), y = u(rng);
    const Rgba a = sampleTileRgbaWrap(px.data(), d, x, y), b = oldForm(px.data(), d, x, y);
    bad += std::memcmp(&a, &b, sizeof a) != 0;
  }
  EXPECT_EQ(bad, 0);
}

TEST(ChannelLanes, BlurWithWeightsOncePerPassMatchesThePerTapForm) {
  std::mt19937 rng(3);
  const int W = 120, H = 70;
  std::vector<float> px(size_t(W) * H * 4);
  std::uniform_real_distribution<float> u(0.f, 1.f);
  for (auto& v : px) v = u(rng);
  pk::ImgDesc d{};
  d.x1 = W;
  d.y1 = H;
  d.stride = W * 4;
  for (float sigma : {0.3f, 1.7f, 4.0f, 9.5f})
    for (int vertical : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "sigma " << sigma << " vertical " << vertical);
      pk::BlurU b{};
      b.sigma = sigma;
      b.radius = std::max(1, int(std::ceil(3 * double(sigma))));
      b.vertical = vertical;
      b.vignette = 0.4f;
      b.vignetteSoftness = 0.5f;
      b.width = float(W);
      b.height = float(H);
      std::vector<float> w(size_t(2 * b.radius + 1));
      blurWeights(b, w.data());
      const BlurWeightsTable table{w.data(), b.radius};
      int bad = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const Rgba want = oldBlur(b, px.data(), d, x, y);
          const Rgba fromTable = blurPixelWith(b, table, px.data(), d, x, y);
          const Rgba inline_ = blurPixel(b, px.data(), d, x, y);
          bad += std::memcmp(&want, &fromTable, sizeof want) != 0 || std::memcmp(&want, &inline_, sizeof want) != 0;
        }
      EXPECT_EQ(bad, 0);
    }
}

}  // namespace
