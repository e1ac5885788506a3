// The transitions' CPU rows answer runs that no matte, shadow or paper texel
// reaches without reading them; near lone texels, at scales that put the
// bilinear taps between texels and mirrored, they must still give exactly
// the floats of the per-pixel function the kernel runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "deduv/edge_wipe_pixel.h"
#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"

namespace deduv {
namespace {

constexpr int W = 96, H = 48;

std::shared_ptr<Picture> picture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto p = std::make_shared<Picture>();
  p->width = W;
  p->height = H;
  p->stride = W * 4;
  p->isFloat = 0;
  p->pixels.assign(size_t(W) * H * 4, 0);
  for (size_t i = 0; i < p->pixels.size(); i += 4) {
    p->pixels[i] = r;
    p->pixels[i + 1] = g;
    p->pixels[i + 2] = b;
    p->pixels[i + 3] = a;
  }
  p->id = nextPictureId();
  return p;
}

void setTexel(Picture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* t = p.pixels.data() + size_t(y) * p.stride + size_t(x) * 4;
  t[0] = r;
  t[1] = g;
  t[2] = b;
  t[3] = a;
}

std::vector<float> image(float seed) {
  std::vector<float> v(size_t(W) * H * 4);
  for (size_t i = 0; i < v.size(); ++i) v[i] = float((i * 7919u + unsigned(seed * 1000)) % 997) / 997.0f;
  return v;
}

TEST(EdgeWipeRows, RunsNearLoneTexelsGiveThePixelFunctionsFloats) {
  const std::vector<float> from = image(1), to = image(2);
  pk::ImgDesc desc{};
  desc.x1 = W;
  desc.y1 = H;
  desc.stride = W * 4;
  const struct {
    float size;  // reference pixels -> frame pixels
    int flip;
    bool ownShadow;  // the shadow its own picture (a shadow blur)
  } looks[] = {{1.0f, 0, false}, {0.7f, 0, false}, {0.79f, 0, false}, {0.7f, 1, true}, {1.37f, 0, true}};
  // Texels on 8 x 8 block edges and the picture's corners; at size 0.79 the
  // last pixel of the first run (31) reads texel 40, the first of a block,
  // only through its second tap.
  const int spots[][2] = {{0, 0}, {7, 5}, {8, 5}, {31, 20}, {32, 20}, {33, 21}, {63, 8}, {64, 40}, {95, 47}, {40, 5}};
  for (const auto& look : looks)
    for (const auto& spot : spots)
      for (int which = 0; which < 3; ++which) {  // a lone matte, shadow or paper texel
        SCOPED_TRACE(testing::Message() << "size " << look.size << " flip " << look.flip << " texel " << spot[0] << ","
                                        << spot[1] << " in slot " << which);
        EdgeWipePlan plan;
        plan.valid = true;
        pk::EdgeWipeU& U = plan.block;
        U.frameW = W;
        U.frameH = H;
        U.deduvSize = look.size;
        // Reference (0, 0) at frame (0, 0); mirrored, reference x 48 at frame x 48.
        U.deduvCx = look.flip ? 48 - 912 * look.size : 960 * look.size;
        U.deduvCy = 540 * look.size;
        U.deduvFlip = look.flip;
        U.matteMode = pk::kMattePicture;
        U.deduvIsPicture = 1;
        U.texSize = U.tex2Size = U.mapSize = 1;
        for (int c = 0; c < 3; ++c) U.texGain[c] = U.tint[c] = U.tex2Gain[c] = 1;
        U.texBlend = 0.5f;
        U.shadeBlend = 0.75f;
        U.rippleUnscaled = 1;
        const std::shared_ptr<Picture> paper = picture(0, 0, 0, 0), matte = picture(0, 0, 0, 255);
        const std::shared_ptr<Picture> shadow = look.ownShadow ? picture(0, 0, 0, 255) : matte;
        const std::shared_ptr<Picture> texture = picture(200, 190, 180, 255);
        if (which == 0) setTexel(*matte, spot[0], spot[1], 255, 0, look.ownShadow ? 0 : 120, 255);
        if (which == 1) setTexel(*shadow, spot[0], spot[1], 0, 0, 200, 255);
        if (which == 2) setTexel(*paper, spot[0], spot[1], 90, 80, 70, 160);
        plan.pictures = {paper, matte, shadow, texture, texture, texture, texture};
        pk::EdgeWipePics P{};
        for (int i = 0; i < pk::kWipeSlots; ++i) {
          P.p[i] = plan.pictures[size_t(i)]->pixels.data();
          U.pics[i] = plan.pictures[size_t(i)]->desc();
        }

        std::vector<float> got(size_t(W) * H * 4, -1.0f);
        const ImageWindow view{got.data(), 0, 0, W, H, W * 4};
        renderEdgeWipeCpu(plan, from.data(), desc, to.data(), desc, view, RenderRect{0, 0, W, H}, workerPool());
        std::vector<float> want(got.size());
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const Rgba c = edgeWipePixel(U, P, float(x) + 0.5f, float(y) + 0.5f, from.data(), desc, to.data(), desc);
            std::memcpy(&want[(size_t(y) * W + x) * 4], &c, sizeof c);
          }
        ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0);
      }
}

}  // namespace
}  // namespace deduv
