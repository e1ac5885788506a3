// Vellora (the element effect) through the host: its look, the keyer, the
// moves, held frames and outlines, and a source that changes under it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "green_screen.h"
#include "bundle_fixture.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const char* kElement = "com.tolvane.vellora.element";
constexpr int kW = 160, kH = 90;

class Element : public BundleTest {
 protected:
  void SetUp() override { openWithTiming(VELLORA_BUNDLE); }

  std::unique_ptr<vh::Instance> make(int w = kW, int h = kH, bool withSource = true) {
    vh::InstanceSettings s;
    s.context = "filter";
    s.width = w;
    s.height = h;
    auto inst = create(kElement, s);
    if (inst && withSource) {
      EXPECT_EQ(inst->setClipImage("Source", greenscreen::make(w, h)), kOfxStatOK);
    }
    return inst;
  }

  static void set(vh::Instance& inst, const std::vector<std::pair<std::string, vh::ParamValue>>& params) {
    for (const auto& [name, value] : params) ASSERT_EQ(inst.setParam(name, value), kOfxStatOK) << name;
  }

  // "what=" of every timing line so far, then forgets them.
  std::vector<std::string> whats() {
    std::vector<std::string> out = timingWhats(dir);
    dir.write("VelloraSuite-diag.txt", "");
    return out;
  }

  GpuOnCpuForTest gpuOnCpu;
};

// Small reference frames guard the look against regressions. Set
// VELLORA_UPDATE_GOLDEN=1 to rewrite them after an intended change.
TEST_F(Element, LooksMatchTheReferenceFrames) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
    const char* press;
    double time;
  } cases[] = {
      {"unkeyed", {}, nullptr, 3},
      {"keyed", {{"keyer", 1}}, nullptr, 3},
      {"keyed-eroded-kraft", {{"keyer", 1}, {"screenErode", -0.03}, {"deduvColorChoice", 8}}, nullptr, 3},
      {"move-midway", {{"keyer", 1}, {"moveIn", 1}}, nullptr, 8},
      {"spin-smooth", {{"keyer", 1}, {"moveIn", 9}, {"moveStopMotion", 1.0}}, nullptr, 6},
      {"ripped-collage", {{"keyer", 1}, {"deduvPreset", 1}}, "applyPreset", 3},
      {"crumpled-in-custom-colour",
       {{"keyer", 1}, {"transition", 4}, {"deduvColorChoice", 1}, {"customDeduvColor", vh::ParamValue({0.6, 0.8, 1})}},
       nullptr,
       12},
  };
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make();
    ASSERT_TRUE(inst);
    set(*inst, c.params);
    if (c.press) {
      ASSERT_EQ(inst->pressButton(c.press), kOfxStatOK);
    }
    const vh::RenderResult r = render(*inst, c.time);
    ASSERT_EQ(r.status, kOfxStatOK);
    const std::string path = std::string(VELLORA_GOLDEN_DIR) + "/element-" + c.name + ".png";
    if (update) {
      std::string err;
      ASSERT_TRUE(vh::writePng(path, r.image, err)) << err;
      continue;
    }
    // The reference is stored as an 8-bit straight PNG: compare the frame
    // after the same round trip.
    std::string err;
    vh::Image golden, frame;
    ASSERT_TRUE(vh::readImageFile(path, golden, err)) << err;
    ASSERT_TRUE(vh::writePng(dir.file("frame.png"), r.image, err)) << err;
    ASSERT_TRUE(vh::readImageFile(dir.file("frame.png"), frame, err)) << err;
    ASSERT_EQ(golden.width(), frame.width());
    ASSERT_EQ(golden.height(), frame.height());
    const FrameDistance d = frameDistance(frame, golden);
    EXPECT_LE(d.worst, 4.0 / 255.0);
    EXPECT_LE(d.mean, 1.0 / 255.0);
  }
}

// The output is premultiplied (the clip preferences say so): no colour above
// its alpha anywhere, the card's torn rim and its shadow included, or hosts
// that read premultiplied alpha show fringes around the card.
TEST_F(Element, FramesArePremultiplied) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
    double time;
    bool gpu;
  } cases[] = {
      {"unkeyed", {}, 3, false},
      {"keyed", {{"keyer", 1}}, 3, false},
      {"keyed on the GPU path", {{"keyer", 1}}, 3, true},
      {"eroded kraft", {{"keyer", 1}, {"screenErode", -0.03}, {"deduvColorChoice", 8}}, 3, false},
      {"white card, rough edge", {{"deduvColorChoice", 2}, {"edgeRoughness", 1.0}, {"edgeThickness", 0.05}}, 3, false},
      {"smooth spin", {{"keyer", 1}, {"moveIn", 9}, {"moveStopMotion", 1.0}}, 6, false},
      {"crumpled in", {{"keyer", 1}, {"transition", 4}}, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inst = make();
    ASSERT_TRUE(inst);
    set(*inst, c.params);
    vh::RenderRequest req;
    req.time = c.time;
    req.cudaEnabled = c.gpu;
    const vh::RenderResult r = inst->render(req);
    ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
    size_t over = 0, edge = 0;
    float worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float* p = r.image.at(x, y);
        edge += p[3] > 0.0f && p[3] < 1.0f;
        for (int k = 0; k < 3; ++k) {
          worst = std::max(worst, p[k] - p[3]);
          over += p[k] > p[3] + 1e-6f;
        }
      }
    EXPECT_GT(edge, 50u) << "no soft rim to look at";
    EXPECT_EQ(over, 0u) << "worst excess " << worst;
  }
}

// Alpha at a pixel of a render.
float alphaAt(const vh::Image& img, int x, int y) { return img.at(x, y)[3]; }

TEST_F(Element, KeyerRemovesTheScreenAroundTheSubject) {
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  const vh::RenderResult plain = render(*inst, 3);
  set(*inst, {{"keyer", 1}});
  const vh::RenderResult keyed = render(*inst, 3);
  // The unkeyed card covers a wide rectangle; keyed, the card hugs the
  // subject, so a point beside the subject's head turns see-through.
  EXPECT_GT(alphaAt(plain.image, 120, 110), 0.99f);
  EXPECT_LT(alphaAt(keyed.image, 120, 110), 0.01f);
  EXPECT_GT(alphaAt(keyed.image, 160, 100), 0.99f);  // the face
  // No green survives on the card.
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      const float* p = keyed.image.at(x, y);
      if (p[3] > 0.5f) {
        EXPECT_LT(p[1] / p[3], std::max(p[0], p[2]) / p[3] + 0.35f) << x << "," << y;
      }
    }
}

TEST_F(Element, HeldFramesAndOutlinesAreReused) {
  auto inst = make();
  ASSERT_TRUE(inst);
  set(*inst, {{"keyer", 1}});
  whats();
  render(*inst, 0);
  render(*inst, 0);  // the same frame: held, and the source is not fetched
  render(*inst, 1);  // the same source frame and pose: held
  // Same pixels at a new source time (clip stop motion: 8 frames at 24 fps):
  // the matte is the same, so the shared list has its outline.
  render(*inst, 8);
  render(*inst, 9);  // held again
  set(*inst, {{"deduvColorChoice", 3}});  // a new look of the same source frame: drawn, the outline kept
  render(*inst, 9);
  set(*inst, {{"screenGain", 1.5}});  // a new key: a new outline
  render(*inst, 8);
  EXPECT_EQ(whats(), (std::vector<std::string>{"dos", "h", "h", "dsr", "h", "ds", "dos"}));

  // At half scale (a host's proxy) the size is known without the fetch too.
  auto half = make();
  ASSERT_TRUE(half);
  vh::RenderRequest req;
  req.time = 2;
  req.scale = {0.5, 0.5};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(half->render(req).status, kOfxStatOK);
  EXPECT_EQ(whats(), (std::vector<std::string>{"dos", "h"}));
}

// The same on the GPU path (the device layer's CPU execution mode): the
// device hold answers without fetching the source either.
TEST_F(Element, HeldFramesOnTheGpuPathFetchNothing) {
  auto inst = make();
  ASSERT_TRUE(inst);
  set(*inst, {{"keyer", 1}});
  whats();
  vh::RenderRequest req;
  req.cudaEnabled = true;
  // 5 is the same source frame in a new pose: drawn, so fetched, the outline kept.
  for (double t : {0.0, 0.0, 1.0, 5.0}) {
    req.time = t;
    ASSERT_EQ(inst->render(req).status, kOfxStatOK);
  }
  EXPECT_EQ(whats(), (std::vector<std::string>{"dos", "h", "h", "ds"}));
}

// A held frame does not look at the source, so another picture at the same
// time shows once the frame is drawn again (a new source time, or a change
// that clears the hold).
TEST_F(Element, ChangedSourceShowsWhenTheFrameIsDrawnAgain) {
  auto inst = make();
  ASSERT_TRUE(inst);
  set(*inst, {{"keyer", 1}});
  const vh::RenderResult before = render(*inst, 4);
  ASSERT_EQ(inst->setClipImage("Source", greenscreen::make(kW, kH, 0.15f)), kOfxStatOK);
  whats();
  EXPECT_TRUE(render(*inst, 4).image.sameAs(before.image));
  set(*inst, {{"deduvColorChoice", 2}});
  const vh::RenderResult redrawn = render(*inst, 4);
  EXPECT_FALSE(redrawn.image.sameAs(before.image));
  const vh::RenderResult next = render(*inst, 8);  // the next source frame: fetched, keyed and outlined
  EXPECT_EQ(whats(), (std::vector<std::string>{"h", "ds", "dos"}));

  auto fresh = make();
  ASSERT_TRUE(fresh);
  ASSERT_EQ(fresh->setClipImage("Source", greenscreen::make(kW, kH, 0.15f)), kOfxStatOK);
  set(*fresh, {{"keyer", 1}, {"deduvColorChoice", 2}});
  EXPECT_TRUE(render(*fresh, 8).image.sameAs(next.image));
}

TEST_F(Element, ReusedWorkBuffersLeaveNothingOfEarlierFrames) {
  // The key and the move's copy reuse buffers across renders and instances:
  // a moving keyed frame drawn after a larger, different one must be the
  // frame drawn before it.
  const std::vector<std::pair<std::string, vh::ParamValue>> moving = {
      {"keyer", 1}, {"moveIn", 1}, {"moveTime", 2.0}, {"moveStopMotion", 1.0}};
  auto first = make();
  ASSERT_TRUE(first);
  set(*first, moving);
  const vh::RenderResult want = render(*first, 6);
  auto other = make(2 * kW, 2 * kH, false);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->setClipImage("Source", greenscreen::make(2 * kW, 2 * kH, 0.3f)), kOfxStatOK);
  set(*other, moving);
  set(*other, {{"moveIn", 7}});
  render(*other, 5);
  auto second = make();
  ASSERT_TRUE(second);
  set(*second, moving);
  const vh::RenderResult got = render(*second, 6);
  EXPECT_TRUE(got.image.sameAs(want.image));
}

TEST_F(Element, MovingFramesAgreeDrawnHeldAndOnTheGpuPath) {
  // On the CPU a moving frame is drawn straight into the move's copy of the
  // part it reads, or fetched there from the hold; the GPU path (the device
  // layer's CPU execution mode) draws the whole window and moves it on the
  // device. All three must give the same frame, over the whole image and
  // over a render window that starts away from the image's corner.
  const std::vector<std::pair<std::string, vh::ParamValue>> slide = {
      {"keyer", 1}, {"moveIn", 1}, {"moveTime", 2.0}, {"moveStopMotion", 2.0}};
  const std::vector<std::pair<std::string, vh::ParamValue>> spin = {
      {"keyer", 1}, {"moveIn", 9}, {"moveStopMotion", 1.0}};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
    double time;  // the card on its way, partly in the frame
    std::optional<OfxRectI> window;
  };
  const Case cases[] = {{"slide", slide, 20, std::nullopt},
                        {"slide, window", slide, 20, OfxRectI{37, 21, 131, 77}},
                        {"smooth spin", spin, 6, std::nullopt},
                        {"smooth spin, window", spin, 6, OfxRectI{37, 21, 131, 77}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cpu = make();
    auto gpu = make();
    ASSERT_TRUE(cpu && gpu);
    set(*cpu, c.params);
    set(*gpu, c.params);
    whats();
    const vh::RenderResult drawn = render(*cpu, c.time, c.window);
    const vh::RenderResult held = render(*cpu, c.time, c.window);
    const std::vector<std::string> what = whats();
    ASSERT_EQ(what.size(), 2u);
    EXPECT_EQ(what[0].front(), 'd');  // drawn
    EXPECT_EQ(what[1], "h");
    vh::RenderRequest req;
    req.time = c.time;
    req.window = c.window;
    req.cudaEnabled = true;
    const vh::RenderResult device = gpu->render(req);
    ASSERT_EQ(device.status, kOfxStatOK) << device.failedAction;
    EXPECT_TRUE(held.image.sameAs(drawn.image));
    EXPECT_TRUE(device.image.sameAs(drawn.image));
    float alpha = 0;
    for (size_t i = 3; i < drawn.image.pixels.size(); i += 4) alpha += drawn.image.pixels[i];
    EXPECT_GT(alpha, 100.0f) << "the card is on the frame";
  }
}

TEST_F(Element, HeldMovingFramesOutliveTheReuseOfTheMovesBuffers) {
  // A moving frame drawn on the CPU is held by handing the move's buffer to
  // the hold; the hold's old memory then serves later renders, of this
  // instance and of others. Frames held that way must come back as drawn
  // however the buffers are reused, and any change of the time, the window
  // or a setting must draw afresh, as a fresh instance draws it.
  const std::vector<std::pair<std::string, vh::ParamValue>> slide = {
      {"keyer", 1}, {"moveIn", 1}, {"moveTime", 2.0}, {"moveStopMotion", 2.0}};
  const std::vector<std::pair<std::string, vh::ParamValue>> smooth = {
      {"keyer", 1}, {"moveIn", 9}, {"moveStopMotion", 1.0}};
  const OfxRectI window{37, 21, 131, 77};
  for (const auto* params : {&slide, &smooth}) {
    SCOPED_TRACE(params == &slide ? "slide" : "smooth spin");
    auto fresh = [&](double t, std::optional<OfxRectI> w = {}, int color = -1) {
      auto inst = make();
      EXPECT_TRUE(inst);
      set(*inst, *params);
      if (color >= 0) set(*inst, {{"deduvColorChoice", color}});
      return render(*inst, t, w);
    };
    auto inst = make();
    ASSERT_TRUE(inst);
    set(*inst, *params);
    auto other = make(2 * kW, 2 * kH, false);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->setClipImage("Source", greenscreen::make(2 * kW, 2 * kH, 0.3f)), kOfxStatOK);
    set(*other, *params);
    whats();
    // What each render of inst did: 'd' drawn, 'h' held.
    auto did = [&](const vh::RenderResult& r) {
      const std::vector<std::string> what = whats();
      EXPECT_EQ(what.size(), 1u);
      return std::make_pair(r, what.empty() || what[0].empty() ? '?' : what[0][0]);
    };
    // The frame just drawn at t is held: the same frame again is the same bytes.
    auto heldAgain = [&](double t, const vh::RenderResult& drawn) {
      whats();
      const auto [again, kind] = did(render(*inst, t));
      EXPECT_EQ(kind, 'h') << t;
      EXPECT_TRUE(again.image.sameAs(drawn.image)) << t;
    };
    const vh::RenderResult first = did(render(*inst, 6)).first;
    render(*other, 7);  // takes and fills the spare buffers
    render(*other, 6);
    whats();
    for (int round = 0; round < 2; ++round) {
      const auto [held, kind] = did(render(*inst, 6));
      EXPECT_EQ(kind, 'h');
      EXPECT_TRUE(held.image.sameAs(first.image));
    }
    EXPECT_TRUE(first.image.sameAs(fresh(6).image));
    // A window inside the frame (it may draw the same part, and so be held).
    const vh::RenderResult windowed = render(*inst, 6, window);
    EXPECT_TRUE(windowed.image.sameAs(fresh(6, window).image));
    whats();
    const auto [next, nextKind] = did(render(*inst, 7));
    EXPECT_EQ(nextKind, 'd');
    EXPECT_TRUE(next.image.sameAs(fresh(7).image));
    heldAgain(7, next);
    whats();
    const auto [back, backKind] = did(render(*inst, 6));  // the hold has 7 now
    EXPECT_EQ(backKind, 'd');
    EXPECT_TRUE(back.image.sameAs(first.image));
    heldAgain(6, back);
    set(*inst, {{"deduvColorChoice", 3}});
    const auto [recoloured, recolouredKind] = did(render(*inst, 6));
    EXPECT_EQ(recolouredKind, 'd');
    EXPECT_TRUE(recoloured.image.sameAs(fresh(6, std::nullopt, 3).image));
    heldAgain(6, recoloured);
  }
}

TEST_F(Element, SourceFramesAreHeldForClipStopMotion) {
  auto inst = make(64, 36, false);
  ASSERT_TRUE(inst);
  // Red source frames 0..7, blue from 8 on; 24 fps, Clip Stop Motion 10 = 8 frames.
  for (int t = 0; t < 16; ++t)
    ASSERT_EQ(inst->setClipImage("Source",
                                 t < 8 ? solidImage(64, 36, 0.9f, 0.1f, 0.1f) : solidImage(64, 36, 0.1f, 0.1f, 0.9f),
                                 double(t)),
              kOfxStatOK);
  auto redAt = [&](double t) {
    const vh::RenderResult r = render(*inst, t);
    const float* p = r.image.at(32, 18);
    return p[0] > p[2];
  };
  EXPECT_TRUE(redAt(0));
  EXPECT_TRUE(redAt(7));
  EXPECT_FALSE(redAt(8));
  EXPECT_FALSE(redAt(15));
  set(*inst, {{"clipStopMotion", 1.0}});
  EXPECT_FALSE(redAt(8));
  EXPECT_TRUE(redAt(7));
}

TEST_F(Element, PopStartsHidden) {
  auto inst = make();
  ASSERT_TRUE(inst);
  set(*inst, {{"moveIn", 7}});
  const vh::RenderResult r = render(*inst, 0);
  for (float v : r.image.pixels) ASSERT_EQ(v, 0.0f);
  float alpha = 0;
  const vh::RenderResult rest = render(*inst, 40);
  for (size_t i = 3; i < rest.image.pixels.size(); i += 4) alpha += rest.image.pixels[i];
  EXPECT_GT(alpha, 1000.0f);
}

TEST_F(Element, ManyThreadsRenderIdenticalFrames) {
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  set(*inst, {{"keyer", 1}, {"screenErode", 0.01}, {"moveIn", 2}, {"moveStopMotion", 1.0}});
  vh::RenderRequest req;
  req.time = 5;
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 8);
  ASSERT_EQ(results.size(), 8u);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
}

TEST_F(Element, ApplyPresetSetsTheLookInOneUndoStep) {
  auto inst = make();
  ASSERT_TRUE(inst);
  set(*inst, {{"keyer", 2}, {"moveIn", 3}, {"deduvTexture", 6}, {"deduvPreset", 5}});  // Classic Stop Motion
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
  EXPECT_EQ(value("deduvStopMotion").number(), 10);
  EXPECT_EQ(value("deduvTexture").integer(), 7);
  EXPECT_DOUBLE_EQ(value("textureAmount").number(), 1.039);
  EXPECT_EQ(value("keyer").integer(), 2);  // the screen and the moves stay
  EXPECT_EQ(value("moveIn").integer(), 3);

  set(*inst, {{"deduvPreset", 2}});  // Careful Craft
  ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
  EXPECT_EQ(value("deduvTexture").integer(), 0);
  EXPECT_DOUBLE_EQ(value("wiggle").number(), 1.575);
}

TEST_F(Element, FreshInstanceShowsTheDefaults) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const std::vector<std::pair<std::string, vh::ParamValue>> defaults = {
      {"deduvTexture", 2}, {"keyer", 0},     {"deduvColorChoice", 0}, {"deduvPreset", 0},
      {"transition", 0},   {"moveIn", 0},    {"moveOut", 0},          {"deduvSize", 0.69},
      {"keyColor", vh::ParamValue({0.003921568859368563, 1, 0})},     {"clipStopMotion", 10.0},
  };
  for (const auto& [name, want] : defaults) {
    vh::ParamValue v;
    ASSERT_EQ(inst->getParam(name, v), kOfxStatOK) << name;
    EXPECT_EQ(v.numbers, want.numbers) << name;
  }
  EXPECT_EQ(inst->setParam("deduvSize", 100.0), kOfxStatOK);  // past the slider's end
}

TEST_F(Element, RendersWithoutASource) {
  auto inst = make(kW, kH, false);
  ASSERT_TRUE(inst);
  inst->settings().clips["Source"].connected = false;
  const vh::RenderResult r = render(*inst, 2);
  ASSERT_EQ(r.status, kOfxStatOK);
  for (float v : r.image.pixels) ASSERT_EQ(v, 0.0f);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
