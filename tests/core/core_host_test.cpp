// The bundle as a host sees it: the listing, the descriptions, the page name
// during create-instance, the render helpers' fallbacks and the log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <thread>

#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::unique_ptr<vh::Bundle> openBundle(const char* path) {
  std::string err;
  auto b = vh::Bundle::open(path, &err);
  EXPECT_TRUE(b) << err;
  return b;
}

struct Listed {
  const char* key;
  const char* label;
  std::vector<std::string> contexts;
  std::vector<std::vector<std::string>> clipsPerContext;  // per context, "Name" or "Name?" when optional
};

TEST(Bundle, ListsElevenEffectsWithTheirDescriptions) {
  auto bundle = openBundle(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  const std::vector<std::string> F = {"Source", "Output"};
  const std::vector<std::string> T = {"SourceFrom", "SourceTo", "Output"};
  const std::vector<std::string> O = {"Output"};
  const std::vector<Listed> table = {
      {"element", "Vellora", {"filter", "general"}, {F, F}},
      {"background", "Vellora Background", {"generator"}, {O}},
      {"camera", "Vellora Camera", {"filter", "general"}, {F, F}},
      {"canvasmove", "Vellora Canvas Move", {"transition"}, {T}},
      {"tr.edgewipe", "Vellora Edge Wipe", {"transition"}, {T}},
      {"tr.centerpunch", "Vellora Center Punch", {"transition"}, {T}},
      {"tr.curtain", "Vellora Curtain", {"transition"}, {T}},
      {"tr.edgeroll", "Vellora Edge Roll", {"transition"}, {T}},
      {"letters", "Vellora Letters", {"generator"}, {O}},
      {"text", "Vellora Text", {"generator"}, {O}},
      {"emoji", "Vellora Emojis", {"generator"}, {O}},
  };
  ASSERT_EQ(bundle->plugins().size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const Listed& row = table[i];
    const std::string id = std::string("com.tolvane.vellora.") + row.key;
    SCOPED_TRACE(id);
    EXPECT_EQ(bundle->plugins()[i].id, id);
    EXPECT_EQ(bundle->plugins()[i].major, 0u);
    EXPECT_EQ(bundle->plugins()[i].minor, 1u);
    std::string err;
    const vh::PluginDescription* d = bundle->describe(id, &err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->label, row.label);
    EXPECT_EQ(d->shortLabel, row.label);
    EXPECT_EQ(d->longLabel, row.label);
    EXPECT_FALSE(d->description.empty());
    EXPECT_EQ(d->grouping, "Tolvane Vellora");
    EXPECT_EQ(d->renderThreadSafety, "OfxImageEffectRenderFullySafe");
    EXPECT_EQ(d->props.stringOr("OfxImageEffectPropCudaRenderSupported"), "true");
    EXPECT_EQ(d->props.stringOr("OfxImageEffectPropCudaStreamSupported"), "true");
    EXPECT_EQ(d->props.intOr("OfxImageEffectPropTemporalClipAccess"), 1);
    EXPECT_EQ(d->props.intOr("OfxImageEffectPropSupportsTiles", -1), 0);
    EXPECT_EQ(d->props.stringOr("OfxImageEffectPropSupportedPixelDepths"), "OfxBitDepthFloat");
    ASSERT_EQ(d->contexts.size(), row.contexts.size());
    for (size_t c = 0; c < row.contexts.size(); ++c) {
      EXPECT_EQ(vh::shortContextName(d->contexts[c]), row.contexts[c]);
      const vh::ContextDescription* cd = bundle->describeInContext(id, row.contexts[c], &err);
      ASSERT_TRUE(cd) << err;
      std::vector<std::string> clips;
      for (const vh::ClipDescription& clip : cd->clips) {
        clips.push_back(clip.name);
        EXPECT_FALSE(clip.optional) << clip.name;
        EXPECT_EQ(clip.components, std::vector<std::string>{"OfxImageComponentRGBA"}) << clip.name;
        EXPECT_FALSE(clip.supportsTiles) << clip.name;
      }
      EXPECT_EQ(clips, row.clipsPerContext[c]);
    }
  }
  const vh::PluginDescription* emoji = bundle->describe("com.tolvane.vellora.emoji", nullptr);
  ASSERT_TRUE(emoji);
  // The credit names what the bundle really ships: Noto Color Emoji, its
  // maker, its licence with the licence's address, and that it is modified.
  for (const char* part : {"100 Starter emoji", "\"Noto Color Emoji\" by Google",
                           "licensed under the SIL Open Font License 1.1 (https://openfontlicense.org)",
                           "; modified ("})
    EXPECT_NE(emoji->description.find(part), std::string::npos) << part;
  EXPECT_EQ(emoji->description.find("CC BY"), std::string::npos);
}

TEST(Bundle, TransitionsCarryTheStandardTransitionParameter) {
  auto bundle = openBundle(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  for (const char* key : {"canvasmove", "tr.edgewipe", "tr.edgeroll"}) {
    const vh::ContextDescription* cd =
        bundle->describeInContext(std::string("com.tolvane.vellora.") + key, "transition", nullptr);
    ASSERT_TRUE(cd) << key;
    const vh::ParamDescription* p = cd->param("Transition");
    ASSERT_TRUE(p) << key;
    EXPECT_EQ(p->type, "OfxParamTypeDouble");
  }
}

// With "diag timing mem" in the switch file, a failing render (the host
// gives no output image) leaves its entry, failure, timing and memory
// lines, and the host gets kOfxStatFailed.
TEST(Bundle, FailingRenderLeavesItsDiagnosticLines) {
  TempDir dir;
  dir.useAsTemp();
  dir.write("VelloraSuite-debug.txt", "diag timing mem");
  auto bundle = openBundle(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  std::string err;
  vh::InstanceSettings settings;
  settings.width = 96;
  settings.height = 54;
  settings.fail("clipGetImage");  // the render fails: no output image
  auto inst = vh::Instance::create(*bundle, "com.tolvane.vellora.letters", settings, &err);
  ASSERT_TRUE(inst) << err;
  vh::RenderRequest req;
  req.time = 2;
  const vh::RenderResult r = inst->render(req);
  EXPECT_EQ(r.status, kOfxStatFailed);
  const auto lines = dir.lines("VelloraSuite-diag.txt");
  EXPECT_EQ(countPrefix(lines, "enter letters t=2.0 metal=0 q=(nil) scale=1.000 win=0,0,96,54"), 1u);
  EXPECT_EQ(countPrefix(lines, "FAIL letters t=2.0: "), 1u);
  EXPECT_EQ(countPrefix(lines, "T "), 1u);
  EXPECT_EQ(countPrefix(lines, "M "), 1u);
  EXPECT_EQ(countPrefix(lines, "R "), 1u);
  bool failedTiming = false;
  for (const auto& l : lines) failedTiming |= l.rfind("T ", 0) == 0 && l.find(" what=f ") != std::string::npos;
  EXPECT_TRUE(failedTiming);
}

// Another user's FIFO at the switch file's name used to hold up the load
// action (and so every listing) forever; the switch file is now read only
// from the per-user folder and only when it is a regular file.
TEST(Bundle, FifoAtTheSwitchPathDoesNotHoldUpLoading) {
  TempDir dir;
  dir.useAsTemp();
  ASSERT_EQ(::mkfifo(dir.file("VelloraSuite-debug.txt").c_str(), 0600), 0);
  EXPECT_EQ(inBoundedChild([] {
              std::string err;
              auto bundle = vh::Bundle::open(VELLORA_BUNDLE, &err);
              return bundle && !bundle->plugins().empty() &&
                     bundle->describe(bundle->plugins()[0].id, &err) != nullptr;
            }),
            "passed");
}

// Reads what the page probe wrote: the page it saw during creation and the
// page name on its render thread afterwards.
struct PageSeen {
  std::string page;
  int pageLengthAtRender = -1;
};

PageSeen renderPage(vh::Instance& inst) {
  vh::RenderRequest req;
  const vh::RenderResult r = inst.render(req);
  EXPECT_EQ(r.status, kOfxStatOK);
  PageSeen seen;
  if (r.status != kOfxStatOK) return seen;
  const float* p = r.image.at(0, 0);
  const int n = static_cast<int>(p[0]);
  seen.pageLengthAtRender = static_cast<int>(p[1]);
  for (int i = 0; i < n; ++i) seen.page += static_cast<char>(r.image.at(i + 1, 0)[0]);
  return seen;
}

TEST(PageName, VisibleDuringCreateOnlyAndPerThread) {
  auto bundle = openBundle(VELLORA_PROBE_BUNDLE);
  ASSERT_TRUE(bundle);
  auto make = [&](vh::InstanceSettings s) {
    s.width = 16;
    s.height = 2;
    std::string err;
    auto inst = vh::Instance::create(*bundle, "com.vellora.probe.page", s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  };
  vh::InstanceSettings edit;
  auto a = make(edit);
  ASSERT_TRUE(a);
  const PageSeen seenEdit = renderPage(*a);
  EXPECT_EQ(seenEdit.page, "Edit");
  EXPECT_EQ(seenEdit.pageLengthAtRender, 0);

  vh::InstanceSettings absent;
  absent.resolvePage.reset();
  auto b = make(absent);
  ASSERT_TRUE(b);
  EXPECT_EQ(renderPage(*b).page, "");

  vh::InstanceSettings nullArgs;
  nullArgs.nullCreateArgs = true;
  auto c = make(nullArgs);
  ASSERT_TRUE(c);
  EXPECT_EQ(renderPage(*c).page, "");

  // Creations on several host threads at once each see their own page.
  std::vector<std::unique_ptr<vh::Instance>> made(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      vh::InstanceSettings s;
      s.resolvePage = "Page" + std::to_string(i);
      made[i] = make(s);
    });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(made[i]);
    EXPECT_EQ(renderPage(*made[i]).page, "Page" + std::to_string(i));
  }
}

// What the helper probe computed for one render: see probe_effects.cpp.
struct HelperAnswers {
  float width, height, fps, clamped, first, last, rgbaFloat;
};

class RenderHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = openBundle(VELLORA_PROBE_BUNDLE);
    ASSERT_TRUE(bundle);
  }
  HelperAnswers run(vh::InstanceSettings s, double t = 5, OfxPointD scale = {1, 1}) {
    s.width = 64;
    s.height = 32;
    std::string err;
    auto inst = vh::Instance::create(*bundle, "com.vellora.probe.helpers", s, &err);
    EXPECT_TRUE(inst) << err;
    if (!inst) return {};
    inst->setClipImage("Source", vh::Image::make(40, 20));
    vh::RenderRequest req;
    req.time = t;
    req.scale = scale;
    const vh::RenderResult r = inst->render(req);
    EXPECT_EQ(r.status, kOfxStatOK) << r.failedAction;
    if (r.status != kOfxStatOK) return {};
    const float* p0 = r.image.at(r.image.bounds.x1, r.image.bounds.y1);
    const float* p1 = p0 + 4;
    return {p0[0], p0[1], p0[2], p0[3], p1[0], p1[1], p1[2]};
  }
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(RenderHelpers, PixelSizeFromTheRegionOfDefinitionElseTheImage) {
  vh::InstanceSettings s;
  s.clips["Source"].regionOfDefinition = OfxRectD{0, 0, 1920, 1080};
  HelperAnswers a = run(s, 5, {0.5, 0.5});
  EXPECT_EQ(a.width, 960);
  EXPECT_EQ(a.height, 540);

  s.clips["Source"].regionOfDefinition = OfxRectD{0, 0, 0, 0};
  a = run(s);
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.height, 20);

  vh::InstanceSettings failing;
  failing.fail("Source:clipGetRegionOfDefinition");
  a = run(failing);
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(a.height, 20);
  EXPECT_EQ(a.rgbaFloat, 1);
}

TEST_F(RenderHelpers, FrameRateFallsBackToTheEffectThen24) {
  const struct {
    std::optional<double> clipFps;
    double effectFps;
    bool failClip, failAll;
    float expected;
  } cases[] = {
      {0.0, 25, false, false, 25},     {1000.0, 1000, false, false, 24}, {30.0, 25, false, false, 30},
      {std::nullopt, 50, true, false, 50}, {std::nullopt, 50, false, true, 24},
  };
  for (const auto& c : cases) {
    vh::InstanceSettings s;
    s.frameRate = c.effectFps;
    if (c.clipFps) s.clips["Source"].frameRate = *c.clipFps;
    if (c.failClip) s.fail("Source:OfxImageEffectPropFrameRate");
    if (c.failAll) s.fail("OfxImageEffectPropFrameRate");
    EXPECT_EQ(run(s).fps, c.expected) << c.effectFps << " " << c.failClip << c.failAll;
  }
}

TEST_F(RenderHelpers, TimeClampedToTheClipRange) {
  const struct {
    std::optional<OfxRangeD> range;
    bool fail;
    double t;
    float expected;
  } cases[] = {
      {OfxRangeD{10, 20}, false, 5, 10},  {OfxRangeD{10, 20}, false, 25, 20}, {OfxRangeD{10, 20}, false, 12, 12},
      {OfxRangeD{20, 10}, false, 5, 5},   {OfxRangeD{0, 2e7}, false, -3, -3}, {std::nullopt, true, -4, 0},
      {std::nullopt, true, 7, 7},
  };
  for (const auto& c : cases) {
    vh::InstanceSettings s;
    if (c.range) s.clips["Source"].frameRange = *c.range;
    if (c.fail) s.fail("Source:OfxImageEffectPropFrameRange");
    EXPECT_EQ(run(s, c.t).clamped, c.expected) << c.t;
  }
}

TEST_F(RenderHelpers, TimeSpanNarrowedToTheTimeLineInsideTheClip) {
  const struct {
    double tlFirst, tlLast;
    bool failTimeLine;
    float first, last;
  } cases[] = {
      {10, 50, false, 10, 50},
      {0, 200, false, 0, 99},
      {-5, 50, false, 0, 99},
      {0, 99.5, false, 0, 99.5f},
      {10, 50, true, 0, 99},  // no time line: the clip's span stands
  };
  for (const auto& c : cases) {
    vh::InstanceSettings s;
    s.clips["Source"].frameRange = OfxRangeD{0, 99};
    s.timeLineFirst = c.tlFirst;
    s.timeLineLast = c.tlLast;
    if (c.failTimeLine) s.fail("getTimeBounds");
    const HelperAnswers a = run(s);
    EXPECT_EQ(a.first, c.first) << c.tlFirst << ".." << c.tlLast;
    EXPECT_EQ(a.last, c.last) << c.tlFirst << ".." << c.tlLast;
  }
  // A clip with no usable range keeps 0..119.
  vh::InstanceSettings s;
  s.fail("Source:OfxImageEffectPropFrameRange");
  s.timeLineFirst = 0;
  s.timeLineLast = 500;
  const HelperAnswers a = run(s);
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(a.last, 119);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
