// The text card composite: the block, the CPU rows, the kernel in the CPU
// execution mode (the same bytes), the launcher's uploads, the placement and
// the label layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "assets/font_list.h"
#include "deduv/pixel/text_pixel.h"
#include "deduv/worker_pool.h"
#include "gpu/cuda_rig.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "macro/text_compose.h"
#include "macro/text_gpu.h"
#include "macro/text_rig.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace cu = deduv::cu;
using macro::TextFrame;

// The suite's faces (Vellora Neat among them) join the font list before it is built.
const bool kSuiteFonts = (assets::setSuiteFontFolder(VELLORA_RESOURCES "/vellora-text-fonts"), true);

// Premultiplied, with a clear pixel on every seventh diagonal.
std::vector<float> pattern(int w, int h, int seed) { return textrig_test::pattern(w, h, seed, 7); }

// A card of w x h at (x0, y0) in a 160 x 90 frame, with its own rows.
TextFrame card(int x0, int y0, int w, int h, int seed = 1) {
  TextFrame f;
  f.frameWidth = 160;
  f.frameHeight = 90;
  f.empty = false;
  f.x0 = x0;
  f.y0 = y0;
  f.width = w;
  f.height = h;
  f.rgba = pattern(w, h, seed);
  f.imageStamp = macro::nextTextSerial();
  return f;
}

void setPlacement(TextFrame& f, const macro::Placement& m) {
  f.m00 = m[0];
  f.m01 = m[1];
  f.m10 = m[2];
  f.m11 = m[3];
  f.tx = m[4];
  f.ty = m[5];
}

void addLayer(TextFrame& f, int x0, int y0, int w, int h, int seed) {
  macro::TextLayer& l = f.layers[f.layerCount < 2 ? f.layerCount : 1];
  l.x0 = x0;
  l.y0 = y0;
  l.width = w;
  l.height = h;
  l.rgba = pattern(w, h, seed);
  ++f.layerCount;
  f.layersStamp = macro::nextTextSerial();
}

struct Window {
  int x0, y0, x1, y1;
};

// The window composited on the CPU into a buffer of exactly the window.
std::vector<float> cpuComposite(const TextFrame& f, Window w) {
  std::vector<float> out(size_t(w.x1 - w.x0) * (w.y1 - w.y0) * 4, -7.0f);
  f.compositeOnto(out.data(), w.x0, w.y0, w.x1, w.y1, ptrdiff_t(w.x1 - w.x0) * 4, deduv::workerPool());
  return out;
}

const float* at(const std::vector<float>& px, Window w, int x, int y) {
  return &px[(size_t(y - w.y0) * (w.x1 - w.x0) + (x - w.x0)) * 4];
}

TEST(TextCompose, IdentityPlacementCopiesThePicture) {
  const TextFrame f = card(20, 10, 40, 30);
  const Window w{20, 10, 60, 40};
  const std::vector<float> out = cpuComposite(f, w);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], f.rgba[i]) << "float " << i;
}

// The rows' whole-pixel shortcut against the pixel itself, bit for bit:
// moves by whole pixels (inner columns take their weights once a row), near
// misses that must take the pixel's own path, layers on some rows, windows
// cutting the card, and pixels the arithmetic must carry as they are
// (negative zero, infinities, NaN).
TEST(TextCompose, RowsEqualThePixelBitForBit) {
  struct Case {
    const char* what;
    int x0, y0, w, h;
    double m00, m01, m10, m11, tx, ty;
    bool layers;
    Window win;
  } cases[] = {
      {"in place", 20, 10, 40, 30, 1, 0, 0, 1, 0, 0, false, {0, 0, 160, 90}},
      {"moved by whole pixels", 20, 10, 40, 30, 1, -0.0, 0, 1, 37, -6, false, {0, 0, 160, 90}},
      {"moved past the window's corner", 20, 10, 40, 30, 1, 0, 0, 1, -31, -15, false, {3, 2, 150, 80}},
      {"window inside the card", 10, 10, 120, 60, 1, 0, 0, 1, 2, 3, false, {40, 30, 70, 50}},
      {"half-pixel move", 20, 10, 40, 30, 1, 0, 0, 1, 0.5, 3, false, {0, 0, 160, 90}},
      {"a hair off whole", 20, 10, 40, 30, 1, 0, 0, 1, 3.0001, 3, false, {0, 0, 160, 90}},
      {"scaled a little", 20, 10, 40, 30, 1.01, 0, 0, 1, 0, 0, false, {0, 0, 160, 90}},
      {"labels on some rows", 20, 10, 40, 30, 1, 0, 0, 1, 5, 5, true, {0, 0, 160, 90}},
      {"one-pixel card", 20, 10, 1, 1, 1, 0, 0, 1, 0, 0, false, {0, 0, 160, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFrame f = card(c.x0, c.y0, c.w, c.h, 3);
    const float odd[] = {-0.0f, INFINITY, -INFINITY, NAN};
    for (size_t i = 0; i < 4 && i * 37 + 5 < f.rgba.size(); ++i) f.rgba[i * 37 + 5] = odd[i];
    f.m00 = c.m00, f.m01 = c.m01, f.m10 = c.m10, f.m11 = c.m11, f.tx = c.tx, f.ty = c.ty;
    if (c.layers) {
      addLayer(f, 30, 20, 12, 4, 1);
      addLayer(f, 0, 35, 160, 2, 2);
    }
    pk::VtComposeU u;
    f.composeParams(u);
    const std::vector<float> out = cpuComposite(f, c.win);
    const float* l0 = f.layerCount >= 1 ? f.layers[0].rgba.data() : nullptr;
    const float* l1 = f.layerCount >= 2 ? f.layers[1].rgba.data() : nullptr;
    for (int y = c.win.y0; y < c.win.y1; ++y)
      for (int x = c.win.x0; x < c.win.x1; ++x) {
        const deduv::Rgba want = deduv::vtComposePixel(u, f.rgba.data(), l0, l1, x, y);
        ASSERT_EQ(std::memcmp(at(out, c.win, x, y), &want, sizeof want), 0) << x << "," << y;
      }
  }
}

TEST(TextCompose, BlockHoldsInverseBoundsAndInterleavedLayers) {
  TextFrame f = card(10, 20, 30, 10);
  setPlacement(f, macro::placementMatrix(160, 90, 0.6, 0.5, 0.5, 0.5, 2.0, 0.5, 90.0));
  addLayer(f, 1, 2, 3, 4, 1);
  addLayer(f, 5, 6, 7, 8, 2);
  pk::VtComposeU u;
  f.composeParams(u);
  EXPECT_EQ(u.hasImage, 1);
  // The inverse undoes the 2 x 2 part.
  EXPECT_NEAR(u.inv00 * f.m00 + u.inv01 * f.m10, 1.0, 1e-6);
  EXPECT_NEAR(u.inv10 * f.m01 + u.inv11 * f.m11, 1.0, 1e-6);
  EXPECT_NEAR(u.inv00 * f.m01 + u.inv01 * f.m11, 0.0, 1e-6);
  EXPECT_EQ(u.srcX0, 10);
  EXPECT_EQ(u.srcY0, 20);
  EXPECT_EQ(u.srcW, 30);
  EXPECT_EQ(u.srcH, 10);
  // Every corner maps inside the bounds, with a pixel to spare.
  for (double cx : {10.0, 40.0})
    for (double cy : {20.0, 30.0}) {
      const double X = f.m00 * cx + f.m01 * cy + f.tx, Y = f.m10 * cx + f.m11 * cy + f.ty;
      EXPECT_GE(X, u.boundX0 + 1);
      EXPECT_LE(X, u.boundX1 - 1);
      EXPECT_GE(Y, u.boundY0 + 1);
      EXPECT_LE(Y, u.boundY1 - 1);
    }
  EXPECT_EQ(u.layerCount, 2);
  const int32_t want[8] = {1, 5, 2, 6, 3, 7, 4, 8};
  EXPECT_EQ(std::memcmp(u.layerX0, want, sizeof want), 0);
}

TEST(TextCompose, NoCardCases) {
  const Window w{0, 0, 80, 60};
  struct Case {
    const char* what;
    void (*change)(TextFrame&);
  } cases[] = {
      {"size 0: determinant 0", [](TextFrame& f) { setPlacement(f, macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 0, 1, 0)); }},
      {"empty frame", [](TextFrame& f) { f.empty = true; }},
      {"failed rig image", [](TextFrame& f) {
         f.rigImage = std::make_shared<deduv::RImg>();
         f.rigImage->failed = true;
       }},
      {"rig image on the GPU and no own rows", [](TextFrame& f) {
         f.rigImage = std::make_shared<deduv::RImg>();
         f.rigImageOnGpu = true;
         f.rgba.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFrame f = card(10, 10, 30, 20);
    addLayer(f, 50, 40, 10, 5, 3);
    c.change(f);
    const std::vector<float> out = cpuComposite(f, w);
    const TextFrame layersOnly = [] {
      TextFrame g;
      addLayer(g, 50, 40, 10, 5, 3);
      return g;
    }();
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool inLayer = x >= 50 && x < 60 && y >= 40 && y < 45;
        const float* p = at(out, w, x, y);
        for (int k = 0; k < 4; ++k) {
          const float want = inLayer ? layersOnly.layers[0].rgba[(size_t(y - 40) * 10 + (x - 50)) * 4 + k] : 0.0f;
          ASSERT_EQ(p[k], want) << x << "," << y;
        }
      }
  }
}

TEST(TextCompose, LayersLieOverTheCardAndOnlyTwoAreRead) {
  TextFrame f = card(0, 0, 40, 30);
  addLayer(f, 5, 5, 10, 10, 4);
  addLayer(f, 8, 8, 10, 10, 5);
  f.layerCount = 3;  // a third is never read
  const Window w{0, 0, 40, 30};
  const std::vector<float> out = cpuComposite(f, w);
  // At (9, 9) both layers and the card: layer 1 over layer 0 over the card.
  const float* c = &f.rgba[(size_t(9) * 40 + 9) * 4];
  const float* l0 = &f.layers[0].rgba[(size_t(4) * 10 + 4) * 4];
  const float* l1 = &f.layers[1].rgba[(size_t(1) * 10 + 1) * 4];
  for (int k = 0; k < 4; ++k) {
    float acc = c[k];
    acc = acc * (1 - l0[3]) + l0[k];
    acc = acc * (1 - l1[3]) + l1[k];
    EXPECT_FLOAT_EQ(at(out, w, 9, 9)[k], acc);
  }
}

TEST(TextCompose, WindowLargerThanTheCardIsTransparentOutsideItsBounds) {
  TextFrame f = card(60, 30, 20, 10);
  setPlacement(f, macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 1.0, 1.0, 30.0));
  pk::VtComposeU u;
  f.composeParams(u);
  const Window w{0, 0, 160, 90};
  const std::vector<float> out = cpuComposite(f, w);
  int drawn = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      const float* p = at(out, w, x, y);
      const bool inside = x >= u.boundX0 && x < u.boundX1 && y >= u.boundY0 && y < u.boundY1;
      if (!inside) {
        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) << x << "," << y;
      }
      drawn += p[3] > 0;
    }
  EXPECT_GT(drawn, 150);  // most of the 200 card pixels, turned
}

TEST(TextCompose, PlacementTurnsAndScalesAboutThePivot) {
  // 90 degrees about the frame's middle: the pivot stays, (x, y) -> (-y, x) around it.
  const macro::Placement m = macro::placementMatrix(200, 100, 0.5, 0.5, 0.5, 0.5, 1, 1, 90);
  auto map = [&](double x, double y) { return std::pair{m[0] * x + m[1] * y + m[4], m[2] * x + m[3] * y + m[5]}; };
  EXPECT_NEAR(map(100, 50).first, 100, 1e-9);
  EXPECT_NEAR(map(100, 50).second, 50, 1e-9);
  EXPECT_NEAR(map(110, 50).first, 100, 1e-9);
  EXPECT_NEAR(map(110, 50).second, 60, 1e-9);
  // Size 2 about the lower-left corner, centre moved right by a tenth.
  const macro::Placement s = macro::placementMatrix(200, 100, 0.6, 0.5, 0, 0, 2, 2, 0);
  EXPECT_NEAR(s[0] * 10 + s[4], 20 + 20, 1e-9);
  EXPECT_NEAR(s[3] * 10 + s[5], 20, 1e-9);
  // Composition: a after b maps as a(b(p)).
  const macro::Placement b = macro::placementMatrix(200, 100, 0.4, 0.7, 0.3, 0.2, 1.5, 0.5, 20);
  const macro::Placement ab = macro::composePlacement(m, b);
  const double bx = b[0] * 7 + b[1] * 9 + b[4], by = b[2] * 7 + b[3] * 9 + b[5];
  EXPECT_NEAR(ab[0] * 7 + ab[1] * 9 + ab[4], m[0] * bx + m[1] * by + m[4], 1e-9);
  EXPECT_NEAR(ab[2] * 7 + ab[3] * 9 + ab[5], m[2] * bx + m[3] * by + m[5], 1e-9);
}

// The kernel in the CPU execution mode gives the CPU rows' bytes.
class TextKernel : public ::testing::Test {
 protected:
  void SetUp() override { cu::setExecutionForTesting(cu::ExecutionMode::cpu); }
  void TearDown() override { cu::cpuDevice().clearFailures(); }

  // The window through the launcher into a whole 160 x 90 output.
  std::vector<float> gpuComposite(const TextFrame& f, Window w, cu::TextDeviceCache& cache) {
    std::vector<float> frame(size_t(160) * 90 * 4, -7.0f);
    const pk::ImgDesc desc{0, 0, 160, 90, 160 * 4, {0, 0, 0}};
    EXPECT_TRUE(cu::launchVelloraText(nullptr, f, cache, frame.data(), desc, w.x0, w.y0, w.x1, w.y1, true))
        << cu::lastError();
    std::vector<float> out;
    for (int y = w.y0; y < w.y1; ++y)
      out.insert(out.end(), frame.begin() + (size_t(y) * 160 + w.x0) * 4, frame.begin() + (size_t(y) * 160 + w.x1) * 4);
    return out;
  }
};

TEST_F(TextKernel, EqualsTheCpuRows) {
  struct Case {
    const char* what;
    Window window;
    TextFrame (*make)();
  } cases[] = {
      {"identity, whole frame", {0, 0, 160, 90}, [] { return card(30, 20, 50, 40); }},
      {"turned, scaled, two labels", {0, 0, 160, 90}, [] {
         TextFrame f = card(40, 25, 60, 35, 2);
         setPlacement(f, macro::composePlacement(macro::placementMatrix(160, 90, 0.45, 0.55, 0.3, 0.6, 1.3, 0.8, -12),
                                                 macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 1, 1, 37.5)));
         addLayer(f, 100, 70, 40, 12, 6);
         addLayer(f, 2, 3, 30, 8, 7);
         return f;
       }},
      {"card past the frame's edges, a window", {17, 9, 141, 77}, [] {
         TextFrame f = card(0, 0, 160, 90, 3);
         setPlacement(f, macro::placementMatrix(160, 90, 0.8, 0.3, 0.5, 0.5, 1.2, 1.2, 10));
         return f;
       }},
      {"layers only (size 0)", {0, 0, 160, 90}, [] {
         TextFrame f = card(30, 20, 50, 40);
         setPlacement(f, macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 0, 0, 0));
         addLayer(f, 10, 10, 50, 20, 8);
         return f;
       }},
      {"empty frame", {0, 0, 160, 90}, [] { return TextFrame(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cu::TextDeviceCache cache;
    const TextFrame f = c.make();
    const std::vector<float> cpu = cpuComposite(f, c.window);
    const std::vector<float> gpu = gpuComposite(f, c.window, cache);
    ASSERT_EQ(cpu.size(), gpu.size());
    for (size_t i = 0; i < cpu.size(); ++i) ASSERT_EQ(gpu[i], cpu[i]) << "float " << i;
  }
}

TEST_F(TextKernel, RigImagesOnEitherRigComposite) {
  // The card as the GPU rig holds it (device pixels) and as the CPU rig does.
  const std::vector<float> rows = pattern(50, 40, 9);
  cu::CudaRig& gpuRig = cu::CudaRig::instance();
  deduv::RigBackend& cpuRig = deduv::cpuRigFor(deduv::workerPool());
  TextFrame expected = card(30, 20, 50, 40, 9);
  setPlacement(expected, macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 1.1, 0.9, 15));
  const Window w{0, 0, 160, 90};
  const std::vector<float> want = cpuComposite(expected, w);
  for (deduv::RigBackend* rig : {static_cast<deduv::RigBackend*>(&gpuRig), &cpuRig}) {
    SCOPED_TRACE(rig->isGpu() ? "GPU rig" : "CPU rig");
    TextFrame f = card(30, 20, 50, 40, 9);
    f.rgba.clear();
    setPlacement(f, macro::placementMatrix(160, 90, 0.5, 0.5, 0.5, 0.5, 1.1, 0.9, 15));
    f.rigImage = rig->upload(rows.data(), 160, 90, 30, 20, 50, 40);
    f.rigImageOnGpu = rig->isGpu();
    ASSERT_TRUE(rig->finish());
    cu::TextDeviceCache cache;
    EXPECT_EQ(gpuComposite(f, w, cache), want);
    if (!rig->isGpu()) {
      EXPECT_EQ(cpuComposite(f, w), want);
    }
  }
}

TEST_F(TextKernel, UploadsOnlyWhenStampsChangeAndAfterARelease) {
  cu::TextDeviceCache cache;
  TextFrame f = card(0, 0, 40, 30, 1);
  addLayer(f, 0, 0, 8, 8, 2);
  const Window w{0, 0, 40, 30};
  const std::vector<float> first = gpuComposite(f, w, cache);
  EXPECT_EQ(first, cpuComposite(f, w));
  // New rows under the same stamps: the device keeps the old copies.
  f.rgba = pattern(40, 30, 5);
  f.layers[0].rgba = pattern(8, 8, 6);
  EXPECT_EQ(gpuComposite(f, w, cache), first);
  // A released cache uploads again, even with the same stamps.
  cache.release();
  EXPECT_EQ(cache.picture, nullptr);
  EXPECT_EQ(gpuComposite(f, w, cache), cpuComposite(f, w));
  // A new image stamp alone uploads the picture.
  f.rgba = pattern(40, 30, 7);
  f.imageStamp = macro::nextTextSerial();
  EXPECT_EQ(gpuComposite(f, w, cache), cpuComposite(f, w));
}

TEST_F(TextKernel, FailuresAreReportedAndStaleRowsNeverDrawn) {
  cu::TextDeviceCache cache;
  TextFrame f = card(0, 0, 40, 30, 1);
  std::vector<float> out(size_t(160) * 90 * 4);
  const pk::ImgDesc desc{0, 0, 160, 90, 160 * 4, {0, 0, 0}};
  cu::cpuDevice().injectFailure(cu::FailStep::alloc);
  EXPECT_FALSE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 0, 0, 40, 30, true));
  EXPECT_NE(cu::lastError(), "");
  cu::cpuDevice().clearFailures();
  cu::cpuDevice().injectFailure(cu::FailStep::launch);
  EXPECT_FALSE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 0, 0, 40, 30, true));
  EXPECT_NE(cu::lastError().find("launch velloraText"), std::string::npos) << cu::lastError();
  cu::cpuDevice().clearFailures();
  // A new picture copied into the buffer it fits.
  ASSERT_TRUE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 0, 0, 40, 30, true)) << cu::lastError();
  f.imageStamp = macro::nextTextSerial();
  cu::cpuDevice().injectFailure(cu::FailStep::upload);
  EXPECT_FALSE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 0, 0, 40, 30, true));
  EXPECT_NE(cu::lastError().find("velloraText upload"), std::string::npos) << cu::lastError();
  cu::cpuDevice().clearFailures();
  // An empty window launches nothing and succeeds.
  const int64_t launches = cu::cpuDevice().launchCount();
  EXPECT_TRUE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 5, 5, 5, 9, true));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
  // A new picture without any rows: the previous picture's copy is not drawn.
  ASSERT_TRUE(cu::launchVelloraText(nullptr, f, cache, out.data(), desc, 0, 0, 40, 30, true));
  TextFrame bare = card(0, 0, 40, 30, 2);
  bare.rgba.clear();
  EXPECT_EQ(gpuComposite(bare, {0, 0, 40, 30}, cache), std::vector<float>(size_t(40) * 30 * 4, 0.0f));
}

TEST(TextLabels, DraftLabelAndEmptyText) {
  auto face = assets::findFont("Arial", "Bold");
  if (!face) face = assets::findFont("Vellora Neat", "Regular");
  if (!face) GTEST_SKIP() << "no label face on this machine";
  const int W = 1920, H = 1080;
  macro::LabelStyle draft{W * 0.02292, 0.925, 0.93, 1.0f, 0.12f, 0.1f, false};
  macro::TextLayer layer;
  macro::drawLabelLayer(W, H, "DRAFT", draft, layer);
  ASSERT_GT(layer.width, 0);
  ASSERT_EQ(layer.rgba.size(), size_t(layer.width) * layer.height * 4);
  // Centred on 0.925 W, near the top; red ink, coverage up to full.
  EXPECT_NEAR(layer.x0 + layer.width / 2.0, 0.925 * W, 40);
  EXPECT_GT(layer.y0, H * 0.8);
  float maxA = 0;
  for (size_t i = 0; i < layer.rgba.size(); i += 4) {
    maxA = std::max(maxA, layer.rgba[i + 3]);
    EXPECT_LE(layer.rgba[i + 1], layer.rgba[i] + 1e-6f);
  }
  EXPECT_GT(maxA, 0.99f);
  // No text: about 2 x 3 em of zeros.
  macro::LabelStyle note{W * 0.0094, 0.02, 0.04, 1.0f, 0.12f, 0.1f, true};
  macro::drawLabelLayer(W, H, "", note, layer);
  const double size = W * 0.0094 / 0.716;
  EXPECT_NEAR(layer.width, 2 * size, 2.0);
  EXPECT_NEAR(layer.height, 3 * size, 2.0);
  for (float v : layer.rgba) ASSERT_EQ(v, 0.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
