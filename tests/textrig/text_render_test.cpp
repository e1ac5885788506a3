// The text frame render with the bundle's macro: the card box and its
// reuse, an empty box, the rig in the frame key, the GPU rig (CPU execution
// mode) giving the CPU rig's frame, the load failure and the shadow's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "deduv/worker_pool.h"
#include "gpu/cuda_rig.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "macro/text_compose.h"
#include "macro/text_gpu.h"
#include "macro/text_render.h"
#include "macro/text_rig.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace cu = deduv::cu;
using macro::TextFrame;
using macro::TextRenderInfo;
using macro::TextSettings;

constexpr int W = 1920, H = 1080;

// The words on a card in the frame's middle (Position Preset "Custom").
TextSettings words(const char* line1, const char* line2 = "") {
  TextSettings s;
  s.positionPreset = 0;
  s.line1 = line1;
  s.line2 = line2;
  return s;
}

// The frame composited on the CPU over the whole frame.
std::vector<float> composite(const TextFrame& f, int w = W, int h = H) {
  std::vector<float> out(size_t(w) * h * 4);
  f.compositeOnto(out.data(), 0, 0, w, h, ptrdiff_t(w) * 4, deduv::workerPool());
  return out;
}

double coverage(const std::vector<float>& px) {
  double sum = 0;
  for (size_t i = 3; i < px.size(); i += 4) sum += px[i];
  return sum / double(px.size() / 4);
}

class TextRender : public ::testing::Test {
 protected:
  void SetUp() override {
    cu::setExecutionForTesting(cu::ExecutionMode::cpu);
    std::string error;
    ASSERT_TRUE(rig.load(VELLORA_RESOURCES, &error)) << error;
  }
  macro::TextRig rig;
};

TEST(TextCardBox, MarginsAroundTheCardAndClipping) {
  macro::CardGeometry g;  // BLB (0.4, 0.45), BRT (0.6, 0.55)
  macro::CardBox box = macro::textCardBox(W, H, g);
  // aJ 108, aK 192: a margin of 118.8 + 57.6 + 37.8 = 214.2 pixels.
  EXPECT_EQ(box.x0, 553);
  EXPECT_EQ(box.x1, 1367);
  EXPECT_EQ(box.y0, 271);
  EXPECT_EQ(box.y1, 809);
  g.blbX = 0.0;
  g.brtY = 0.98;
  box = macro::textCardBox(W, H, g);
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.y1, H);
  g.blbX = g.brtX = 5.0;  // far to the right: nothing to draw
  EXPECT_TRUE(macro::textCardBox(W, H, g).empty());
}

TEST(TextShadow, HalfResolutionFromThreePixels) {
  macro::CardLook look;
  look.shadowBlur = 0.364;
  macro::ShadowShape s = macro::shadowShape(look, 1080, 815, 538);
  EXPECT_NEAR(s.blur, 9.1, 1e-9);
  EXPECT_EQ(s.factor, 2);
  EXPECT_EQ(s.width, 408);
  EXPECT_EQ(s.height, 269);
  EXPECT_NEAR(s.strength, 0.802 * 0.78, 1e-12);
  look.shadowBlur = 0.05;
  s = macro::shadowShape(look, 1080, 815, 538);
  EXPECT_NEAR(s.blur, 1.25, 1e-9);
  EXPECT_EQ(s.factor, 1);
  EXPECT_EQ(s.width, 815);
  look.shadowStrength = 7;
  look.shadowDistance = 0.02;
  look.shadowAngle = 90;
  s = macro::shadowShape(look, 1000, 10, 10);
  EXPECT_NEAR(s.strength, 0.78, 1e-12);
  EXPECT_NEAR(s.dx, 0, 1e-9);
  EXPECT_NEAR(s.dy, -25, 1e-9);  // straight down
}

TEST_F(TextRender, CardBoxAt1080pAndItsReuse) {
  TextRenderInfo first;
  const TextFrame* f = rig.render(words("Hello", "world"), 12, 250, 25, W, H, &first);
  ASSERT_FALSE(f->empty);
  EXPECT_EQ(f->frameWidth, W);
  EXPECT_EQ(f->frameHeight, H);
  EXPECT_FALSE(first.reused);
  EXPECT_EQ(first.errorCount, 0);
  EXPECT_FALSE(first.fontFamily.empty());
  // The box lies around the frame's middle and inside the frame.
  EXPECT_GE(f->x0, 0);
  EXPECT_GE(f->y0, 0);
  EXPECT_LE(f->x0 + f->width, W);
  EXPECT_LE(f->y0 + f->height, H);
  EXPECT_LT(f->x0, W / 2);
  EXPECT_GT(f->x0 + f->width, W / 2);
  ASSERT_TRUE(f->rigImage);
  EXPECT_FALSE(f->rigImageOnGpu);
  const uint64_t stamp = f->imageStamp;
  const std::vector<float> px = composite(*f);
  EXPECT_GT(px[(size_t(H / 2) * W + W / 2) * 4 + 3], 0.9f);  // the card covers the middle
  EXPECT_EQ(px[3], 0.0f);                                     // not the corner
  // The same settings and time: the same frame, reported as reused.
  TextRenderInfo second;
  const TextFrame* g = rig.render(words("Hello", "world"), 12, 250, 25, W, H, &second);
  EXPECT_EQ(g, f);
  EXPECT_EQ(g->imageStamp, stamp);
  EXPECT_TRUE(second.reused);
  EXPECT_EQ(second.errorCount, first.errorCount);
  EXPECT_EQ(second.fontFamily, first.fontFamily);
  EXPECT_EQ(second.note, first.note);
  // Other words: drawn again.
  TextRenderInfo third;
  rig.render(words("Hello", "there"), 12, 250, 25, W, H, &third);
  EXPECT_FALSE(third.reused);
  EXPECT_NE(rig.withState([](macro::TextRigState& s) { return s.frame.imageStamp; }), stamp);
}

TEST_F(TextRender, TheKeyHoldsTheSourceTime) {
  // The macro holds its last frame: past the clip's end the source time
  // stays at end - 1, so later local times reuse the frame.
  const TextSettings s = words("Held");
  TextRenderInfo a, b, c, d;
  rig.render(s, 10, 20, 25, 320, 180, &a);
  rig.render(s, 11, 20, 25, 320, 180, &b);
  EXPECT_FALSE(b.reused);
  rig.render(s, 25, 20, 25, 320, 180, &c);
  EXPECT_FALSE(c.reused);
  rig.render(s, 30, 20, 25, 320, 180, &d);
  EXPECT_TRUE(d.reused);
  EXPECT_EQ(rig.withState([](macro::TextRigState& st) { return st.frameKey.rfind("320|180|19|20|25|", 0); }), 0u);
}

TEST_F(TextRender, EmptyBoxIsNeverReused) {
  TextSettings away = words("Hello");
  away.position[0] = away.position[1] = 5.0;  // the card far outside the frame
  TextRenderInfo info;
  rig.render(words("Hello"), 3, 250, 25, 320, 180, &info);
  const TextFrame* f = rig.render(away, 3, 250, 25, 320, 180, &info);
  EXPECT_TRUE(f->empty);
  EXPECT_EQ(f->frameWidth, 320);
  EXPECT_EQ(coverage(composite(*f, 320, 180)), 0.0);
  // Back to the inputs of the last drawn frame: drawn again, not the empty one.
  TextRenderInfo again;
  f = rig.render(words("Hello"), 3, 250, 25, 320, 180, &again);
  EXPECT_FALSE(again.reused);
  EXPECT_FALSE(f->empty);
  EXPECT_GT(coverage(composite(*f, 320, 180)), 0.005);  // a card that fits its word
}

TEST_F(TextRender, TheRigIsPartOfTheFrameKey) {
  const TextSettings s = words("Rig", "switch");
  const TextFrame* f = rig.render(s, 5, 100, 25, 480, 270, nullptr);
  const std::vector<float> cpu = composite(*f, 480, 270);
  ASSERT_GT(coverage(cpu), 0.01);  // a card that fits its words
  // On the GPU rig the same inputs make a new card, on the device.
  rig.setBackend(&cu::CudaRig::instance());
  TextRenderInfo info;
  f = rig.render(s, 5, 100, 25, 480, 270, &info);
  EXPECT_FALSE(info.reused);
  EXPECT_TRUE(f->rigImageOnGpu);
  // Back on the CPU: a CPU card again, which the CPU composite can draw.
  rig.setBackend(nullptr);
  TextRenderInfo back;
  f = rig.render(s, 5, 100, 25, 480, 270, &back);
  EXPECT_FALSE(back.reused);
  EXPECT_FALSE(f->rigImageOnGpu);
  EXPECT_EQ(composite(*f, 480, 270), cpu);
}

TEST_F(TextRender, GpuFrameEqualsCpuFrame) {
  TextSettings s = words("Paper", "on the GPU");
  s.rotation = 7;
  s.draft = true;
  s.tape = 1;
  // Mid-build: the card's pieces through the macro's own graph.
  TextSettings folding = words("Folded", "in three");
  folding.buildIn = 3;
  const struct {
    const char* what;
    TextSettings settings;
    double time;
  } cases[] = {{"default look", words("Hello", "world"), 12}, {"turned, draft, tape", s, 30}, {"tri-fold", folding, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    macro::TextRig cpuRig, gpuRig;
    ASSERT_TRUE(cpuRig.load(VELLORA_RESOURCES));
    ASSERT_TRUE(gpuRig.load(VELLORA_RESOURCES));
    gpuRig.setBackend(&cu::CudaRig::instance());
    const TextFrame* a = cpuRig.render(c.settings, c.time, 120, 25, 640, 360, nullptr);
    const std::vector<float> cpu = composite(*a, 640, 360);
    ASSERT_GT(coverage(cpu), 0.02);
    std::vector<float> gpu(cpu.size(), -1.0f);
    cu::TextDeviceCache cache;
    const TextFrame* b = gpuRig.render(c.settings, c.time, 120, 25, 640, 360, nullptr);
    ASSERT_TRUE(b->rigImageOnGpu);
    const pk::ImgDesc desc{0, 0, 640, 360, 640 * 4, {0, 0, 0}};
    ASSERT_TRUE(cu::launchVelloraText(nullptr, *b, cache, gpu.data(), desc, 0, 0, 640, 360, true)) << cu::lastError();
    EXPECT_EQ(a->layerCount, c.settings.draft ? 1 : 0);
    EXPECT_EQ(b->layerCount, a->layerCount);
    for (size_t i = 0; i < cpu.size(); ++i) ASSERT_EQ(gpu[i], cpu[i]) << "float " << i;
  }
}

// What a rig keeps from card to card (body, tape layer, textured body) must
// not show: each card of a run of new words equals the same card drawn by a
// fresh rig, bit for bit, also when the box moves or the tape changes. The
// fresh rig is the GPU rig in the CPU execution mode, which lays the
// textures as whole-box merges.
TEST_F(TextRender, CardsAfterOtherCardsEqualFreshOnes) {
  TextSettings title = words("Hello", "world");
  title.type = 4;
  TextSettings strip = words("Hello", "world");
  strip.type = 0;
  const struct {
    const char* what;
    TextSettings base;
  } looks[] = {{"title card", title}, {"deduv strip", strip}};
  const struct {
    const char* line1;
    const char* line2;
    int tape;  // Auto, None, Top, Corners, Ends
    double x, size;
  } runs[] = {{"Hello", "world", 0, 0.5, 1},       {"Hello", "world 1", 0, 0.5, 1},
              {"Hello", "world 2", 0, 0.5, 1},     {"Hi", "", 0, 0.5, 1},
              {"Hi", "there", 0, 0.4, 1},          {"Hi", "there", 0, 0.4, 0.8},
              {"Hi", "there", 3, 0.4, 0.8},        {"A much longer line", "of words", 1, 0.5, 1},
              {"A much longer line", "of words!", 4, 0.5, 1}};
  for (const auto& look : looks) {
    macro::TextRig kept;
    ASSERT_TRUE(kept.load(VELLORA_RESOURCES));
    for (const auto& r : runs) {
      SCOPED_TRACE(testing::Message() << look.what << ": " << r.line1 << " / " << r.line2);
      TextSettings s = look.base;
      s.line1 = r.line1;
      s.line2 = r.line2;
      s.tape = r.tape;
      s.position[0] = r.x;
      s.deduvSize = r.size;
      const std::vector<float> got = composite(*kept.render(s, 40, 120, 25, 640, 360, nullptr), 640, 360);
      macro::TextRig fresh;
      ASSERT_TRUE(fresh.load(VELLORA_RESOURCES));
      fresh.setBackend(&cu::CudaRig::instance());
      const TextFrame* f = fresh.render(s, 40, 120, 25, 640, 360, nullptr);
      ASSERT_TRUE(f->rigImageOnGpu);
      std::vector<float> want(got.size(), -1.0f);
      cu::TextDeviceCache cache;
      const pk::ImgDesc desc{0, 0, 640, 360, 640 * 4, {0, 0, 0}};
      ASSERT_TRUE(cu::launchVelloraText(nullptr, *f, cache, want.data(), desc, 0, 0, 640, 360, true))
          << cu::lastError();
      ASSERT_GT(coverage(want), 0.01);
      ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
    }
  }
}

TEST_F(TextRender, InstancesOnSeveralThreadsGiveTheirOwnFrames) {
  // Each host thread renders its own instance; the pool, the CPU rig, the
  // texture cache and the serial counter are shared.
  const char* const lines[3] = {"One", "Two", "Three"};
  std::vector<float> alone[3];
  for (int i = 0; i < 3; ++i) {
    macro::TextRig r;
    ASSERT_TRUE(r.load(VELLORA_RESOURCES));
    alone[i] = composite(*r.render(words(lines[i]), 8, 50, 25, 320, 180, nullptr), 320, 180);
  }
  std::vector<float> seen[3];
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] {
      macro::TextRig r;
      if (!r.load(VELLORA_RESOURCES)) return;
      for (int n = 0; n < 3; ++n) {
        TextRenderInfo info;
        const TextFrame* f = r.render(words(lines[i]), 8 + (n == 1), 50, 25, 320, 180, &info);
        if (n != 1) seen[i] = composite(*f, 320, 180);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], alone[i]) << lines[i];
}

// New cards on many host threads at once: the rigs' images and the cards'
// planes come off one shelf of kept buffers, so each thread's run of new
// words must give the frames that run gives alone.
TEST_F(TextRender, NewCardsOnManyThreadsEqualTheCardsDrawnAlone) {
  constexpr int kThreads = 6, kCards = 3;
  const auto settingsOf = [](int t, int n) {
    std::string line1 = "Thread ", line2 = "card ";
    line1 += char('A' + t);
    line2 += std::to_string(n * (t + 1));
    TextSettings s = words(line1.c_str(), line2.c_str());
    s.type = t % 2 == 0 ? 4 : 0;
    s.deduvSize = 0.8 + 0.05 * t;
    return s;
  };
  std::vector<std::vector<float>> alone[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    macro::TextRig r;
    ASSERT_TRUE(r.load(VELLORA_RESOURCES));
    for (int n = 0; n < kCards; ++n)
      alone[t].push_back(composite(*r.render(settingsOf(t, n), 20, 100, 25, 320, 180, nullptr), 320, 180));
  }
  std::vector<std::vector<float>> seen[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      macro::TextRig r;
      if (!r.load(VELLORA_RESOURCES)) return;
      for (int n = 0; n < kCards; ++n)
        seen[t].push_back(composite(*r.render(settingsOf(t, n), 20, 100, 25, 320, 180, nullptr), 320, 180));
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kCards)) << t;
    for (int n = 0; n < kCards; ++n) {
      ASSERT_EQ(seen[t][n].size(), alone[t][n].size());
      EXPECT_EQ(0, std::memcmp(seen[t][n].data(), alone[t][n].data(), seen[t][n].size() * sizeof(float)))
          << "thread " << t << " card " << n;
    }
  }
}

TEST(TextRenderLoad, NotLoadedGivesAnEmptyFrameAndTheLoadError) {
  macro::TextRig rig;
  std::string error;
  ASSERT_FALSE(rig.load("/nonexistent-folder", &error));
  TextRenderInfo info;
  const TextFrame* f = rig.render(words("Hello"), 0, 100, 25, 320, 180, &info);
  EXPECT_TRUE(f->empty);
  EXPECT_EQ(f->frameWidth, 320);
  EXPECT_EQ(info.warning, "Vellora Text: " + error);
  EXPECT_EQ(info.warning.rfind("Vellora Text: can't read /nonexistent-folder/vellora-text-1.1.1/Vellora Text.setting", 0), 0u)
      << info.warning;
}

TEST_F(TextRender, UnsupportedFontOverrideFallsBackWithALabel) {
  // CJK, which the handwriting faces lack: the override falls back to
  // Vellora Neat, which lacks them too, and the ink stage says so.
  TextSettings s = words("\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c");
  s.fontOverride = "Vellora Pencil";
  s.fontOverrideStyle = "Regular";
  TextRenderInfo info;
  const TextFrame* f = rig.render(s, 3, 100, 25, 640, 360, &info);
  EXPECT_EQ(info.warning.rfind("font not supported: ", 0), 0u) << info.warning;
  ASSERT_EQ(f->layerCount, 1);  // the warning drawn as a label, bottom left
  EXPECT_GT(f->layers[0].width, 0);
  EXPECT_LT(f->layers[0].y0, 360 / 4);
  // With the draft label as well, the warning is the second layer.
  macro::TextRig draftRig;
  ASSERT_TRUE(draftRig.load(VELLORA_RESOURCES));
  s.draft = true;
  f = draftRig.render(s, 3, 100, 25, 640, 360, &info);
  EXPECT_EQ(f->layerCount, 2);
  EXPECT_GT(f->layers[0].x0, 640 / 2);  // DRAFT on the right
  EXPECT_LT(f->layers[1].x0, 640 / 4);  // the warning on the left
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
