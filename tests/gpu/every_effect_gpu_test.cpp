// Every effect of the bundle rendered whole through the host on its GPU path
// (the device layer's CPU execution mode) and on its CPU path: the same
// frames, and no GPU failure line on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "green_screen.h"
#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

constexpr int kW = 192, kH = 108;

using Params = std::vector<std::pair<std::string, vh::ParamValue>>;

struct Look {
  const char* name;
  const char* effect;  // after "com.tolvane.vellora."
  const char* context;
  Params params;
  const char* press;  // a button pressed after the parameters, or null
  double time;
};

// Each effect at its defaults and, where it has them, with the features
// whose GPU units differ from the scene draw's (keyer, erode, moves,
// photographed folds, blur).
const std::vector<Look>& looks() {
  static const std::vector<Look> table = {
      {"element", "element", "filter", {}, nullptr, 3},
      {"element keyed", "element", "filter", {{"keyer", 1}}, nullptr, 3},
      {"element eroded kraft", "element", "filter", {{"keyer", 1}, {"screenErode", -0.03}, {"deduvColorChoice", 8}},
       nullptr, 3},
      {"element smooth spin", "element", "filter", {{"keyer", 1}, {"moveIn", 9}, {"moveStopMotion", 1.0}}, nullptr, 6},
      {"element crumpled in", "element", "filter", {{"keyer", 1}, {"transition", 4}}, nullptr, 12},
      {"element collage", "element", "filter", {{"keyer", 1}, {"deduvPreset", 1}}, "applyPreset", 3},
      {"background", "background", "generator", {}, nullptr, 3},
      {"background notebook", "background", "generator", {{"deduvPreset", 1}}, "applyPreset", 3},
      {"background blurred", "background", "generator", {{"backgroundBlur", 3.0}, {"stains", 0.8}}, nullptr, 3},
      {"camera", "camera", "filter", {}, nullptr, 5},
      {"canvas move", "canvasmove", "transition", {{"Transition", 0.4}}, nullptr, 10},
      {"edge wipe", "tr.edgewipe", "transition", {{"Transition", 0.4}}, nullptr, 10},
      {"center punch", "tr.centerpunch", "transition", {{"Transition", 0.4}}, nullptr, 10},
      {"curtain", "tr.curtain", "transition", {{"Transition", 0.4}}, nullptr, 10},
      {"edge roll", "tr.edgeroll", "transition", {{"Transition", 0.4}}, nullptr, 10},
      {"letters", "letters", "generator", {}, nullptr, 9},
      {"text", "text", "generator", {}, nullptr, 12},
      {"text bubble", "text", "generator", {{"Type", 2}, {"Line1", std::string("Hi there!")}}, nullptr, 12},
      {"emoji", "emoji", "generator", {}, nullptr, 4},
      {"emoji keyed", "emoji", "generator", {{"keyer", 1}, {"moveIn", 7}, {"moveStopMotion", 1.0}}, nullptr, 4},
  };
  return table;
}

class EveryEffectGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag");
    std::string err;
    bundle = vh::Bundle::open(VELLORA_BUNDLE, &err);
    ASSERT_TRUE(bundle) << err;
  }
  void TearDown() override { bundle.reset(); }

  std::unique_ptr<vh::Instance> make(const Look& look) {
    vh::InstanceSettings s;
    s.context = look.context;
    s.width = kW;
    s.height = kH;
    std::string err;
    auto inst = vh::Instance::create(*bundle, std::string("com.tolvane.vellora.") + look.effect, s, &err);
    EXPECT_TRUE(inst) << err;
    if (!inst) return inst;
    // Whichever inputs the effect has get a subject on a screen; the
    // transitions go from it to the same subject moved.
    for (const char* clip : {"Source", "SourceFrom"}) inst->setClipImage(clip, greenscreen::make(kW, kH));
    inst->setClipImage("SourceTo", greenscreen::make(kW, kH, 0.2f));
    for (const auto& [name, value] : look.params) {
      EXPECT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    }
    if (look.press) {
      EXPECT_EQ(inst->pressButton(look.press), kOfxStatOK) << look.press;
    }
    return inst;
  }

  // GPU failure lines the effects wrote since the last call.
  std::vector<std::string> gpuFailures() {
    std::vector<std::string> out;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
      if (l.find("cuda failed") != std::string::npos || l.find("cuda move failed") != std::string::npos)
        out.push_back(l);
    dir.write("VelloraSuite-diag.txt", "");
    return out;
  }

  GpuOnCpuForTest gpuOnCpu;
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(EveryEffectGpu, GpuFramesAreTheCpuFrames) {
  // Tolerance 1e-5 per channel, as the other GPU-path comparisons: the CPU
  // execution mode runs the kernels' C++ with the CPU path's per-pixel
  // headers, so the frames are in fact bit-identical; the slack only allows
  // for a real device, whose floats may round differently.
  static char standInStream;
  std::vector<std::string> covered;
  for (const Look& look : looks()) {
    SCOPED_TRACE(look.name);
    // Separate instances, so neither path can be served from the other's hold.
    auto cpu = make(look), gpu = make(look), streamed = make(look);
    ASSERT_TRUE(cpu && gpu && streamed);
    vh::RenderRequest req;
    req.time = look.time;
    const vh::RenderResult want = cpu->render(req);
    ASSERT_EQ(want.status, kOfxStatOK) << want.failedAction;
    req.cudaEnabled = true;
    const vh::RenderResult got = gpu->render(req);
    req.cudaStream = &standInStream;
    const vh::RenderResult gotStreamed = streamed->render(req);
    for (const vh::RenderResult* r : {&got, &gotStreamed}) {
      ASSERT_EQ(r->status, kOfxStatOK) << r->failedAction;
      ASSERT_EQ(r->image.pixels.size(), want.image.pixels.size());
      float worst = 0;
      size_t differing = 0;
      for (size_t i = 0; i < want.image.pixels.size(); ++i) {
        const float d = std::fabs(r->image.pixels[i] - want.image.pixels[i]);
        worst = std::max(worst, d);
        differing += d > 1e-5f;
      }
      EXPECT_LE(worst, 1e-5f) << differing << " of " << want.image.pixels.size() << " values differ"
                              << (r == &gotStreamed ? " (with a stream)" : "");
    }
    float alpha = 0;
    for (size_t i = 3; i < want.image.pixels.size(); i += 4) alpha += want.image.pixels[i];
    EXPECT_GT(alpha, 10.0f) << "an empty frame proves nothing";
    EXPECT_EQ(gpuFailures(), std::vector<std::string>{});
    if (const char* keep = std::getenv("VELLORA_KEEP_FRAMES")) {
      std::string err;
      vh::writePng(std::string(keep) + "/" + look.name + "-cpu.png", want.image, err);
      vh::writePng(std::string(keep) + "/" + look.name + "-gpu.png", got.image, err);
    }
    if (covered.empty() || covered.back() != look.effect) covered.push_back(look.effect);
  }
  // Every effect the bundle offers is in the table.
  std::vector<std::string> offered;
  for (const vh::PluginInfo& p : bundle->plugins()) {
    const std::string prefix = "com.tolvane.vellora.";
    if (p.id.rfind(prefix, 0) == 0) offered.push_back(p.id.substr(prefix.size()));
  }
  std::sort(offered.begin(), offered.end());
  std::sort(covered.begin(), covered.end());
  EXPECT_EQ(covered, offered);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
