// Style loading and the plan: failure texts, re-reading a failed style,
// switch choices, and every bundled style planning cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "deduv/worker_pool.h"
#include "macro/edge_wipe.h"
#include "macro/transition_styles.h"
#include "png_fixture.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

// A small style macro written tool by tool; every input line is one-line
// unless it is connected.
struct MacroText {
  std::string text;
  void tool(const std::string& name, const std::string& type) { text += "\t\t\t\t" + name + " = " + type + " {\n"; }
  void value(const std::string& input, const std::string& v) {
    text += "\t\t\t\t\t\t" + input + " = Input { Value = " + v + ", },\n";
  }
  void expr(const std::string& input, const std::string& e) {
    text += "\t\t\t\t\t\t" + input + " = Input { Expression = \"" + e + "\", },\n";
  }
  void source(const std::string& input, const std::string& from) {
    text += "\t\t\t\t\t\t" + input + " = Input {\n\t\t\t\t\t\t\tSourceOp = \"" + from + "\",\n\t\t\t\t\t\t},\n";
  }
  void file(const std::string& name) {
    text += "\t\t\t\t\t\t\tFilename = \"" + (name.empty() ? "" : "setting:" + name) + "\",\n";
  }
};

// Inputs of the fixture style that a case may change, by "Tool.Input".
using Overrides = std::map<std::string, std::string>;

std::string fixtureStyle(const Overrides& o = {}) {
  auto get = [&](const std::string& key, const std::string& def) {
    auto it = o.find(key);
    return it == o.end() ? def : it->second;
  };
  MacroText m;
  m.tool("Controls", "UserControls");
  m.value("Mirror", get("Controls.Mirror", "1"));
  m.tool("DeduvStyle", "Dissolve");
  if (get("DeduvStyle.Input0", "Poses") != "") m.source("Input0", get("DeduvStyle.Input0", "Poses"));
  m.tool("Poses", "Switch");
  m.expr("Source", get("Poses.Source", "time / 10"));
  m.value("NumberOfInputs", "3");
  for (int i = 0; i < 3; ++i) m.source("Input" + std::to_string(i), "Pose" + std::to_string(i));
  for (int i = 0; i < 3; ++i) {
    m.tool("Pose" + std::to_string(i), "Loader");
    m.file("poses\\\\pose" + std::to_string(i) + ".png");
  }
  m.tool("MattesStyle", "Dissolve");
  m.source("Input0", "Mattes");
  m.tool("Mattes", "Switch");
  m.value("NumberOfInputs", "1");
  if (get("Mattes.Input0", "MatteLoad") != "") m.source("Input0", get("Mattes.Input0", "MatteLoad"));
  m.tool("MatteLoad", "Loader");
  m.file(get("MatteLoad.file", "matte.png"));
  m.tool("TexPlace", "Transform");
  m.source("Foreground", get("TexPlace.Foreground", "Tex"));
  m.expr("Angle", get("TexPlace.Angle", "0"));
  m.tool("Tex", "Loader");
  m.file("tex.png");
  m.tool("TexSwitch", "Switch");
  m.value("NumberOfInputs", "0");
  m.tool("TexA", get("TexA.type", "Dissolve"));
  if (get("TexA.type", "Dissolve") != "Nothing") m.value("Blend", "0.5");
  m.tool("ShadowSoft", "Blur");
  m.value("XBlurSize", get("ShadowSoft.XBlurSize", "0"));
  m.tool("MapSwitch", "Switch");
  m.value("NumberOfInputs", "1");
  m.source("Input0", "Flat");
  m.tool("Flat", "Background");
  m.value("TopLeftRed", "0.5");
  m.tool("Ripple", "Displace");
  m.expr("Type", get("Ripple.Type", "1"));
  m.tool("RippleSwitch", "Switch");
  m.value("Source", "1");
  std::string text = m.text;
  if (o.count("drop")) {
    const size_t at = text.find(o.at("drop"));
    text.erase(at, text.find('\n', at) - at + 1);
  }
  return text;
}

class Styles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.str() + "/";
    setTransitionsFolderForTesting(folder);
    resetTransitionCachesForTesting();
    std::vector<uint8_t> rgb(4 * 4 * 3, 200);
    for (int i = 0; i < 3; ++i) deduv_test::writeRgbPng(dir.path() / "poses" / ("pose" + std::to_string(i) + ".png"), 4, 4, rgb);
    deduv_test::writeRgbPng(dir.path() / "matte.png", 4, 4, rgb);
    deduv_test::writeRgbPng(dir.path() / "tex.png", 4, 4, rgb);
  }
  void TearDown() override {
    setTransitionsFolderForTesting("");
    resetTransitionCachesForTesting();
  }
  std::string stylePath(const char* name = "Edge Wipe - Classic") { return folder + "settings/" + name + ".setting"; }
  void writeStyle(const std::string& text, const char* name = "Edge Wipe - Classic") {
    deduv_test::writeBytes(stylePath(name), text);
  }
  static EdgeWipePlan plan(int k = 0, int L = 30, int family = 0, int style = 0) {
    EdgeWipeParams p;
    p.family = family;
    p.style = style;
    return planEdgeWipe(p, k, L, 64, 36);
  }

  deduv_test::TempDir dir;
  std::string folder;
};

TEST_F(Styles, FamiliesClampTheirIndexes) {
  EXPECT_EQ(styleFamilyName(-1), "Edge Wipe");
  EXPECT_EQ(styleFamilyName(7), "Roll");
  EXPECT_EQ(styleName(2, 99), "Wild");
  EXPECT_EQ(styleName(0, -3), "Classic");
  EXPECT_EQ(styleCount(0) + styleCount(1) + styleCount(2) + styleCount(3), 26);
  EXPECT_EQ(styleDefaultIndex(2), 3);
  EXPECT_EQ(joinTransitionPath("a\\b\\", "settings/x.setting"), "a\\b\\settings\\x.setting");
}

TEST_F(Styles, MissingStyleFailsEveryFrameUntilItIsThere) {
  for (int frame = 0; frame < 2; ++frame) {
    const EdgeWipePlan p = plan(frame);
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(p.text, "can't read " + stylePath());
  }
  writeStyle(fixtureStyle());
  const EdgeWipePlan p = plan(0);
  EXPECT_TRUE(p.valid) << p.text;
}

TEST_F(Styles, BrokenStyleIsReadAgainOnTheNextPlan) {
  writeStyle(fixtureStyle({{"TexA.type", "Nothing"}, {"drop", "TexA = "}}));
  EXPECT_EQ(plan().text, "no TexA");
  writeStyle(fixtureStyle());
  EXPECT_TRUE(plan().valid);
  // A good style stays cached: breaking the file now changes nothing.
  writeStyle("nothing here");
  EXPECT_TRUE(plan().valid);
}

TEST_F(Styles, StyleFailureTexts) {
  const struct {
    Overrides overrides;
    std::string text;
  } cases[] = {
      {{{"DeduvStyle.Input0", ""}}, "no Switch "},
      {{{"Poses.Source", "1 +"}}, "Poses.Source: end of text at 3"},
      {{{"Mattes.Input0", ""}}, "Mattes.Input0 unconnected"},
      {{{"Mattes.Input0", "TexPlace"}}, "Mattes.Input0: unexpected TexPlace"},
      {{{"Mattes.Input0", "Nowhere"}}, "Mattes.Input0: unexpected Nowhere"},
      {{{"MatteLoad.file", ""}}, "Mattes.Input0: unexpected MatteLoad"},
      {{{"TexPlace.Foreground", "TexSwitch"}}, ""},  // loads; the plan finds the empty switch
      {{{"TexPlace.Foreground", "Flat"}}, "texture source Flat"},
      {{{"TexA.type", "Merge"}}, "no relief Loader"},
      {{{"Ripple.Type", "Controls.Nope"}}, "Ripple.Type: control Nope at 13"},
  };
  for (const auto& c : cases) {
    resetTransitionCachesForTesting();
    writeStyle(fixtureStyle(c.overrides));
    const EdgeWipePlan p = plan();
    EXPECT_EQ(p.text, c.text.empty() ? "empty switch" : c.text) << c.overrides.begin()->first;
    EXPECT_FALSE(p.valid);
  }
  writeStyle("    Tool = Loader {\n");
  resetTransitionCachesForTesting();
  EXPECT_EQ(plan().text, "no tools in " + stylePath());
}

TEST_F(Styles, PlanFailureTexts) {
  writeStyle(fixtureStyle({{"TexPlace.Angle", "90"}}));
  EXPECT_EQ(plan().text, "texture angle 90.000000 (only 0 / 180 are drawn)");
  resetTransitionCachesForTesting();
  writeStyle(fixtureStyle({{"TexPlace.Angle", "-180"}}));
  const EdgeWipePlan turned = plan();
  EXPECT_TRUE(turned.valid);
  EXPECT_EQ(turned.block.texHalfTurn, 1);
  resetTransitionCachesForTesting();
  writeStyle(fixtureStyle({{"MatteLoad.file", "gone.png"}}));
  EXPECT_EQ(plan().text, "can't read " + folder + "gone.png");
  EXPECT_EQ(plan().text, "can't read " + folder + "gone.png");  // failures are not cached
  // A picture named outside the transitions folder is never read, even when it exists.
  deduv_test::writeRgbPng(dir.path().parent_path() / "outside.png", 4, 4, std::vector<uint8_t>(48, 9));
  resetTransitionCachesForTesting();
  const std::string climbing = "poses/../../" + dir.path().filename().string() + "/../outside.png";
  writeStyle(fixtureStyle({{"MatteLoad.file", climbing}}));
  EXPECT_EQ(plan().text, "can't read " + folder + climbing);
  std::filesystem::remove(dir.path().parent_path() / "outside.png");
}

TEST_F(Styles, SwitchPicksThePoseFromItsSource) {
  writeStyle(fixtureStyle());
  const struct {
    int k;
    int pose;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {29, 2}, {400, 2}};
  for (const auto& c : cases) EXPECT_EQ(plan(c.k).pose, c.pose) << c.k;
  const struct {
    const char* source;
    int pose;
  } sources[] = {{"2.9999999995", 2}, {"-3", 0}, {"0/0", 0}, {"comp.RenderEnd", 2}};
  for (const auto& s : sources) {
    resetTransitionCachesForTesting();
    writeStyle(fixtureStyle({{"Poses.Source", s.source}}));
    EXPECT_EQ(plan(0, 30).pose, s.pose) << s.source;
  }
  // With one frame or none, the render range ends at 0.
  EXPECT_EQ(plan(0, 1).pose, 0);
  EXPECT_EQ(plan(0, 0).pose, 0);
}

TEST_F(Styles, PlanFillsBlockAndSlots) {
  writeStyle(fixtureStyle({{"ShadowSoft.XBlurSize", "2"}}));
  const EdgeWipePlan p = plan();
  ASSERT_TRUE(p.valid) << p.text;
  EXPECT_EQ(p.block.rippleOn, 0);  // a Background map: no ripple
  EXPECT_EQ(p.block.rippleStraight, 1);
  EXPECT_EQ(p.block.rippleUnscaled, 1);
  EXPECT_EQ(p.block.matteMode, pk::kMattePicture);
  EXPECT_EQ(p.block.deduvIsPicture, 1);
  EXPECT_EQ(p.pictures[pk::kWipeMap], p.pictures[pk::kWipeTexture]);
  EXPECT_NE(p.pictures[pk::kWipeShadow], p.pictures[pk::kWipeMatte]);  // the blurred copy
  EXPECT_EQ(p.pictures[pk::kWipeShadow]->source, folder + "matte.png (shadow blur)");
  EXPECT_EQ(p.block.pics[pk::kWipeDeduv].width, 4);
  EXPECT_EQ(p.block.frameW, 64);
}

TEST_F(Styles, PicturesAreStoredBottomRowFirst) {
  const std::string file = (dir.path() / "rgba.png").string();
  deduv_test::writeRgbPng(file, 1, 2, {200, 100, 50, 10, 20, 30});
  std::string error;
  const PicturePtr opaque = loadStylePicture(file, true, error);
  const PicturePtr kept = loadStylePicture(file, false, error);
  ASSERT_TRUE(opaque && kept);
  // Row 0 is the bottom row of the file.
  EXPECT_EQ(opaque->pixels[0], 10);
  EXPECT_EQ(opaque->pixels[4], 200);
  EXPECT_EQ(opaque->pixels[7], 255);
  EXPECT_FALSE(loadStylePicture(folder + "none.png", true, error));
  EXPECT_EQ(error, "can't read " + folder + "none.png");
}

TEST_F(Styles, MirrorDefaultComesFromALiteralOnly) {
  writeStyle(fixtureStyle());
  EXPECT_TRUE(styleMirrors(0, 0));
  resetTransitionCachesForTesting();
  writeStyle(fixtureStyle({{"Controls.Mirror", "0.4"}}));
  EXPECT_FALSE(styleMirrors(0, 0));
  EXPECT_FALSE(styleMirrors(1, 0));  // no file
}

// The bundle's own styles: each loads and plans half way through without a
// failure, and its frame has no alpha above 1 and no not-a-number.
TEST(BundledStyles, EveryStylePlansAndDrawsAtTheMiddle) {
  setTransitionsFolderForTesting(std::string(VELLORA_RESOURCES) + "/vellora-transitions-1.0.0/");
  resetTransitionCachesForTesting();
  const int W = 96, H = 54;
  std::vector<float> from(size_t(W) * H * 4), to(size_t(W) * H * 4), out(size_t(W) * H * 4);
  for (size_t i = 0; i < from.size(); i += 4) {
    from[i] = 0.2f, from[i + 1] = 0.4f, from[i + 2] = 0.9f, from[i + 3] = 1;
    to[i] = 0.9f, to[i + 1] = 0.5f, to[i + 2] = 0.1f, to[i + 3] = 1;
  }
  pk::ImgDesc desc{};
  desc.x1 = W;
  desc.y1 = H;
  desc.stride = W * 4;
  ImageWindow view{out.data(), 0, 0, W, H, W * 4};
  std::map<std::string, int> distinct;
  for (int family = 0; family < kStyleFamilyCount; ++family)
    for (int style = 0; style < styleCount(family); ++style) {
      SCOPED_TRACE(styleFamilyName(family) + " - " + styleName(family, style));
      EdgeWipeParams p;
      p.family = family;
      p.style = style;
      const EdgeWipePlan plan = planEdgeWipe(p, 60, 121, W, H);
      ASSERT_TRUE(plan.valid) << plan.text;
      EXPECT_EQ(plan.text, "");
      EXPECT_GT(plan.pose, 0);
      renderEdgeWipeCpu(plan, from.data(), desc, to.data(), desc, view, RenderRect{0, 0, W, H}, workerPool());
      double newShare = 0;
      for (size_t i = 0; i < out.size(); i += 4) {
        ASSERT_TRUE(std::isfinite(out[i]) && std::isfinite(out[i + 3]));
        ASSERT_LE(out[i + 3], 1.0f);
        newShare += out[i] > 0.6f && out[i + 2] < 0.3f;
      }
      newShare /= W * H;
      // Half way through, both shots show.
      EXPECT_GT(newShare, 0.05);
      EXPECT_LT(newShare, 0.95);
    }
  setTransitionsFolderForTesting("");
  resetTransitionCachesForTesting();
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
