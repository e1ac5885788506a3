// The rig operation table: every operation on small buffers on the CPU rig
// and on the GPU rig in the CPU execution mode, which must agree bit for
// bit (one copy of the maths), plus the values that pin the maths down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "deduv/float_shelf.h"
#include "deduv/pixel/rig_pixel.h"
#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "gpu/cuda_rig.h"
#include "gpu/device.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using deduv::RigBackend;
using deduv::RImg;
using deduv::RImgPtr;

constexpr int W = 37, H = 23;  // not multiples of 16: partial blocks

// Premultiplied, with a clear pixel on every fifth diagonal.
std::vector<float> pattern(int w, int h, int seed) { return textrig_test::pattern(w, h, seed, 5); }

struct Inputs {
  RImgPtr whole, partial, mask, bake;
};

Inputs makeInputs(RigBackend& rig, const std::shared_ptr<std::vector<uint8_t>>& bitmap) {
  Inputs in;
  const auto a = pattern(W, H, 1), b = pattern(20, 12, 2), m = pattern(W, H, 3);
  in.whole = rig.upload(a.data(), W, H, 0, 0, W, H);
  in.partial = rig.upload(b.data(), W, H, 9, 5, 20, 12);
  in.mask = rig.upload(m.data(), W, H, 0, 0, W, H);
  in.bake = rig.bake(bitmap, bitmap->data(), 16, 8, 16 * 4 + 8);
  return in;
}

struct Op {
  const char* name;
  std::function<RImgPtr(RigBackend&, const Inputs&)> run;
};

RImgPtr box(RigBackend& rig) { return rig.makeImage(W, H, 3, 2, W - 5, H - 4, false); }

std::vector<Op> operations() {
  using deduv::rigView;
  std::vector<Op> ops;
  ops.push_back({"back", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.back(pk::RBackU{0.2f, 0.4f, 0.1f, 0.5f, 1, {}}, rigView(in.mask), *o);
                   return o;
                 }});
  ops.push_back({"rect", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.rect(pk::RRectU{18.3f, 11.7f, 12.0f, 6.5f, 9.0f, 1.5f, 0, 0}, rigView(in.partial), *o);
                   return o;
                 }});
  ops.push_back({"bit", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.bit(pk::RBitU{1, {}}, rigView(in.bake), *o);
                   return o;
                 }});
  for (int op = 0; op < 4; ++op)
    for (int apply = 0; apply < 4; ++apply)
      ops.push_back({"merge", [op, apply](RigBackend& r, const Inputs& in) {
                       auto o = box(r);
                       pk::RMergeU u{};
                       u.centreX = 17.0f;
                       u.centreY = 13.2f;
                       u.size = 1.3f;
                       u.cosA = std::cos(0.3f);
                       u.sinA = std::sin(0.3f);
                       u.fgWidth = 16;
                       u.fgHeight = 8;
                       u.blend = 0.8f;
                       u.gain = 1.2f;
                       u.flipX = op & 1;
                       u.edges = (op + apply) % 4;
                       u.op = op;
                       u.applyMode = apply;
                       u.invertMask = apply & 1;
                       r.merge(u, rigView(in.whole), rigView(apply == 2 ? in.partial : in.bake), rigView(in.mask), *o);
                       return o;
                     }});
  ops.push_back({"merge identity", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   pk::RMergeU u{};
                   u.size = 1;
                   u.blend = 1;
                   u.gain = 1;
                   u.identity = 1;
                   r.merge(u, rigView(in.partial), rigView(in.whole), pk::RView{}, *o);
                   return o;
                 }});
  ops.push_back({"gain", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.gain(pk::RGainU{1.5f, 0.5f, 2.0f, 0.7f, 0.9f, 0, {}}, rigView(in.whole), rigView(in.mask), *o);
                   return o;
                 }});
  ops.push_back({"crop", [](RigBackend& r, const Inputs& in) {
                   auto o = r.makeImage(15, 9, 0, 0, 15, 9, false);
                   r.crop(pk::RCropU{7, -2, {}}, rigView(in.partial), *o);
                   return o;
                 }});
  ops.push_back({"scale", [](RigBackend& r, const Inputs& in) {
                   auto o = r.makeImage(50, 11, 0, 0, 50, 11, false);
                   r.scale(pk::RScaleU{50.0f / 16, 11.0f / 8, {}}, rigView(in.bake), *o);
                   return o;
                 }});
  ops.push_back({"corner", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   pk::RCornerU u{{1.0f / W, 0.1f / W, 0, -0.05f / H, 1.0f / H, 0, 0.002f, 0.001f, 1}, 1, {}};
                   r.corner(u, rigView(in.whole), *o);
                   return o;
                 }});
  ops.push_back({"shadowSource", [](RigBackend& r, const Inputs& in) {
                   auto o = r.makeImage(19, 12, 0, 0, 19, 12, false);
                   r.shadowSource(pk::RShSrcU{1.5f, -2.25f, 2, 1, 0, {}}, rigView(in.whole), *o);
                   return o;
                 }});
  for (int factor = 1; factor <= 2; ++factor)
    ops.push_back({"shadowComposite", [factor](RigBackend& r, const Inputs& in) {
                     auto o = box(r);
                     pk::RShCompU u{0.7f, 0.3f, 0.9f, factor, 20, 12, 9, 5, 1, 1, {}};
                     r.shadowComposite(u, rigView(in.whole), in.partial->pixels, rigView(in.mask), *o);
                     return o;
                   }});
  ops.push_back({"blur", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.gain(pk::RGainU{1, 1, 1, 1, 0, 0, {}}, rigView(in.whole), pk::RView{}, *o);
                   r.blur(1, 2, 3, *o);
                   return o;
                 }});
  // Colours cleared, the alpha alone left (a shadow): only it is blurred.
  ops.push_back({"blur of the alpha alone", [](RigBackend& r, const Inputs& in) {
                   auto o = box(r);
                   r.gain(pk::RGainU{0, 0, 0, 1, 1, 0, {}}, rigView(in.whole), pk::RView{}, *o);
                   r.blur(2, 0, 3, *o);
                   return o;
                 }});
  return ops;
}

std::vector<float> download(RigBackend& r, const RImgPtr& img) {
  std::vector<float> v(size_t(img->width) * img->height * 4);
  r.download(*img, v.data());
  return v;
}

class RigOps : public ::testing::Test {
 protected:
  void SetUp() override { deduv::cu::setExecutionForTesting(deduv::cu::ExecutionMode::cpu); }
  void TearDown() override { deduv::cu::cpuDevice().clearFailures(); }
};

TEST_F(RigOps, CpuRigAndGpuRigAgreeOnEveryOperation) {
  deduv::WorkerPool pool(4);
  RigBackend& cpu = deduv::cpuRigFor(pool);
  deduv::cu::CudaRig gpu;
  auto bitmap = std::make_shared<std::vector<uint8_t>>(8 * (16 * 4 + 8));
  for (size_t i = 0; i < bitmap->size(); ++i) (*bitmap)[i] = uint8_t((i * 37) % 256);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {  // premultiplied: colour <= alpha
      uint8_t* t = bitmap->data() + y * (16 * 4 + 8) + x * 4;
      for (int c = 0; c < 3; ++c) t[c] = std::min(t[c], t[3]);
    }
  const Inputs ci = makeInputs(cpu, bitmap), gi = makeInputs(gpu, bitmap);
  ASSERT_TRUE(gi.bake->bitmap);
  EXPECT_NE(gi.bake->bitmap, bitmap->data());  // the GPU rig's own copy
  int index = 0;
  for (const Op& op : operations()) {
    const RImgPtr a = op.run(cpu, ci), b = op.run(gpu, gi);
    ASSERT_TRUE(gpu.finish()) << op.name;
    const auto va = download(cpu, a), vb = download(gpu, b);
    ASSERT_EQ(va.size(), vb.size()) << op.name;
    EXPECT_EQ(std::memcmp(va.data(), vb.data(), va.size() * 4), 0) << op.name << " #" << index;
    float sum = 0;
    for (float f : va) sum += std::fabs(f);
    EXPECT_GT(sum, 0.0f) << op.name << " #" << index << " wrote nothing to compare";
    ++index;
  }
}

// The CPU rig writes clear pixels without the pixel maths where an operator
// or apply mode keeps a clear background clear, and the background where an
// Over reads no tap of its foreground. Against the pixel maths, bit for bit:
// backgrounds with clear runs, negative zeros, infinities and NaN, windows
// that cover the output, sit inside it or cross its edges; foregrounds
// turned, scaled and flipped.
TEST_F(RigOps, MergeOverClearBackgroundsMatchesThePixelMaths) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  auto bitmap = std::make_shared<std::vector<uint8_t>>(8 * (16 * 4 + 8));
  for (size_t i = 0; i < bitmap->size(); ++i) (*bitmap)[i] = uint8_t((i * 53) % 256);
  const RImgPtr bake = rig.bake(bitmap, bitmap->data(), 16, 8, 16 * 4 + 8);
  const auto fgData = pattern(W, H, 7);
  const RImgPtr fgFloat = rig.upload(fgData.data(), W, H, 0, 0, W, H);
  const RImgPtr fgPart = rig.upload(fgData.data(), W, H, 2, 1, 12, 8);  // far off the frame's middle
  const struct {
    const char* what;
    int x0, y0, w, h;
  } windows[] = {{"whole frame", 0, 0, W, H}, {"inside the output", 6, 4, 19, 11}, {"across its edges", -3, 9, 25, 20}};
  const float odd[] = {-0.0f, INFINITY, -INFINITY, NAN};
  for (const auto& win : windows) {
    auto bgData = pattern(win.w, win.h, 2);
    for (size_t i = 0; i < bgData.size() / 4; ++i) {
      float* p = &bgData[i * 4];
      if (i % 9 < 4) p[0] = p[1] = p[2] = p[3] = 0.0f;  // clear runs
      if (i % 23 == 5) p[0] = p[1] = p[2] = p[3] = -0.0f;
      if (i % 31 == 7) p[i % 4] = odd[i % 4];
      if (i % 37 == 11) p[3] = 0.0f;  // colour without alpha
    }
    const RImgPtr bg = rig.upload(bgData.data(), W, H, win.x0, win.y0, win.w, win.h);
    for (int op = 0; op < 4; ++op)
      for (int apply = 0; apply < 4; ++apply)
        for (const RImgPtr& fg : {bake, fgFloat, fgPart})
          for (int flip = 0; flip < 4; ++flip) {
            SCOPED_TRACE(testing::Message() << win.what << " op " << op << " apply " << apply
                                            << (fg->bitmap ? " bake" : fg == fgPart ? " part" : " float")
                                            << " flip " << flip);
            pk::RMergeU u{};
            u.centreX = 15.5f;
            u.centreY = 12.25f;
            u.size = 0.9f;
            u.cosA = std::cos(0.4f);
            u.sinA = std::sin(0.4f);
            u.fgWidth = fg->bitmap ? 16.0f : float(W);
            u.fgHeight = fg->bitmap ? 8.0f : float(H);
            u.blend = 0.7f;
            u.gain = 1.3f;
            u.edges = (op + apply) % 4;
            u.op = op;
            u.applyMode = apply;
            u.flipX = flip & 1;
            u.flipY = flip >> 1;
            const RImgPtr o = box(rig);
            rig.merge(u, deduv::rigView(bg), deduv::rigView(fg), pk::RView{}, *o);
            const auto got = download(rig, o);
            for (int y = 0; y < o->height; ++y)
              for (int x = 0; x < o->width; ++x) {
                const deduv::Rgba want = deduv::rigMergePixel(u, deduv::rigView(bg), deduv::rigView(fg), pk::RView{},
                                                              o->x0 + x, o->y0 + y);
                ASSERT_EQ(std::memcmp(&got[(size_t(y) * o->width + x) * 4], &want, sizeof want), 0)
                    << "at " << o->x0 + x << "," << o->y0 + y;
              }
          }
  }
}

// Over merges of a texture over a clear layer (the card's tapes) give each
// frame pixel from its place alone: a layer over their reach (the frame
// part rigMergeReach bounds) reads, pixel for pixel, as a layer over any box.
TEST_F(RigOps, TapesOverTheirReachReadAsOverAnyBox) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  constexpr int FW = 96, FH = 64;
  auto bitmap = std::make_shared<std::vector<uint8_t>>(9 * 20 * 4);
  for (size_t i = 0; i < bitmap->size(); ++i) (*bitmap)[i] = uint8_t((i * 29 + i / 80 * 7) % 256);
  const RImgPtr tex = rig.bake(bitmap, bitmap->data(), 20, 9, 20 * 4);
  const auto tape = [](float cx, float cy, float size, float angle, int flip) {
    pk::RMergeU u{};
    u.centreX = cx;
    u.centreY = cy;
    u.size = size;
    u.cosA = std::cos(angle);
    u.sinA = std::sin(angle);
    u.fgWidth = 20;
    u.fgHeight = 9;
    u.blend = 0.9f;
    u.gain = 1;
    u.flipX = flip & 1;
    u.flipY = flip >> 1;
    return u;
  };
  const std::vector<std::vector<pk::RMergeU>> sets = {
      {tape(30.5f, 20.25f, 0.7f, 0.3f, 0)},
      {tape(30.5f, 20.25f, 0.7f, 0.3f, 1), tape(70.2f, 44.9f, 1.3f, -0.8f, 2)},
      {tape(2.0f, 60.0f, 0.5f, 1.2f, 3), tape(94.0f, 1.0f, 2.0f, 0.0f, 0)}};
  const struct {
    int x0, y0, w, h;
  } boxes[] = {{0, 0, FW, FH}, {10, 8, 50, 30}, {40, 30, 56, 34}};
  for (size_t k = 0; k < sets.size(); ++k) {
    int wx0 = FW, wy0 = FH, wx1 = 0, wy1 = 0;
    for (const pk::RMergeU& u : sets[k]) {
      int32_t x0, y0, x1, y1;
      ASSERT_TRUE(deduv::rigMergeReach(u, deduv::rigView(tex), x0, y0, x1, y1));
      wx0 = std::min(wx0, std::clamp(x0, 0, FW));
      wy0 = std::min(wy0, std::clamp(y0, 0, FH));
      wx1 = std::max(wx1, std::clamp(x1, 0, FW));
      wy1 = std::max(wy1, std::clamp(y1, 0, FH));
    }
    const auto layerOver = [&](int x0, int y0, int w, int h) {
      RImgPtr layer = std::make_shared<RImg>();
      layer->fullWidth = FW;
      layer->fullHeight = FH;
      layer->empty = true;
      for (const pk::RMergeU& u : sets[k]) {
        const RImgPtr out = rig.makeImage(FW, FH, x0, y0, w, h, false);
        rig.merge(u, deduv::rigView(layer), deduv::rigView(tex), pk::RView{}, *out);
        layer = out;
      }
      return layer;
    };
    // Each pixel through the merges' maths over one-pixel views, from clear.
    const auto chained = [&](int x, int y) {
      deduv::Rgba c{0.0f, 0.0f, 0.0f, 0.0f};
      bool first = true;
      for (const pk::RMergeU& u : sets[k]) {
        const float px[4] = {c.r, c.g, c.b, c.a};
        pk::RView bg{px, nullptr, FW, FH, x, y, 1, 1, 0, 0};
        if (first) bg = pk::RView{nullptr, nullptr, FW, FH, 0, 0, 0, 0, 0, 1};  // the clear layer
        c = deduv::rigMergePixel(u, bg, deduv::rigView(tex), pk::RView{}, x, y);
        first = false;
      }
      return c;
    };
    const RImgPtr reach = layerOver(wx0, wy0, wx1 - wx0, wy1 - wy0);
    for (const auto& b : boxes) {
      const RImgPtr inBox = layerOver(b.x0, b.y0, b.w, b.h);
      for (int y = b.y0; y < b.y0 + b.h; ++y)
        for (int x = b.x0; x < b.x0 + b.w; ++x) {
          const deduv::Rgba want = chained(x, y);
          const deduv::Rgba inBoxPixel = deduv::rigDirect(deduv::rigView(inBox), x, y);
          const deduv::Rgba got = deduv::rigDirect(deduv::rigView(reach), x, y);
          ASSERT_EQ(std::memcmp(&inBoxPixel, &want, sizeof want), 0) << "set " << k << " at " << x << "," << y;
          ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "set " << k << " at " << x << "," << y;
        }
    }
  }
}

// The rig keeps the live span of an image it wrote, for the operations that
// read it next. An image made again on a recycled buffer and written outside
// the rig is read in full, not through the span its buffer had before; an
// image read twice gives the same both times.
TEST_F(RigOps, KnownLiveSpansAreNotServedStale) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  constexpr int FW = 64, FH = 40, BX = 3, BY = 2, BW = 50, BH = 31;
  const pk::RGainU u{1.5f, 0.5f, 2.0f, 0.7f, 0.9f, 0, {}};
  const auto gained = [&](const RImgPtr& src) {
    const RImgPtr out = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
    rig.gain(u, deduv::rigView(src), pk::RView{}, *out);
    return download(rig, out);
  };
  const auto maths = [&](const RImgPtr& src) {
    std::vector<float> want(size_t(BW) * BH * 4);
    for (int y = 0; y < BH; ++y)
      for (int x = 0; x < BW; ++x) {
        const deduv::Rgba c = deduv::rigGainPixel(u, deduv::rigView(src), pk::RView{}, BX + x, BY + y);
        std::memcpy(&want[(size_t(y) * BW + x) * 4], &c, sizeof c);
      }
    return want;
  };
  // An island of live pixels, gained: the result's span is known.
  std::vector<float> island(size_t(BW) * BH * 4, 0.0f);
  for (int y = 10; y < 14; ++y)
    for (int x = 20; x < 25; ++x)
      for (int c = 0; c < 4; ++c) island[(size_t(y) * BW + x) * 4 + c] = 0.25f + 0.125f * c;
  const RImgPtr src = rig.upload(island.data(), FW, FH, BX, BY, BW, BH);
  RImgPtr first = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
  rig.gain(u, deduv::rigView(src), pk::RView{}, *first);
  EXPECT_EQ(gained(first), maths(first));
  EXPECT_EQ(gained(first), maths(first));  // read again through the kept span
  // Its buffer made into a new image, filled outside the rig everywhere.
  const float* buffer = first->pixels;
  deduv::clearShelf();
  first.reset();
  const RImgPtr again = rig.makeImage(FW, FH, BX, BY, BW, BH, false);
  ASSERT_EQ(again->pixels, buffer);  // the shelf gave the same buffer back
  const auto full = pattern(BW, BH, 11);
  std::memcpy(again->pixels, full.data(), full.size() * sizeof(float));
  EXPECT_EQ(gained(again), maths(again));
}

// Operations that skip what their inputs leave clear (a card in its box),
// against the pixel maths bit for bit: islands of live pixels (with negative
// zeros, infinities and NaN) in the middle, on a border, in a corner, and no
// island at all; odd sizes, windows off the frame's origin.
TEST_F(RigOps, OperationsOverMostlyClearImagesMatchThePixelMaths) {
  deduv::WorkerPool pool(3);
  RigBackend& rig = deduv::cpuRigFor(pool);
  constexpr int FW = 61, FH = 47, BX = 5, BY = 3, BW = 43, BH = 31;
  const struct {
    const char* what;
    int x0, y0, x1, y1;  // the island in box pixels; empty: none
  } islands[] = {{"middle", 17, 9, 26, 20}, {"left border", 0, 12, 6, 17}, {"top corner", 38, 27, 43, 31},
                 {"one pixel", 21, 14, 22, 15}, {"none", 0, 0, 0, 0}};
  const float odd[] = {-0.0f, INFINITY, -INFINITY, NAN};
  const auto fill = [&](int w, int h, int x0, int y0, int x1, int y1, int seed) {
    std::vector<float> v = pattern(w, h, seed);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float* p = &v[(size_t(y) * w + x) * 4];
        if (x < x0 || x >= x1 || y < y0 || y >= y1) p[0] = p[1] = p[2] = p[3] = 0.0f;
        else if ((x * 5 + y * 3) % 17 == 0) p[(x + y) % 4] = odd[(x * 3 + y) % 4];
      }
    return v;
  };
  for (const auto& is : islands) {
    SCOPED_TRACE(is.what);
    const auto cardData = fill(BW, BH, is.x0, is.y0, is.x1, is.y1, 1);
    const auto tapeData = fill(BW, BH, is.x1 - 2, is.y0 + 1, is.x1 + 3, is.y1 + 2, 2);
    const RImgPtr card = rig.upload(cardData.data(), FW, FH, BX, BY, BW, BH);
    const RImgPtr tape = rig.upload(tapeData.data(), FW, FH, BX, BY, BW, BH);
    const pk::RView cv = deduv::rigView(card), tv = deduv::rigView(tape);
    // Each operation and its pixel maths over an output window.
    struct Case {
      std::string name;
      int w, h;  // output window at (BX, BY), or at the origin when not boxed
      bool boxed;
      std::function<void(RImg&)> run;
      std::function<deduv::Rgba(int32_t, int32_t)> pixel;
    };
    std::vector<Case> cases;
    const pk::RGainU gain{1.5f, -0.5f, 2.0f, 0.7f, 0.9f, 0, {}};
    cases.push_back({"gain", BW, BH, true, [&](RImg& o) { rig.gain(gain, cv, pk::RView{}, o); },
                     [&](int32_t x, int32_t y) { return deduv::rigGainPixel(gain, cv, pk::RView{}, x, y); }});
    // Maps: plain, gently and strongly foreshortened, turned and mirrored,
    // zoomed in, with the horizon across the box, singular, invalid.
    for (const pk::RCornerU& cu :
         {pk::RCornerU{{1.0f / FW, 0, 0, 0, 1.0f / FH, 0, 0, 0, 1}, 1, {}},
          pk::RCornerU{{0.9f / FW, 0.1f / FW, 0.02f, -0.05f / FH, 1.1f / FH, 0.01f, 0.002f, 0.001f, 1}, 1, {}},
          pk::RCornerU{{1.3f / FW, 0.2f / FW, -0.1f, 0.1f / FH, 0.8f / FH, 0.05f, 0.02f, -0.015f, 1}, 1, {}},
          pk::RCornerU{{0, -1.0f / FW, 1.0f, 1.0f / FH, 0, 0, 0, 0, 1}, 1, {}},
          pk::RCornerU{{4.0f / FW, 0, -1.5f, 0, 4.0f / FH, -1.2f, 0, 0, 1}, 1, {}},
          pk::RCornerU{{1.0f / FW, 0, 0, 0, 1.0f / FH, 0, -0.06f, 0.01f, 1}, 1, {}},
          pk::RCornerU{{1.0f / FW, 2.0f / FW, 0, 0.5f / FH, 1.0f / FH, 0, 0, 0, 1}, 1, {}},
          pk::RCornerU{{1.0f / FW, 0, 0, 0, 1.0f / FH, 0, 0, 0, 1}, 0, {}}})
      cases.push_back({"corner", BW, BH, true, [&rig, cu, cv](RImg& o) { rig.corner(cu, cv, o); },
                       [cu, cv](int32_t x, int32_t y) { return deduv::rigCornerPixel(cu, cv, x, y); }});
    for (const pk::RShSrcU& su : {pk::RShSrcU{1.3f, -2.6f, 2, BX, BY, {}}, pk::RShSrcU{-3.2f, 0.7f, 1, BX, BY, {}}})
      cases.push_back({"shadowSource", (BW + su.factor - 1) / su.factor, (BH + su.factor - 1) / su.factor, false,
                       [&rig, su, cv](RImg& o) { rig.shadowSource(su, cv, o); },
                       [su, cv](int32_t x, int32_t y) { return deduv::rigShadowSourcePixel(su, cv, x, y); }});
    // Shadows: half size, and full size but short of the box (its border
    // cells then reach every pixel beyond them); with and without the tape.
    const auto half = fill(22, 16, is.x0 / 2, is.y0 / 2, (is.x1 + 1) / 2 + 1, (is.y1 + 1) / 2 + 1, 3);
    const auto full = fill(BW, BH, is.x0, is.y0 + 1, is.x1 + 2, is.y1 + 1, 4);
    for (int factor = 1; factor <= 2; ++factor)
      for (int withTape = 0; withTape <= 1; ++withTape) {
        const float* sh = factor == 2 ? half.data() : full.data();
        const pk::RShCompU u{0.7f, 0.3f, 0.9f, factor, factor == 2 ? 22 : BW - 9, factor == 2 ? 16 : BH - 7,
                             factor == 2 ? BX : BX + 2, BY, withTape, 1, {}};
        cases.push_back({"shadowComposite", BW, BH, true, [&rig, u, cv, sh, tv](RImg& o) {
                           rig.shadowComposite(u, cv, sh, tv, o);
                         },
                         [u, cv, sh, tv](int32_t x, int32_t y) {
                           return deduv::rigShadowCompositePixel(u, cv, sh, tv, x, y);
                         }});
      }
    // The card and the tape over windows of their own (the tape over its
    // reach, a card box shifted off the output's): each row then crosses
    // their window edges.
    const auto tapeBit = fill(14, 9, 0, 0, 14, 9, 5);
    const auto cardOff = fill(BW - 6, BH - 2, 0, 0, BW - 6, BH - 2, 6);
    const RImgPtr tapeWindow = rig.upload(tapeBit.data(), FW, FH, BX + 20, BY + 4, 14, 9);
    const RImgPtr tapeAcross = rig.upload(tapeBit.data(), FW, FH, BX - 4, BY + 25, 14, 9);
    const RImgPtr cardShifted = rig.upload(cardOff.data(), FW, FH, BX + 9, BY - 3, BW - 6, BH - 2);
    for (const RImgPtr& t : {tapeWindow, tapeAcross})
      for (const RImgPtr& b : {card, cardShifted}) {
        const pk::RView bv = deduv::rigView(b), fv = deduv::rigView(t);
        const float* sh = half.data();
        const pk::RShCompU u{0.7f, 0.3f, 0.9f, 2, 22, 16, BX, BY, 1, b == card ? 1 : 0, {}};
        cases.push_back({"shadowComposite windows", BW, BH, true,
                         [&rig, u, bv, sh, fv](RImg& o) { rig.shadowComposite(u, bv, sh, fv, o); },
                         [u, bv, sh, fv](int32_t x, int32_t y) {
                           return deduv::rigShadowCompositePixel(u, bv, sh, fv, x, y);
                         }});
      }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const RImgPtr o = c.boxed ? rig.makeImage(FW, FH, BX, BY, c.w, c.h, false)
                                : rig.makeImage(c.w, c.h, 0, 0, c.w, c.h, false);
      c.run(*o);
      const auto got = download(rig, o);
      for (int y = 0; y < o->height; ++y)
        for (int x = 0; x < o->width; ++x) {
          const deduv::Rgba want = c.pixel(o->x0 + x, o->y0 + y);
          ASSERT_EQ(std::memcmp(&got[(size_t(y) * o->width + x) * 4], &want, sizeof want), 0)
              << "at " << o->x0 + x << "," << o->y0 + y;
        }
    }
  }
}

TEST_F(RigOps, KnownValues) {
  deduv::WorkerPool pool(1);
  RigBackend& rig = deduv::cpuRigFor(pool);
  EXPECT_FALSE(rig.isGpu());
  EXPECT_TRUE(rig.finish());
  // Blur radius 1 over a one-pixel-wide opaque column: thirds across it,
  // and the column pass keeps them inside (edges fade to 2/9).
  std::vector<float> line(7 * 7 * 4, 0.0f);
  for (int y = 0; y < 7; ++y)
    for (int c = 0; c < 4; ++c) line[(y * 7 + 3) * 4 + c] = 1.0f;
  auto img = rig.upload(line.data(), 7, 7, 0, 0, 7, 7);
  rig.blur(1, 0, 0, *img);
  const auto out = download(rig, img);
  for (int x = 0; x < 7; ++x) {
    const float want = (x >= 2 && x <= 4) ? 1.0f / 3 : 0.0f;
    EXPECT_NEAR(out[(3 * 7 + x) * 4 + 3], want, 1e-6) << x;
    EXPECT_NEAR(out[(0 * 7 + x) * 4 + 3], want * 2 / 3, 1e-6) << x;
  }
  const auto r2 = deduv::boxBlurRadii(2.0);
  EXPECT_EQ(r2.r[0], 1);
  EXPECT_EQ(r2.r[1], 1);
  EXPECT_EQ(r2.r[2], 2);
  EXPECT_EQ(deduv::boxBlurRadii(0.2).r[2], 0);
  // Merge over with a transparent foreground gives the background, bit for bit.
  const auto bgData = pattern(8, 8, 4);
  auto bg = rig.upload(bgData.data(), 8, 8, 0, 0, 8, 8);
  auto o = rig.makeImage(8, 8, 0, 0, 8, 8, false);
  pk::RMergeU u{};
  u.size = 1;
  u.blend = 1;
  u.gain = 1;
  u.fgWidth = u.fgHeight = 8;
  pk::RView emptyFg{};
  emptyFg.empty = 1;
  rig.merge(u, deduv::rigView(bg), emptyFg, pk::RView{}, *o);
  EXPECT_EQ(download(rig, o), bgData);
  // A corner radius above the half sizes is clamped: a stadium, centre opaque.
  auto rect = rig.makeImage(20, 10, 0, 0, 20, 10, false);
  rig.rect(pk::RRectU{10, 5, 8, 3, 50, 0, 0, 0}, pk::RView{}, *rect);
  const auto rv = download(rig, rect);
  EXPECT_FLOAT_EQ(rv[(5 * 20 + 10) * 4 + 3], 1.0f);
  EXPECT_FLOAT_EQ(rv[(0 * 20 + 2) * 4 + 3], 0.0f);
  // An invalid corner map writes transparent pixels.
  auto corner = rig.makeImage(8, 8, 0, 0, 8, 8, true);
  pk::RCornerU cu{};
  rig.corner(cu, deduv::rigView(bg), *corner);
  for (float f : download(rig, corner)) EXPECT_EQ(f, 0.0f);
}

TEST_F(RigOps, GpuPoolFitsAndOverflows) {
  deduv::cu::CudaRig rig;
  uint64_t s1 = 0, s2 = 0, s3 = 0;
  float* a = rig.acquire(2000, s1);
  ASSERT_TRUE(a);
  rig.release(a, s1);
  float* b = rig.acquire(1000, s2);  // a block at most twice the request fits
  EXPECT_EQ(b, a);
  EXPECT_EQ(s2, 2000u);
  rig.release(b, s2);
  float* c = rig.acquire(999, s3);  // 2000 > 2 x 999: a new block
  EXPECT_NE(c, a);
  EXPECT_EQ(s3, 999u);
  rig.release(c, s3);
  std::vector<std::pair<float*, uint64_t>> held;
  for (int i = 0; i < 70; ++i) {
    uint64_t s = 0;
    float* p = rig.acquire(uint64_t(5000 + i * 3000), s);
    held.push_back({p, s});
  }
  for (auto& [p, s] : held) rig.release(p, s);
  EXPECT_EQ(rig.poolSize(), 64u);
  const int64_t live = deduv::cu::cpuDevice().liveBytes();
  rig.trim(0);
  EXPECT_EQ(rig.poolSize(), 0u);
  EXPECT_LT(deduv::cu::cpuDevice().liveBytes(), live);
  EXPECT_EQ(rig.totalBytes(), 0);
  // Without memory an image has no pixels and says so; operations skip it.
  deduv::cu::cpuDevice().injectFailure(deduv::cu::FailStep::alloc, 0, 1);
  auto img = rig.makeImage(4, 4, 0, 0, 4, 4, true);
  EXPECT_TRUE(img->failed);
  EXPECT_FALSE(img->pixels);
  rig.back(pk::RBackU{}, pk::RView{}, *img);
  EXPECT_TRUE(rig.finish());
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
