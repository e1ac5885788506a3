// The four tearing transitions through our host: the old shot tearing away to
// the new, the page's reactions, and a bundle with a style macro missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bundle_fixture.h"
#include "ofxParam.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// The order matters: tests pick entries by index, 0 for the edge wipe, 2 for the curtain and 3 for
// the edge roll.
const char* const kIds[] = {"com.tolvane.vellora.tr.edgewipe", "com.tolvane.vellora.tr.centerpunch",
                            "com.tolvane.vellora.tr.curtain", "com.tolvane.vellora.tr.edgeroll"};

// Gives each test its own temp folder, plus helpers that open the bundle, make an instance with
// two plain-coloured clips and render it at a given progress.
class Tear : public ::testing::Test {
 protected:
  // The previous case's folder is gone: start from the system's own.
  Tear() : dir((::unsetenv("TEMP"), TempDir())) {}
  // Runs before a test body opens the bundle, so the folder and the debug file are in place by the
  // time the plugin loads. Tests read the log back from this same folder.
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "diag");
  }

  static std::unique_ptr<vh::Bundle> open(const std::string& path) { return openTestBundle(path); }

  // Returns null after recording the failure, so callers assert on the result before using it. A
  // fatal assertion can't be used here because the function returns a value.
  static std::unique_ptr<vh::Instance> make(vh::Bundle& bundle, const char* id, int w = 192, int h = 108) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    std::string err;
    auto inst = vh::Instance::create(bundle, id, s, &err);
    EXPECT_TRUE(inst) << err;
    if (!inst) return inst;
    // These colours belong with the limits in shares(): red 0.1 with blue 0.9 counts as old, red
    // 0.9 with blue 0.1 as new. Change both together.
    inst->setClipImage("SourceFrom", solidImage(w, h, 0.1f, 0.3f, 0.9f));
    inst->setClipImage("SourceTo", solidImage(w, h, 0.9f, 0.5f, 0.1f));
    return inst;
  }

  // The time stays at 10 while only the progress moves; the log line checked later carries it as
  // t=10.00.
  static vh::RenderResult render(vh::Instance& inst, double progress) {
    EXPECT_EQ(inst.setParam("Transition", progress), kOfxStatOK);
    vh::RenderRequest req;
    req.time = 10;
    return inst.render(req);
  }

  // Shares of the frame showing the old (blue) and the new (orange) shot.
  static std::pair<double, double> shares(const vh::Image& img) {
    double oldShare = 0, newShare = 0;
    const size_t n = img.pixels.size() / 4;
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
      const float r = img.pixels[i], b = img.pixels[i + 2];
      // Each test adds 0 or 1. An even blend of the clips has red 0.5 and blue 0.5 and counts as
      // neither, so the two shares need not add up to 1.
      oldShare += b > 0.6f && r < 0.3f;
      newShare += r > 0.6f && b < 0.3f;
    }
    return {oldShare / n, newShare / n};
  }

  TempDir dir;
};

TEST_F(Tear, EachFamilyTearsTheOldShotAwayToTheNew) {
  auto bundle = open(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  for (const char* id : kIds) {
    SCOPED_TRACE(id);
    auto inst = make(*bundle, id);
    ASSERT_TRUE(inst);
    // Starts below any possible share, so the first frame passes the growth check.
    double lastNew = -1;
    for (double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const vh::RenderResult r = render(*inst, p);
      ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
      const auto [oldShare, newShare] = shares(r.image);
      if (p == 0.0) {
        EXPECT_GT(oldShare, 0.95);
      }
      if (p == 1.0) {
        EXPECT_GT(newShare, 0.95);
      }
      if (p == 0.5) {
        // Both shots must be visible halfway, so a hard cut or a plain dissolve would fail here.
        EXPECT_GT(oldShare, 0.05);
        EXPECT_GT(newShare, 0.05);
      }
      // Allows a dip of 0.02 between steps: 0.40 followed by 0.39 passes, 0.37 does not.
      EXPECT_GE(newShare, lastNew - 0.02);  // the new shot grows
      lastNew = newShare;
    }
  }
  // The curtain was rendered with its style left untouched, so this also pins Smooth as its
  // default.
  EXPECT_GE(countPrefix(dir.lines("VelloraSuite-diag.txt"), "transition Curtain/Smooth t=10.00"), 1u);
}

TEST_F(Tear, PagesCarryTheMacrosControlsAndTheHouseRows) {
  auto bundle = open(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kIds[kind]);
    auto inst = make(*bundle, kIds[kind]);
    ASSERT_TRUE(inst);
    const std::vector<std::string> names = inst->paramNames();
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    for (const char* n : {"Style", "Mirror", "ShadowAmount", "ShadowBlur", "TearTexture", "BackgroundTexture",
                          "TearTint", "TintAmount", "RippleAmount", "RippleShape", "RippleMap", "RippleSpeed",
                          "RippleStepped", "trTearGroup", "trDeduvGroup", "RippleNest", "houseHeader"})
      EXPECT_TRUE(has(n)) << n;
    // Comparing with a condition checks absence as well: the first two transitions must not have
    // RippleDir, and only the last may have RollStyle.
    EXPECT_EQ(has("RippleDir"), kind >= 2);
    EXPECT_EQ(has("RollStyle"), kind == 3);
  }
}

TEST_F(Tear, ManyThreadsGiveTheSameFrame) {
  auto bundle = open(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  auto inst = make(*bundle, kIds[2]);
  ASSERT_TRUE(inst);
  // Set once before the concurrent renders, which all share this instance and must see the same
  // value.
  ASSERT_EQ(inst->setParam("Transition", 0.5), kOfxStatOK);
  vh::RenderRequest req;
  req.time = 10;
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 6);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    // The first result serves as the reference for the others.
    EXPECT_TRUE(r.image.sameAs(results.front().image));
  }
}

TEST_F(Tear, PickingAStyleSetsItsMirrorAndEdgeRollKeepsItsStylesApart) {
  auto bundle = open(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  auto wipe = make(*bundle, kIds[0]);
  ASSERT_TRUE(wipe);
  vh::ParamValue v;
  ASSERT_EQ(wipe->setParam("Style", 4), kOfxStatOK);  // Shuffle tears from the other side
  ASSERT_EQ(wipe->getParam("Mirror", v), kOfxStatOK);
  EXPECT_TRUE(v.boolean());
  // Going back to style 0 must also clear Mirror, so the control follows the style in both
  // directions.
  ASSERT_EQ(wipe->setParam("Style", 0), kOfxStatOK);
  ASSERT_EQ(wipe->getParam("Mirror", v), kOfxStatOK);
  EXPECT_FALSE(v.boolean());

  auto roll = make(*bundle, kIds[3]);
  ASSERT_TRUE(roll);
  auto secret = [&] {
    // Starts at -1 so that a read which leaves it untouched matches neither 0 nor 1.
    int value = -1;
    roll->paramProperties("RippleDir")->getInt(kOfxParamPropSecret, 0, &value);
    return value;
  };
  // The edge roll does have RippleDir, but hides it until RollStyle becomes 1.
  EXPECT_EQ(secret(), 1);
  ASSERT_EQ(roll->setParam("RollStyle", 1), kOfxStatOK);
  EXPECT_EQ(secret(), 0);
  // Kept as the reference for the migrated instance below.
  const vh::Image curtain = render(*roll, 0.5).image;
  // A project saved with the old Style 2 ("Curtain") moves to RollStyle on its next edit.
  auto old = make(*bundle, kIds[3]);
  ASSERT_TRUE(old);
  ASSERT_EQ(old->setParam("Style", 2), kOfxStatOK);
  // The move happens here, not when Style is set: Style 2 becomes RollStyle 1 with Style 0.
  ASSERT_EQ(old->beginEdit(), kOfxStatOK);
  ASSERT_EQ(old->getParam("RollStyle", v), kOfxStatOK);
  EXPECT_EQ(v.integer(), 1);
  ASSERT_EQ(old->getParam("Style", v), kOfxStatOK);
  EXPECT_EQ(v.integer(), 0);
  // Matching parameters alone would not show that the migrated project still looks right, so the
  // frames are compared too.
  EXPECT_TRUE(render(*old, 0.5).image.sameAs(curtain));
}

// A host that enables CUDA gets the kernel's frame; in the device layer's
// CPU execution mode it is the CPU path's frame.
TEST_F(Tear, CudaRenderGivesTheCpuFrame) {
  ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);
  // Opened after the variable is set, so the plugin finds the CPU mode however early it reads the
  // environment.
  auto bundle = open(VELLORA_BUNDLE);
  ASSERT_TRUE(bundle);
  for (const char* id : kIds) {
    SCOPED_TRACE(id);
    auto inst = make(*bundle, id);
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setParam("Transition", 0.4), kOfxStatOK);
    vh::RenderRequest req;
    req.time = 10;
    const vh::RenderResult onCpu = inst->render(req);
    // The same request and instance are used again with only this flag changed, so a differing
    // frame points to the rendering path.
    req.cudaEnabled = true;
    const vh::RenderResult onGpu = inst->render(req);
    ASSERT_EQ(onCpu.status, kOfxStatOK);
    ASSERT_EQ(onGpu.status, kOfxStatOK) << onGpu.failedAction;
    EXPECT_TRUE(onGpu.image.sameAs(onCpu.image));
  }
  ::unsetenv("VELLORA_SUITE_GPU_EXEC");
}

// A copy of the bundle whose Resources lead to the built ones, except for
// the style macros, copied without one.
TEST_F(Tear, MissingMacroFailsOnlyItsStyle) {
  const fs::path src = VELLORA_BUNDLE;
  const fs::path copy = dir.path / "Copy.ofx.bundle";
  fs::create_directories(copy / "Contents" / "Linux-x86-64");
  // Copied rather than linked, so that the plugin's real path lies inside the copied bundle.
  fs::copy_file(src / "Contents/Linux-x86-64/VelloraSuite.ofx", copy / "Contents/Linux-x86-64/VelloraSuite.ofx");
  fs::create_directories(copy / "Contents/Resources/vellora-transitions-1.0.0");
  // The transitions folder is left out because it has to be a real directory. Through a link,
  // removing a macro would delete it from the built bundle.
  for (const auto& e : fs::directory_iterator(src / "Contents/Resources"))
    if (e.path().filename() != "vellora-transitions-1.0.0")
      fs::create_directory_symlink(e.path(), copy / "Contents/Resources" / e.path().filename());
  const fs::path styles = src / "Contents/Resources/vellora-transitions-1.0.0";
  for (const auto& e : fs::directory_iterator(styles))
    if (e.path().filename() != "settings")
      fs::create_directory_symlink(e.path(), copy / "Contents/Resources/vellora-transitions-1.0.0" / e.path().filename());
  const fs::path settings = copy / "Contents/Resources/vellora-transitions-1.0.0/settings";
  // Without the recursive option this copies the files directly in the folder and no deeper
  // levels.
  fs::copy(styles / "settings", settings);
  fs::remove(settings / "Curtain - Smooth.setting");

  auto bundle = open(copy.string());
  ASSERT_TRUE(bundle);
  auto curtain = make(*bundle, kIds[2]);
  ASSERT_TRUE(curtain);
  EXPECT_NE(render(*curtain, 0.5).status, kOfxStatOK);
  EXPECT_NE(render(*curtain, 0.6).status, kOfxStatOK);  // tried again, failed again
  // The text names the file in the copy, which also shows that the plugin read its resources from
  // there and not from the built bundle.
  const std::string expected =
      "transition Curtain: can't read " + (settings / "Curtain - Smooth.setting").string();
  // One line for each of the two failed renders, so the failure is neither remembered silently nor
  // logged twice.
  EXPECT_EQ(countPrefix(dir.lines("VelloraSuite-diag.txt"), expected), 2u);
  // The instance that just failed must work again once a style with its macro present is picked.
  ASSERT_EQ(curtain->setParam("Style", 2), kOfxStatOK);  // Slant is still there
  EXPECT_EQ(render(*curtain, 0.5).status, kOfxStatOK);
  // Another transition from the same bundle is unaffected by the missing file.
  auto wipe = make(*bundle, kIds[0]);
  ASSERT_TRUE(wipe);
  EXPECT_EQ(render(*wipe, 0.5).status, kOfxStatOK);
  // Put back, the style renders on the next frame.
  fs::copy_file(styles / "settings/Curtain - Smooth.setting", settings / "Curtain - Smooth.setting");
  // Still the instance that failed twice: it has to pick up the restored file without the bundle
  // being reopened.
  ASSERT_EQ(curtain->setParam("Style", 3), kOfxStatOK);
  EXPECT_EQ(render(*curtain, 0.5).status, kOfxStatOK);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
