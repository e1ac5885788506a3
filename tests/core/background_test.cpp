// Vellora Background through the host: its look, its holds, its presets.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "bundle_fixture.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const char* kBackground = "com.tolvane.vellora.background";

class Background : public BundleTest {
 protected:
  void SetUp() override { openWithTiming(VELLORA_BUNDLE); }

  std::unique_ptr<vh::Instance> make(int w = 96, int h = 54) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    return create(kBackground, s);
  }
};

// Small reference frames guard the look against regressions. Set
// VELLORA_UPDATE_GOLDEN=1 to rewrite them after an intended change.
TEST_F(Background, LooksMatchTheReferenceFrames) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
    const char* press;
  } cases[] = {
      {"plain", {}, nullptr},
      {"notebook", {{"deduvPreset", 1}}, "applyPreset"},
      {"kraft", {{"deduvPreset", 10}}, "applyPreset"},
      {"chalkboard", {{"deduvPreset", 16}}, "applyPreset"},
      {"blur", {{"deduvPreset", 2}, {"backgroundBlur", 3.0}}, "applyPreset"},
      {"draft", {{"deduvPreset", 4}, {"draft", true}}, "applyPreset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make();
    ASSERT_TRUE(inst);
    for (const auto& [name, value] : c.params) {
      ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    }
    if (c.press) {
      ASSERT_EQ(inst->pressButton(c.press), kOfxStatOK);
    }
    const vh::RenderResult r = render(*inst, 3);
    ASSERT_EQ(r.status, kOfxStatOK);
    const std::string path = std::string(VELLORA_GOLDEN_DIR) + "/background-" + c.name + ".png";
    expectMatchesGolden(r.image, path);
  }
}

TEST_F(Background, UnchangedFrameComesFromTheHold) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const vh::RenderResult first = render(*inst, 5);
  const vh::RenderResult second = render(*inst, 5);
  EXPECT_TRUE(first.image.sameAs(second.image));
  render(*inst, 6);  // the same stop-motion step: the same picture
  ASSERT_EQ(inst->setParam("stains", 0.5), kOfxStatOK);
  render(*inst, 6);
  render(*inst, 6);
  render(*inst, 10);  // the next step moves the sheet
  EXPECT_EQ(whats(), (std::vector<std::string>{"d", "h", "h", "d", "h", "d"}));
}

// Output buffers given back to the host are written again, not trusted: a
// reused buffer full of stale values gives the same frame as a fresh one,
// drawn, from the hold, or for a window of a full-frame output.
TEST_F(Background, RecycledOutputsGiveTheFramesOfFreshOnes) {
  auto fresh = make();
  auto pooled = make();
  ASSERT_TRUE(fresh && pooled);
  ASSERT_EQ(fresh->setParam("stopMotion", 0.0), kOfxStatOK);
  ASSERT_EQ(pooled->setParam("stopMotion", 0.0), kOfxStatOK);
  const auto stale = [&] {
    vh::Image junk = vh::Image::make(96, 54);
    std::fill(junk.pixels.begin(), junk.pixels.end(), 7.0f);
    pooled->recycle(std::move(junk));
  };
  for (double t : {3.0, 3.0, 4.0}) {  // drawn, held, drawn
    SCOPED_TRACE(t);
    stale();
    const vh::RenderResult want = render(*fresh, t);
    const vh::RenderResult got = render(*pooled, t);
    EXPECT_TRUE(got.image.sameAs(want.image));
  }

  vh::RenderRequest req;
  req.time = 5;
  req.window = OfxRectI{10, 8, 60, 40};
  req.fullFrameOutput = true;
  stale();
  const vh::RenderResult want = fresh->render(req);
  const vh::RenderResult got = pooled->render(req);
  ASSERT_EQ(got.status, kOfxStatOK);
  EXPECT_TRUE(got.image.sameAs(want.image));
}

TEST_F(Background, ApplyPresetSetsItsValuesInOneUndoStep) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("deduvPreset", 18), kOfxStatOK);  // Charcoal
  inst->clearRecords();
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  const auto steps = inst->undoSteps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].name, "Apply Preset");
  EXPECT_TRUE(steps[0].block);
  auto value = [&](const char* name) {
    vh::ParamValue v;
    EXPECT_EQ(inst->getParam(name, v), kOfxStatOK) << name;
    return v;
  };
  const double grey = 15.0 / 255.0;
  EXPECT_EQ(value("deduvColor"), vh::ParamValue({grey, grey, grey}));
  EXPECT_EQ(value("deduvTexture").integer(), 2);
  EXPECT_DOUBLE_EQ(value("stains").number(), 0.181);
  EXPECT_DOUBLE_EQ(value("dust").number(), 0.417);
  EXPECT_EQ(value("marginColor"), vh::ParamValue({0.86, 0.36, 0.36}));
}

TEST_F(Background, ApplyPresetUsesThePresetAtTheChangeTime) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParamAtTime("deduvPreset", 0, 0), kOfxStatOK);
  ASSERT_EQ(inst->setParamAtTime("deduvPreset", 10, 11), kOfxStatOK);  // Plain Kraft from frame 10
  inst->settings().currentTime = 12;
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  vh::ParamValue type;
  ASSERT_EQ(inst->getParam("deduvType", type), kOfxStatOK);
  EXPECT_EQ(type.integer(), 6);
}

// A sheet drawn twice with the same inputs is kept for the next frame; the
// unload gives it back, as a host that unloads and reloads expects.
TEST_F(Background, UnloadGivesBackTheSheetsKeptForTheNextFrame) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers keep their own heap";
#endif
  const auto inUse = [] { return mallinfo2().uordblks; };
  const size_t before = inUse();
  for (int k = 0; k < 3; ++k) {  // new instances, so no frame comes from a hold
    auto inst = make(1920, 1080);
    ASSERT_TRUE(inst);
    ASSERT_EQ(render(*inst, 5).status, kOfxStatOK);
  }
  const size_t kept = inUse();
  std::string err;
  ASSERT_TRUE(bundle->unload(&err)) << err;
  const size_t after = inUse();
  ASSERT_GT(kept, before + (16u << 20)) << "no sheet was kept: this test no longer shows the unload";
  EXPECT_LT(after, before + (kept - before) / 2) << "kept " << (kept - before) / 1024 << " KiB, after unload "
                                                 << (after > before ? (after - before) / 1024 : 0) << " KiB";
}

TEST_F(Background, RegionOfDefinitionIsTheProjectExtent) {
  vh::InstanceSettings s;
  s.width = 640;
  s.height = 360;
  s.offset = {10, 20};
  std::string err;
  auto inst = vh::Instance::create(*bundle, kBackground, s, &err);
  ASSERT_TRUE(inst) << err;
  OfxRectD rod{};
  ASSERT_EQ(inst->regionOfDefinition(0, {1, 1}, rod), kOfxStatOK);
  EXPECT_EQ(rod.x1, 10);
  EXPECT_EQ(rod.y1, 20);
  EXPECT_EQ(rod.x2, 650);
  EXPECT_EQ(rod.y2, 380);
}

TEST_F(Background, ManyThreadsRenderIdenticalFrames) {
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("deduvPreset", 1), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  ASSERT_EQ(inst->setParam("stains", 0.4), kOfxStatOK);
  vh::RenderRequest req;
  req.time = 7;
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
