// The CPU blur (weights once per pass, the four channels of a tap in one
// register, the row form that adds a tap to a run of pixels at once) gives,
// bit for bit, what the per-tap, per-channel form gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "deduv/blur_pixel.h"
#include "deduv/blur_rows.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;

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

// Rows of a pass against blurPixel pixel by pixel: source windows that do and
// do not start at the origin, output rects inside the window, along its edges
// and wider than one run of the row form, both passes, radii from 1 to past
// the window's narrow side.
TEST(ChannelLanes, BlurRowsMatchThePixelForm) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-0.5f, 1.5f);
  struct Case {
    pk::ImgDesc win;
    RenderRect rect;
  };
  const Case cases[] = {
      {{0, 0, 300, 40, 300 * 4, {}}, {0, 0, 300, 40}},         // the whole window, over one run wide
      {{10, 5, 90, 45, 80 * 4 + 8, {}}, {10, 5, 90, 45}},      // offset window, padded rows
      {{10, 5, 90, 45, 80 * 4, {}}, {30, 20, 61, 33}},         // a rect well inside
      {{-4, -3, 20, 9, 24 * 4, {}}, {-4, 0, 3, 9}},            // narrow: every pixel near an edge
  };
  for (const Case& c : cases)
    for (float sigma : {0.3f, 1.7f, 4.0f, 9.5f})
      for (int vertical : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "window x0 " << c.win.x0 << " rect x0 " << c.rect.x0 << " sigma " << sigma
                                        << " vertical " << vertical);
        std::vector<float> src(size_t(c.win.stride) * size_t(c.win.y1 - c.win.y0));
        for (float& v : src) v = u(rng);
        pk::BlurU b{};
        b.sigma = sigma;
        b.radius = std::max(1, int(std::ceil(3 * double(sigma))));
        b.vertical = vertical;
        b.vignette = 0.4f;
        b.vignetteSoftness = 0.5f;
        b.width = 96.0f;
        b.height = 54.0f;
        std::vector<float> w(size_t(2 * b.radius + 1));
        blurWeights(b, w.data());
        const int32_t rw = c.rect.x1 - c.rect.x0, rh = c.rect.y1 - c.rect.y0;
        const ptrdiff_t stride = ptrdiff_t(rw) * 4 + 4;
        std::vector<float> rows(size_t(stride) * size_t(rh), -9.0f);
        // In two bands, as the pool splits rows.
        const int32_t mid = c.rect.y0 + rh / 3;
        blurRows(b, w.data(), src.data(), c.win, c.rect, c.rect.y0, mid, rows.data(), stride);
        blurRows(b, w.data(), src.data(), c.win, c.rect, mid, c.rect.y1, rows.data(), stride);
        int bad = 0;
        for (int32_t y = c.rect.y0; y < c.rect.y1; ++y)
          for (int32_t x = c.rect.x0; x < c.rect.x1; ++x) {
            const Rgba want = blurPixel(b, src.data(), c.win, x, y);
            const float* got = rows.data() + ptrdiff_t(y - c.rect.y0) * stride + ptrdiff_t(x - c.rect.x0) * 4;
            bad += std::memcmp(&want, got, sizeof want) != 0;
          }
        EXPECT_EQ(bad, 0);
        // The row padding is left alone.
        EXPECT_EQ(rows[size_t(stride) - 1], -9.0f);
      }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
