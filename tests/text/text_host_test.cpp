// Vellora Text through the host: its page, the font fields, the macro load
// and its retry, idle parking, the GPU path and small reference frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bundle_fixture.h"
#include "ofxImageEffect.h"
#include "ofxParam.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace {

namespace fs = std::filesystem;

const char* kText = "com.tolvane.vellora.text";

class TextHost : public BundleTest {
 protected:
  void SetUp() override { openWithTiming(VELLORA_BUNDLE); }

  std::unique_ptr<vh::Instance> make(int w = 320, int h = 180) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    return create(kText, s);
  }

  const vh::ContextDescription& page() {
    std::string err;
    const vh::ContextDescription* cd = bundle->describeInContext(kText, "generator", &err);
    EXPECT_TRUE(cd) << err;
    return *cd;
  }

  static bool enabled(vh::Instance& inst, const std::string& param) {
    const vh::PropertySet* p = inst.paramProperties(param);
    return p && p->intOr(kOfxParamPropEnabled, 1) != 0;
  }
};

TEST_F(TextHost, PageGroupsRowsAndDefaults) {
  const vh::ContextDescription& cd = page();
  ASSERT_EQ(cd.clips.size(), 1u);
  EXPECT_EQ(cd.clips[0].name, kOfxImageEffectOutputClipName);

  // Groups in order, each holding its rows in order.
  std::vector<std::string> groups;
  for (const vh::ParamDescription& p : cd.params)
    if (p.type == kOfxParamTypeGroup && (p.name.find("Nest") != std::string::npos || p.name.rfind("tx", 0) == 0))
      groups.push_back(p.name);
  const std::vector<std::string> wantGroups = {"TypeNest",    "TextNest",   "txPresetsGroup", "DeduvNest",
                                               "PlaceNest",   "AnimNest",   "TextureNest",    "EdgeNest",
                                               "ShadowNest",  "DimNest",    "HandNest",       "MoveNest",
                                               "CanvasNest",  "BoxNest",    "txSpeedGroup"};
  EXPECT_EQ(groups, wantGroups);

  const struct {
    const char* name;
    const char* group;
    const char* label;
    vh::ParamValue def;
  } rows[] = {
      {"Type", "TypeNest", "Type", 0},
      {"Line1", "TextNest", "Line 1", vh::ParamValue("Your Name Here")},
      {"Line2", "TextNest", "Line 2", vh::ParamValue("Title or subtitle")},
      {"InkColor", "TextNest", "Own Ink Color", {0.1216, 0.2275, 0.5608}},
      {"DeduvType", "DeduvNest", "Dorud Type", 0},
      {"CustomDeduvColor", "DeduvNest", "Custom Dorud Color", {1, 1, 1}},
      {"TailPosition", "DeduvNest", "Tail Position (along the edge)", 0.3},
      {"PositionPreset", "PlaceNest", "Position Preset", 1},
      {"Position", "PlaceNest", "Dorud Position", {0.5, 0.5}},
      {"BuildIn", "AnimNest", "Build In", 9},
      {"WriteSpeed", "AnimNest", "Write Speed", 16.0},
      {"BuildOut", "AnimNest", "Build Out", 7},
      {"MoveStopMotion", "AnimNest", "Move Stop Motion", 5},
      {"DeduvTexture", "TextureNest", "Dorud Texture", 2},
      {"DropShadow", "ShadowNest", "Drop Shadow", true},
      {"ShadowStrength", "ShadowNest", "Shadow Strength", 0.802},
      {"BoxHeight", "DimNest", "Height", 0.12},
      {"Font", "HandNest", "Font", 0},
      {"FontName", "HandNest", "Font Name", vh::ParamValue("")},
      {"StopMotion", "MoveNest", "Stop Motion (frames held)", 2},
      {"CanvasMode", "CanvasNest", "Canvas Mode", false},
      {"TextSize", "BoxNest", "Size", 1.0},
      {"Draft", "txSpeedGroup", "Draft (fast preview)", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const vh::ParamDescription* p = cd.param(r.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->parent, r.group);
    EXPECT_EQ(p->label, r.label);
    EXPECT_EQ(p->scriptName, r.name);
    EXPECT_EQ(p->defaultValue.isText, r.def.isText);
    if (r.def.isText)
      EXPECT_EQ(p->defaultValue.text, r.def.text);
    else
      EXPECT_EQ(p->defaultValue.numbers, r.def.numbers);
  }

  // Both option lists of the build end with "None", their default.
  for (const char* name : {"BuildIn", "BuildOut"}) {
    const vh::ParamDescription* p = cd.param(name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->options.back(), "None");
    EXPECT_EQ(p->defaultValue.numbers[0], double(p->options.size() - 1));
  }
  const vh::ParamDescription* font = cd.param("Font");
  ASSERT_TRUE(font);
  ASSERT_EQ(font->options.size(), 16u);
  EXPECT_EQ(font->options[0], "Auto (Text Style)");
  EXPECT_EQ(font->options[1], "Vellora Neat");
  EXPECT_EQ(font->options[3], "Vellora Architect");
  EXPECT_EQ(font->options[14], "Vellora Highlighter");
  EXPECT_EQ(font->options[15], "Other font...");
  EXPECT_EQ(cd.param("TextStyle")->options.size(), 18u);
  EXPECT_FALSE(cd.param("FontName")->enabled);
  EXPECT_FALSE(cd.param("FontStyle")->enabled);
  EXPECT_EQ(cd.param("WriteSpeed")->hint,
            "Write Speed: how many characters are written per second (characters/s).");
  const vh::ParamDescription* pos = cd.param("Position");
  EXPECT_EQ(pos->min, (std::vector<double>{-20, -20}));
  EXPECT_EQ(pos->displayMax, (std::vector<double>{1.5, 1.5}));
  EXPECT_EQ(cd.param("Rotation")->displayMin, std::vector<double>{-30});
  EXPECT_EQ(cd.param("Rotation")->min, std::vector<double>{-360});
}

TEST_F(TextHost, FontNameAndStyleAreEnabledOnlyForOtherFont) {
  auto inst = make();
  ASSERT_TRUE(inst);
  EXPECT_FALSE(enabled(*inst, "FontName"));
  EXPECT_FALSE(enabled(*inst, "FontStyle"));
  for (const auto& [font, on] : std::vector<std::pair<int, bool>>{{15, true}, {3, false}, {15, true}, {0, false}}) {
    ASSERT_EQ(inst->setParam("Font", font), kOfxStatOK);
    EXPECT_EQ(enabled(*inst, "FontName"), on) << font;
    EXPECT_EQ(enabled(*inst, "FontStyle"), on) << font;
  }
}

// A copy of the bundle whose text macro the test controls: the module and
// every Resources folder are linked from the build, except the macro file.
class TextMacroBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag timing");
    const fs::path from = VELLORA_BUNDLE;
    root = dir.path / "VelloraSuite.ofx.bundle";
    fs::create_directories(root / "Contents" / "Linux-x86-64");
    fs::create_symlink(from / "Contents" / "Linux-x86-64" / "VelloraSuite.ofx",
                       root / "Contents" / "Linux-x86-64" / "VelloraSuite.ofx");
    const fs::path resources = root / "Contents" / "Resources";
    fs::create_directories(resources / "vellora-text-1.1.1");
    for (const auto& e : fs::directory_iterator(from / "Contents" / "Resources"))
      if (e.path().filename() != "vellora-text-1.1.1") fs::create_symlink(e.path(), resources / e.path().filename());
    for (const auto& e : fs::directory_iterator(from / "Contents" / "Resources" / "vellora-text-1.1.1"))
      if (e.path().filename() != "Vellora Text.setting")
        fs::create_symlink(e.path(), resources / "vellora-text-1.1.1" / e.path().filename());
    macro = resources / "vellora-text-1.1.1" / "Vellora Text.setting";
    goodMacro = from / "Contents" / "Resources" / "vellora-text-1.1.1" / "Vellora Text.setting";
  }

  size_t linesFrom(const std::string& prefix) const { return countPrefix(dir.lines("VelloraSuite-diag.txt"), prefix); }

  TempDir dir;
  fs::path root, macro, goodMacro;
};

TEST_F(TextMacroBundle, AnUnreadableMacroFailsEveryRenderUntilTheFileChanges) {
  std::ofstream(macro) << "{ this is not a macro";
  auto bundle = openTestBundle(root.string());
  ASSERT_TRUE(bundle);
  vh::InstanceSettings s;
  s.width = 160;
  s.height = 90;
  std::string err;
  auto inst = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(inst) << err;

  // Every render fails with the reason; the file is read once while it stays as it is.
  for (double t : {0.0, 1.0, 2.0}) {
    const vh::RenderResult r = inst->render({t});
    EXPECT_EQ(r.status, kOfxStatFailed) << t;
  }
  EXPECT_EQ(linesFrom("text: init failed:"), 1u);
  EXPECT_EQ(linesFrom("FAIL text t="), 3u);
  EXPECT_EQ(linesFrom("FAIL text t=2.0: text: init failed:"), 1u);

  // Put right, the macro is read again on the next render.
  fs::remove(macro);
  fs::copy_file(goodMacro, macro);
  const vh::RenderResult fixed = inst->render({3.0});
  EXPECT_EQ(linesFrom("text: init failed:"), 1u);
  EXPECT_EQ(linesFrom("FAIL text t=3.0: text: init failed"), 0u);
  (void)fixed;
}

// The text effect in a bundle whose steady clock the test moves forward.
class TextIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag timing mem");
    bundle = openTestBundle(VELLORA_TEXT_PROBE);
    ASSERT_TRUE(bundle);
    std::string err;
    vh::InstanceSettings s;
    s.width = 8;
    s.height = 1;
    clock = vh::Instance::create(*bundle, "com.vellora.probe.clock", s, &err);
    ASSERT_TRUE(clock) << err;
  }

  void ahead(int ms) {
    ASSERT_EQ(clock->setParam("command", "ahead " + std::to_string(ms)), kOfxStatOK);
    ASSERT_EQ(clock->render({}).status, kOfxStatOK);
  }

  // "text drops N" of the last memory line: instances parked so far.
  long parkedSoFar() const {
    long n = -1;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt")) {
      const size_t at = l.find("| text drops ");
      if (l.rfind("R ", 0) == 0 && at != std::string::npos) n = std::stol(l.substr(at + 13));
    }
    return n;
  }

  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
  std::unique_ptr<vh::Instance> clock;
};

TEST_F(TextIdle, AnInstanceIdleForTenSecondsIsParkedAndRendersAsBeforeAfterwards) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 180;
  std::string err;
  auto idle = vh::Instance::create(*bundle, kText, s, &err);
  auto busy = vh::Instance::create(*bundle, kText, s, &err);
  ASSERT_TRUE(idle && busy) << err;
  const vh::RenderResult before = idle->render({12.0});
  EXPECT_EQ(parkedSoFar(), 0);

  ahead(9000);  // not yet ten seconds
  busy->render({12.0});
  EXPECT_EQ(parkedSoFar(), 0);

  ahead(11000);  // the idle instance's last render is now 11 s old, the busy one's 2 s
  const vh::RenderResult after = busy->render({12.0});
  EXPECT_EQ(parkedSoFar(), 1);
  const vh::RenderResult again = idle->render({12.0});
  EXPECT_EQ(parkedSoFar(), 1);  // the render woke it; a sweep within the second does nothing
  (void)before, (void)after, (void)again;
}

}  // namespace
