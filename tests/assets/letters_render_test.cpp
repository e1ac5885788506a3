// The letters passes on the CPU: pixels of the word pass, the windows and
// boxes of a render, reuse of an unchanged frame, pages that fail.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "assets/letters.h"
#include "assets/letters_gpu.h"
#include "assets/letters_render.h"
#include "assets_fixture.h"
#include "deduv/pixel/letters_pixel.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using assets::LettersPlan;
using assets::LettersSettings;
using assets::LettersWindow;

// An atlas page of one opaque colour.
deduv::PicturePtr solidPage(uint8_t r, uint8_t g, uint8_t b) {
  auto p = std::make_shared<deduv::Picture>();
  p->width = assets::kAtlasPageWidth;
  p->height = assets::kAtlasPageHeight;
  p->stride = p->width * 4;
  p->pixels.resize(size_t(p->stride) * p->height);
  for (size_t i = 0; i < p->pixels.size(); i += 4) {
    p->pixels[i] = r;
    p->pixels[i + 1] = g;
    p->pixels[i + 2] = b;
    p->pixels[i + 3] = 255;
  }
  p->id = deduv::nextPictureId();
  return p;
}

// One upright letter at (cx, cy), size 1 (one output pixel per atlas pixel).
void putLetter(LettersPlan& plan, int slot, float cx, float cy, deduv::PicturePtr page) {
  pk::LetterRec& r = plan.block.letters[slot];
  r = {};
  r.cx = cx;
  r.cy = cy;
  r.inv = 1;
  r.cosA = 1;
  r.box[0] = cx - 210;
  r.box[1] = cy - 210;
  r.box[2] = cx + 210;
  r.box[3] = cy + 210;
  r.slot = slot;
  r.active = 1;
  plan.pages[size_t(slot)] = std::move(page);
}

LettersPlan bareplan(int w, int h) {
  LettersPlan plan;
  plan.width = w;
  plan.height = h;
  plan.empty = false;
  pk::LettersU& b = plan.block;
  b.count = 20;
  b.centreX = w / 2.0f;
  b.centreY = h / 2.0f;
  b.tiltCos = 1;
  b.fit = 1;
  b.colour = 1;
  b.wordBox[0] = -1e6f;
  b.wordBox[1] = -1e6f;
  b.wordBox[2] = 1e6f;
  b.wordBox[3] = 1e6f;
  b.sampleCount = 1;
  b.mats[0][0] = b.mats[0][4] = 1;
  b.weights[0] = 1;
  b.deduvTile = 8;
  b.grainTile = 9;
  return plan;
}

struct Frame {
  int w, h;
  std::vector<float> px;
  Frame(int w_, int h_, float fill = 0) : w(w_), h(h_), px(size_t(w_) * h_ * 4, fill) {}
  deduv::ImageWindow view() { return {px.data(), 0, 0, w, h, w * 4}; }
  const float* at(int x, int y) const { return px.data() + (size_t(y) * w + x) * 4; }
};

TEST(LettersPixels, CellEdgesFadeAndLaterSlotsCover) {
  LettersPlan plan = bareplan(800, 400);
  putLetter(plan, 0, 400, 200, solidPage(255, 0, 0));
  const pk::LettersPics pics = assets::lettersHostPics(plan);
  auto word = [&](float x, float y) { return deduv::lettersWordPixel(plan.block, pics, nullptr, nullptr, x, y); };
  // Cell column 0 sits at x = 400 - 144; its left border fades over one texel.
  EXPECT_FLOAT_EQ(word(400 - 144 + 0.5f, 200.5f).a, 1.0f);
  EXPECT_FLOAT_EQ(word(400 - 144, 200.5f).a, 0.5f);
  EXPECT_FLOAT_EQ(word(400 - 144 - 0.75f, 200.5f).a, 0.0f);
  EXPECT_FLOAT_EQ(word(400 + 144, 200.5f).a, 0.5f);
  EXPECT_FLOAT_EQ(word(400.5f, 200 + 144 + 0.5f).a, 0.0f);
  // A later slot over an earlier one shows the later slot.
  putLetter(plan, 3, 400, 200, solidPage(0, 0, 255));
  const pk::LettersPics both = assets::lettersHostPics(plan);
  const deduv::Rgba c = deduv::lettersWordPixel(plan.block, both, nullptr, nullptr, 400.5f, 200.5f);
  EXPECT_FLOAT_EQ(c.r, 0.0f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  // Black and white with a tint lightens the grey toward alpha x tint.
  plan.block.colour = 0;
  plan.block.tintAmount = 1;
  plan.block.tint[0] = 1;
  const deduv::Rgba t = deduv::lettersWordPixel(plan.block, both, nullptr, nullptr, 400.5f, 200.5f);
  EXPECT_FLOAT_EQ(t.r, 1.0f);
  EXPECT_NEAR(t.g, 0.0722f, 1e-6);
  // Below 0.3 pixels the blur is a copy.
  EXPECT_EQ(deduv::lettersBlurRadius(0.29f), 0);
  const float src[3] = {0.2f, 0.7f, 0.1f};
  EXPECT_EQ(deduv::lettersBlurPixel(src, 3, 1, 0, nullptr, 0, 1, 0), 0.7f);
}

// The word pass works a run of pixels with only the letters whose box the
// run can touch: a tilted, scaled word of small letters (boxes that end inside
// runs, on either side of a row) gives every pixel's full-list value.
TEST(LettersRender, TheWordPassMatchesThePixelWithEveryLetter) {
  LettersPlan plan = bareplan(400, 300);
  pk::LettersU& b = plan.block;
  const deduv::PicturePtr pages[2] = {solidPage(250, 40, 10), solidPage(20, 90, 240)};
  for (int i = 0; i < pk::kLetterSlots; ++i) {
    putLetter(plan, i, 60.0f + 61.0f * float(i % 5), 40.0f + 57.0f * float(i / 5), pages[i % 2]);
    pk::LetterRec& r = b.letters[i];
    r.inv = 3.5f + 0.25f * float(i % 3);  // about 40 pixels a side
    const float angle = 0.3f * float(i) - 2.0f;
    r.cosA = std::cos(angle);
    r.sinA = std::sin(angle);
    const float reach = 144.0f * 1.4142f / r.inv + 2.0f;
    r.box[0] = r.cx - reach;
    r.box[1] = r.cy - reach;
    r.box[2] = r.cx + reach;
    r.box[3] = r.cy + reach;
    r.active = i % 7 == 3 ? 0 : 1;
  }
  b.tiltCos = std::cos(0.37f);
  b.tiltSin = std::sin(0.37f);
  b.fit = 1.3f;
  b.wanderX = 3.25f;
  b.wanderY = -7.5f;
  b.wordBox[0] = 20;
  b.wordBox[1] = 10;
  b.wordBox[2] = 340;
  b.wordBox[3] = 250;
  const pk::LettersPics pics = assets::lettersHostPics(plan);
  Frame f(400, 300);
  assets::LettersCache cache;
  assets::renderLettersCpu(plan, f.view(), {0, 0, 400, 300}, cache, deduv::workerPool());
  ASSERT_EQ(cache.word.size(), size_t(400 * 300 * 4));
  int covered = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const deduv::Rgba c = deduv::lettersWordPixel(b, pics, nullptr, nullptr, x + 0.5f, y + 0.5f);
      const float* w = cache.word.data() + (size_t(y) * 400 + x) * 4;
      ASSERT_EQ(w[0], c.r) << x << "," << y;
      ASSERT_EQ(w[1], c.g) << x << "," << y;
      ASSERT_EQ(w[2], c.b) << x << "," << y;
      ASSERT_EQ(w[3], c.a) << x << "," << y;
      covered += c.a > 0.0f ? 1 : 0;
    }
  EXPECT_GT(covered, 400 * 300 / 8);
  EXPECT_LT(covered, 400 * 300 / 2);
}

TEST(LettersRender, AnEmptyPlanClearsOnlyTheWindow) {
  LettersPlan plan;  // empty
  plan.width = 64;
  plan.height = 32;
  Frame f(64, 32, 0.7f);
  assets::LettersCache cache;
  cache.savedKey = 99;
  assets::renderLettersCpu(plan, f.view(), {8, 4, 40, 20}, cache, deduv::workerPool());
  EXPECT_EQ(cache.savedKey, 0u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 8 && x < 40 && y >= 4 && y < 20;
      ASSERT_EQ(f.at(x, y)[3], inside ? 0.0f : 0.7f) << x << "," << y;
    }
}

LettersSettings word(const char* text) {
  LettersSettings s;
  s.text = text;
  return s;
}

TEST(LettersRender, WindowsMatchTheWholeFrameAndRepeatsAreCopies) {
  assets_test::useBundleResources();
  const LettersPlan plan = assets::planLetters(word("PAPER!"), 12, 120, 24, 480, 270);
  ASSERT_FALSE(plan.empty);
  Frame full(480, 270);
  assets::LettersCache cache;
  deduv::WorkerPool one(1), many(8);
  assets::renderLettersCpu(plan, full.view(), {0, 0, 480, 270}, cache, many);
  double alpha = 0;
  for (size_t i = 3; i < full.px.size(); i += 4) alpha += full.px[i];
  EXPECT_GT(alpha, 480 * 270 * 0.05);
  // The same frame again is the saved window.
  Frame again(480, 270, 5.0f);
  assets::renderLettersCpu(plan, again.view(), {0, 0, 480, 270}, cache, many);
  EXPECT_EQ(cache.reuses, 1);
  EXPECT_EQ(again.px, full.px);
  // A fresh cache on one thread draws the same bytes.
  assets::LettersCache fresh;
  Frame single(480, 270);
  assets::renderLettersCpu(plan, single.view(), {0, 0, 480, 270}, fresh, one);
  EXPECT_EQ(single.px, full.px);
  // A window: its pixels as in the whole frame, the rest untouched.
  Frame part(480, 270, -1.0f);
  const LettersWindow w{100, 90, 300, 200};
  assets::renderLettersCpu(plan, part.view(), w, cache, many);
  EXPECT_EQ(cache.reuses, 1);
  for (int y = 0; y < 270; ++y)
    for (int x = 0; x < 480; ++x) {
      const bool inside = x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1;
      for (int c = 0; c < 4; ++c) ASSERT_EQ(part.at(x, y)[c], inside ? full.at(x, y)[c] : -1.0f) << x << "," << y;
    }
}

TEST(LettersRender, FramesDrawnAfterOthersMatchAFreshCache) {
  // The cache's planes are cleared only where the last frame wrote and the
  // next does not: each frame of a word that moves across and down the
  // frame, with and without its shadow, drawn after the others, is the one
  // a fresh cache draws.
  assets_test::useBundleResources();
  const struct {
    double x, y;
    bool shadow;
    double t;
  } frames[] = {{0.5, 0.5, true, 2}, {0.7, 0.6, true, 40}, {0.3, 0.4, false, 41},
                {0.35, 0.45, true, 3}, {0.6, 0.3, true, 90}, {0.5, 0.5, false, 5}};
  assets::LettersCache cache;
  deduv::WorkerPool pool(4);
  int drawn = 0;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.t);
    LettersSettings s = word("PAPER CUT");
    s.size = 0.12;
    s.mess = 2;
    s.posX = f.x;
    s.posY = f.y;
    s.shadowOn = f.shadow;
    const LettersPlan plan = assets::planLetters(s, f.t, 120, 24, 480, 270);
    if (plan.empty) continue;
    ++drawn;
    Frame got(480, 270, 3.0f), want(480, 270, -3.0f);
    assets::renderLettersCpu(plan, got.view(), {0, 0, 480, 270}, cache, pool);
    assets::LettersCache fresh;
    assets::renderLettersCpu(plan, want.view(), {0, 0, 480, 270}, fresh, pool);
    EXPECT_EQ(got.px, want.px);
  }
  EXPECT_GE(drawn, 5);
}

TEST(LettersRender, DraftStampsItsLabelNearTheUpperRight) {
  assets_test::useBundleResources();
  LettersSettings s = word("HI");
  s.draft = true;
  const LettersPlan plan = assets::planLetters(s, 12, 120, 24, 640, 360);
  Frame f(640, 360);
  assets::LettersCache cache;
  assets::renderLettersCpu(plan, f.view(), {0, 0, 640, 360}, cache, deduv::workerPool());
  double near = 0;
  for (int y = 320; y < 350; ++y)
    for (int x = 560; x < 625; ++x) near += f.at(x, y)[3];
  EXPECT_GT(near, 50);
  // Where the window misses the label nothing of it is drawn.
  Frame left(640, 360);
  assets::LettersCache other;
  assets::renderLettersCpu(plan, left.view(), {0, 0, 500, 360}, other, deduv::workerPool());
  for (int y = 300; y < 360; ++y)
    for (int x = 0; x < 500; ++x) ASSERT_EQ(left.at(x, y)[3], 0.0f);
}

TEST(LettersRender, AWrongSizedPageFailsOnlyItsLetter) {
  assets_test::useBundleResources();
  assets_test::TempDir dir;
  const std::string atlas = std::string(VELLORA_RESOURCES_DIR) + "/vellora-letters-1.1.1/atlas/";
  std::filesystem::copy_file(atlas + "L00.png", dir.file("L00.png"));
  // B's page is a row short.
  assets_test::writeRgbaPng(dir.file("L01.png"), 3456, 287, std::vector<uint8_t>(size_t(3456) * 287 * 4, 200));
  assets::setLettersAtlasFolderForTesting(dir.path.string());
  const LettersPlan plan = assets::planLetters(word("AB"), 12, 120, 24, 320, 180);
  assets::setLettersAtlasFolderForTesting("");
  EXPECT_EQ(plan.error, "can't read " + dir.file("L01.png"));
  EXPECT_EQ(plan.block.letters[0].active, 1);
  EXPECT_EQ(plan.block.letters[1].active, 0);
  EXPECT_FALSE(plan.pages[1]);
  EXPECT_FALSE(plan.empty);
  // Missing pages report the same way.
  assets::setLettersAtlasFolderForTesting(dir.file("nowhere"));
  const LettersPlan none = assets::planLetters(word("A"), 12, 120, 24, 320, 180);
  assets::setLettersAtlasFolderForTesting("");
  EXPECT_TRUE(none.empty);
  EXPECT_EQ(none.error, "can't read " + dir.file("nowhere") + "/L00.png");
}

}  // namespace

namespace {

// The kernels in the GPU backend's CPU execution mode draw the CPU loops' bytes.
TEST(LettersGpu, KernelsMatchTheCpuPassesInCpuExecutionMode) {
  assets_test::useBundleResources();
  namespace cu = deduv::cu;
  cu::setExecutionForTesting(cu::ExecutionMode::cpu);
  LettersSettings moving = word("GPU = CPU?");
  moving.moveIn = 5;  // a blurred slide: four motion samples
  moving.moveStopMotion = 1;
  LettersSettings tinted = word("INK");
  tinted.blackWhite = true;
  tinted.tintAmount = 0.5;
  tinted.shadowSoftness = 0.02;
  const struct {
    const char* what;
    LettersSettings settings;
    double time;
    LettersWindow window;
  } cases[] = {
      {"default look", word("PAPER!"), 12, {0, 0, 320, 180}},
      {"motion samples", moving, 6, {0, 0, 320, 180}},
      {"black and white, tint, soft shadow, a window", tinted, 20, {40, 30, 250, 150}},
  };
  cu::LettersDeviceCache cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LettersPlan plan = assets::planLetters(c.settings, c.time, 120, 24, 320, 180);
    ASSERT_FALSE(plan.empty);
    Frame cpu(320, 180, 0.25f);
    assets::LettersCache cpuCache;
    assets::renderLettersCpu(plan, cpu.view(), c.window, cpuCache, deduv::workerPool());
    Frame gpu(320, 180, 0.25f);  // host memory is device memory in this mode
    ASSERT_TRUE(cu::launchLetters(nullptr, plan, cache, gpu.px.data(), gpu.view().desc(), c.window, true))
        << cu::lastError();
    for (size_t i = 0; i < cpu.px.size(); ++i) ASSERT_EQ(gpu.px[i], cpu.px[i]) << "float " << i;
  }
  // The same frame size keeps the three buffers; another size replaces them.
  {
    const LettersPlan small = assets::planLetters(word("AB"), 12, 120, 24, 320, 180);
    Frame f(320, 180);
    ASSERT_TRUE(cu::launchLetters(nullptr, small, cache, f.px.data(), f.view().desc(), {0, 0, 320, 180}, true));
    const int64_t before = cu::cpuDevice().liveBytes();
    ASSERT_TRUE(cu::launchLetters(nullptr, small, cache, f.px.data(), f.view().desc(), {0, 0, 320, 180}, true));
    EXPECT_EQ(cu::cpuDevice().liveBytes(), before);
    const LettersPlan big = assets::planLetters(word("AB"), 12, 120, 24, 640, 360);
    Frame g(640, 360);
    ASSERT_TRUE(cu::launchLetters(nullptr, big, cache, g.px.data(), g.view().desc(), {0, 0, 640, 360}, true));
    EXPECT_EQ(cu::cpuDevice().liveBytes() - before, int64_t(640 * 360 - 320 * 180) * 24);
  }
  // An empty plan clears the window without a kernel.
  const int64_t launches = cu::cpuDevice().launchCount();
  Frame cleared(320, 180, 0.5f);
  LettersPlan empty;
  ASSERT_TRUE(cu::launchLetters(nullptr, empty, cache, cleared.px.data(), cleared.view().desc(), {0, 0, 10, 10}, true));
  EXPECT_EQ(cu::cpuDevice().launchCount(), launches);
  EXPECT_EQ(cleared.at(5, 5)[3], 0.0f);
  EXPECT_EQ(cleared.at(15, 5)[3], 0.5f);
  // A failing launch reports its step.
  cu::cpuDevice().injectFailure(cu::FailStep::launch);
  const LettersPlan plan = assets::planLetters(word("X"), 12, 120, 24, 320, 180);
  Frame f(320, 180);
  EXPECT_FALSE(cu::launchLetters(nullptr, plan, cache, f.px.data(), f.view().desc(), {0, 0, 320, 180}, true));
  EXPECT_EQ(cu::lastError().rfind("launch letters word", 0), 0u) << cu::lastError();
  cu::cpuDevice().clearFailures();
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
