// The transitions' CPU rows answer runs that no matte, shadow or paper texel
// reaches without reading them, and work a run's reads and blends a part at
// a time; near lone texels, at scales that put the bilinear taps between
// texels and mirrored, with every part of a style on, in windows whose runs
// end short and whose reads leave the pictures, they must still give exactly
// the floats of the per-pixel function the kernel runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "deduv/edge_wipe_pixel.h"
#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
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

// A picture of w x h texels of noise, with the texels of rows below zeroRows
// all zero (so some runs have no matte, shadow or paper) and some single
// channels zero.
std::shared_ptr<Picture> noise(int w, int h, uint32_t seed, int zeroRows) {
  auto p = std::make_shared<Picture>();
  p->width = w;
  p->height = h;
  p->stride = w * 4 + 8;  // rows apart by more than their texels, the gap not zero: reads past a row show
  p->pixels.assign(size_t(p->stride) * h, 255);
  uint32_t x = seed;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 4; ++i) {
      if (y < zeroRows) {
        p->pixels[size_t(y) * p->stride + i] = 0;
        continue;
      }
      x = x * 1664525u + 1013904223u;
      const uint32_t v = x >> 24;
      p->pixels[size_t(y) * p->stride + i] = uint8_t(v < 40 ? 0 : (v > 230 ? 255 : v));
    }
  p->id = nextPictureId();
  return p;
}

TEST(EdgeWipeRows, EveryPartOfAStyleGivesThePixelFunctionsFloatsInAwkwardWindows) {
  // The output window starts off the frame's origin and is 77 wide: two
  // full runs and a short one, drawn in a rect that cuts both ends. The
  // shots are windows of their own, smaller than the frame, so the old
  // shot's reads clamp at their edges.
  const int ox = 3, oy = 2, ow = 77, oh = 29;
  const RenderRect rect{5, 3, ox + ow - 2, oy + oh};
  pk::ImgDesc fromDesc{};
  fromDesc.x0 = 7;
  fromDesc.y0 = 4;
  fromDesc.x1 = 71;
  fromDesc.y1 = 27;
  fromDesc.stride = (fromDesc.x1 - fromDesc.x0) * 4 + 4;
  pk::ImgDesc toDesc{};
  toDesc.x0 = 0;
  toDesc.y0 = 1;
  toDesc.x1 = 83;
  toDesc.y1 = 33;
  toDesc.stride = 83 * 4;
  std::vector<float> from(size_t(fromDesc.stride) * (fromDesc.y1 - fromDesc.y0));
  std::vector<float> to(size_t(toDesc.stride) * (toDesc.y1 - toDesc.y0));
  for (size_t i = 0; i < from.size(); ++i) from[i] = float((i * 7919u) % 997) / 997.0f;
  for (size_t i = 0; i < to.size(); ++i) to[i] = float((i * 104729u) % 991) / 991.0f;
  for (size_t i = 3; i < from.size(); i += 36) from[i] = 0.0f;  // some old-shot texels without alpha

  const struct {
    const char* name;
    float size, offset, offsetY;  // reference placement: scale, and its centre's shift off the frame's
    int flip, matteMode, ownShadow, paper, ripple, straight, relief, flap, mirror, noMap;
  } cases[] = {
      // Reads on texel centres, then between texels, mirrored, shifted off the pictures.
      {"centred", 1.0f, 0.0f, 0.0f, 0, pk::kMattePicture, 0, 1, 1, 1, 1, 0, 1, 0},
      {"scaled radial ripple", 0.83f, 5.25f, 2.625f, 0, pk::kMattePicture, 1, 1, 1, 0, 1, 1, 0, 0},
      {"mirrored", 1.21f, -9.5f, -4.75f, 1, pk::kMattePicture, 0, 1, 1, 1, 1, 1, 1, 0},
      {"past the pictures", 0.5f, 30.0f, 15.0f, 0, pk::kMattePicture, 1, 1, 1, 1, 1, 0, 0, 0},
      {"full matte, no paper", 1.07f, 2.0f, 1.0f, 0, pk::kMatteFull, 0, 0, 1, 1, 0, 0, 1, 0},
      {"no matte", 1.0f, 0.0f, 0.0f, 0, pk::kMatteNone, 0, 1, 0, 0, 0, 0, 1, 0},
      {"map without pixels", 1.0f, 0.5f, 0.25f, 0, pk::kMattePicture, 0, 1, 1, 1, 1, 0, 1, 1},
      // Texel centres two texels apart.
      {"every other texel", 0.5f, 0.25f, 0.25f, 0, pk::kMattePicture, 0, 1, 1, 1, 1, 0, 1, 0},
  };
  const int PW = 90, PH = 40;  // the reference pictures, a little larger than the window
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeWipePlan plan;
    plan.valid = true;
    pk::EdgeWipeU& U = plan.block;
    U.frameW = 96;
    U.frameH = 40;
    // Reference pixel (960, 540) at frame (40 + offset, 18 + offsetY):
    // the frame reads reference texels about 920 .. 1010, 522 .. 560,
    // which the pictures below cover from 920, 522 on.
    U.deduvSize = c.size;
    U.deduvCx = 40.0f + c.offset;
    U.deduvCy = 18.0f + c.offsetY;
    U.deduvFlip = c.flip;
    U.matteMode = c.matteMode;
    U.deduvIsPicture = c.paper;
    U.texSize = c.mirror ? 1.0f : 1.3f;
    U.texCx = c.mirror ? 45.0f : 30.0f;  // unmirrored: the texture ends inside the frame
    U.texCy = 20.0f;
    U.texHalfTurn = c.flip;
    U.texFlipX = 0;
    U.texFlipY = c.flip;
    U.texMirrorEdges = c.mirror;
    for (int k = 0; k < 3; ++k) {
      U.texGain[k] = 1.1f + 0.1f * float(k);
      U.tint[k] = 0.9f + 0.05f * float(k);
      U.tex2Gain[k] = 1.2f - 0.1f * float(k);
    }
    U.texBlend = 0.5f;
    U.reliefBlend = c.relief ? 0.3375f : 0.0f;
    U.hasFlap = c.flap;
    U.tex2Size = 0.9f;
    U.tex2Cx = 50.0f;
    U.tex2Cy = 15.0f;
    U.tex2MirrorEdges = 1;
    U.tex2Blend = c.flap ? 0.3375f : 0.0f;
    U.shadeBlend = 0.75f;
    U.rippleOn = c.ripple;
    U.rippleStraight = c.straight;
    U.rippleUnscaled = 1;
    U.mapSize = 1.5f;  // the map's edges inside the window: reads past them
    U.mapCx = 48.0f;
    U.mapCy = 30.0f;
    U.mapCanvasLevel = 0.494f;
    U.rippleXOffset = U.rippleYOffset = U.rippleOffset = -0.494f;
    U.rippleXRefraction = 6.0f;
    U.rippleYRefraction = 2.0f;
    U.rippleStrength = -0.2f;
    U.rippleCx = 30.0f;
    U.rippleCy = 20.0f;

    // Pose and mattes in reference texels: the frame's part of the
    // 1920 x 1080 reference is near its centre, so the pictures are that
    // large, noise there and zero elsewhere.
    auto reference = [&](uint32_t seed, int zeroRows) {
      auto p = std::make_shared<Picture>();
      p->width = 1920;
      p->height = 1080;
      p->stride = 1920 * 4;
      p->pixels.assign(size_t(p->stride) * 1080, 0);
      const auto n = noise(PW, PH, seed, zeroRows);
      for (int y = 0; y < PH; ++y)
        std::memcpy(&p->pixels[size_t(522 + y) * p->stride + 920 * 4], &n->pixels[size_t(y) * n->stride], PW * 4);
      p->id = nextPictureId();
      return p;
    };
    const auto paper = reference(11, 20), matte = reference(12, 8);
    const auto shadow = c.ownShadow ? reference(13, 4) : matte;
    // The relief ends at reference texel (1000, 550), inside what the frame reads.
    const auto texture = noise(PW, PH, 14, 0), relief = noise(1000, 550, 15, 0), map = noise(40, 30, 16, 0);
    plan.pictures = {paper, matte, shadow, texture, relief, c.noMap ? nullptr : map, texture};

    std::vector<float> got(size_t(ow) * oh * 4, -1.0f);
    const ImageWindow view{got.data(), ox, oy, ox + ow, oy + oh, ow * 4};
    renderEdgeWipeCpu(plan, from.data(), fromDesc, to.data(), toDesc, view, rect, workerPool());

    // The pixel function with the slots the rows read: a slot without
    // pixels is one transparent texel.
    pk::EdgeWipePics P{};
    static const uint8_t kNone[4] = {0, 0, 0, 0};
    for (int i = 0; i < pk::kWipeSlots; ++i) {
      const auto& pic = plan.pictures[size_t(i)];
      P.p[i] = pic ? static_cast<const void*>(pic->pixels.data()) : kNone;
      U.pics[i] = pic ? pic->desc() : pk::PicDesc{1, 1, 4, 0};
    }
    std::vector<float> want(got.size(), -1.0f);
    for (int y = rect.y0; y < rect.y1; ++y)
      for (int x = rect.x0; x < rect.x1; ++x) {
        const Rgba px = edgeWipePixel(U, P, float(x) + 0.5f, float(y) + 0.5f, from.data(), fromDesc, to.data(), toDesc);
        std::memcpy(&want[(size_t(y - oy) * ow + (x - ox)) * 4], &px, sizeof px);
      }
    for (size_t i = 0; i < got.size(); ++i) {
      uint32_t a, b;
      std::memcpy(&a, &got[i], 4);
      std::memcpy(&b, &want[i], 4);
      ASSERT_EQ(a, b) << "pixel " << (i / 4) % ow + ox << "," << i / 4 / ow + oy << " channel " << i % 4;
    }
  }
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
