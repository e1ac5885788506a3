// Vellora Letters through the host: a fresh instance's word, the build-in,
// windows, threads, draft, the project rectangle and the GPU request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const char* kLetters = "com.tolvane.vellora.letters";

class LettersHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Renders count into the statistics file: this folder, not the user's.
    dir.useAsTemp();
    std::string err;
    bundle = vh::Bundle::open(VELLORA_BUNDLE, &err);
    ASSERT_TRUE(bundle) << err;
  }
  std::unique_ptr<vh::Instance> make(int w = 480, int h = 270) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    std::string err;
    auto inst = vh::Instance::create(*bundle, kLetters, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }
  static vh::RenderResult render(vh::Instance& inst, double t, std::optional<OfxRectI> window = {}) {
    vh::RenderRequest req;
    req.time = t;
    req.window = window;
    return inst.render(req);
  }
  // Sum of alpha over a rectangle of the picture.
  static double coverage(const vh::Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += img.pixels[(size_t(y) * img.width() + x) * 4 + 3];
    return sum;
  }
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
};

TEST_F(LettersHost, AFreshInstanceDrawsItsWordAcrossTheMiddle) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const vh::RenderResult r = render(*inst, 10);
  ASSERT_EQ(r.status, kOfxStatOK) << r.failedAction;
  const vh::Image& img = r.image;
  const double middle = coverage(img, 0, 100, 480, 170);
  EXPECT_GT(middle, 480 * 70 * 0.3);
  EXPECT_LT(coverage(img, 0, 0, 480, 60) + coverage(img, 0, 210, 480, 270), 1.0);
  // Both words reach across most of the frame's width.
  EXPECT_GT(coverage(img, 20, 100, 80, 170), 200);
  EXPECT_GT(coverage(img, 400, 100, 460, 170), 200);
}

TEST_F(LettersHost, BuildInAddsLettersOneAfterAnother) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("LetterText", std::string("CUT OUT")), kOfxStatOK);
  ASSERT_EQ(inst->setParam("BuildIn", true), kOfxStatOK);
  double last = -1;
  int grew = 0;
  for (int t : {0, 4, 8, 12, 16, 24}) {
    const vh::RenderResult r = render(*inst, t);
    ASSERT_EQ(r.status, kOfxStatOK);
    const double c = coverage(r.image, 0, 0, 480, 270);
    if (t == 0) {
      EXPECT_EQ(c, 0);
    }
    grew += c > last + 1;
    last = c;
  }
  EXPECT_GE(grew, 4);
}

TEST_F(LettersHost, ManyThreadsAndWindowsGiveTheSameFrame) {
  auto inst = make(640, 360);
  ASSERT_TRUE(inst);
  vh::RenderRequest req;
  req.time = 7;
  const std::vector<vh::RenderResult> results = inst->renderConcurrent(req, 8);
  for (const vh::RenderResult& r : results) {
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_TRUE(r.image.sameAs(results[0].image));
  }
  // An empty render window draws nothing and succeeds.
  EXPECT_EQ(render(*inst, 7, OfxRectI{700, 400, 800, 500}).status, kOfxStatOK);
}

// The GPU road in the backend's CPU execution mode: the CPU's frame, no draft label.
TEST_F(LettersHost, GpuRenderMatchesTheCpuRender) {
  ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);
  auto inst = make(320, 180);
  ASSERT_TRUE(inst);
  const vh::RenderResult cpu = render(*inst, 9);
  ASSERT_EQ(cpu.status, kOfxStatOK);
  vh::RenderRequest req;
  req.time = 9;
  req.cudaEnabled = true;  // no stream: a synchronous launch
  const vh::RenderResult gpu = inst->render(req);
  ASSERT_EQ(gpu.status, kOfxStatOK) << gpu.failedAction;
  EXPECT_TRUE(gpu.image.sameAs(cpu.image));
  req.window = OfxRectI{400, 300, 500, 400};  // outside the image: nothing to do
  EXPECT_EQ(inst->render(req).status, kOfxStatOK);
}

// Every parameter at the ends of its range still renders (the sanitizer
// builds check the arithmetic on the way).
TEST_F(LettersHost, ExtremeSettingsRender) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
  } cases[] = {
      {"far outside the frame", {{"PosX", 1e9}, {"PosY", -1e9}}},
      {"huge letters", {{"Size", 5.0}, {"SizeStyle", 2}, {"BigFirst", true}, {"FirstSize", 10.0}}},
      {"crowded and messy", {{"LetterSpacing", -0.8}, {"Mess", 5.0}, {"Jitter", 1e9}, {"Shuffle", 1000000}}},
      {"everything moving", {{"Wiggle", 1e9}, {"Wander", 1e9}, {"MoveIn", 9}, {"MoveOut", 8}, {"MoveStopMotion", 1}}},
      {"soft far shadow", {{"ShadowSoftness", 1.0}, {"ShadowDistance", 1.0}, {"CutFlicker", true}}},
      {"odd text", {{"LetterText", std::string("a\xC3\xA9?!. 12345678901234567890XYZ")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto inst = make(160, 90);
    ASSERT_TRUE(inst);
    for (const auto& [name, value] : c.params) ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
    EXPECT_EQ(render(*inst, 3).status, kOfxStatOK);
  }
}

// My Preset keeps the look and movement rows, not the word: a saved look
// comes back over other settings, the text stays.
TEST_F(LettersHost, MyPresetSavesTheLookAndLeavesTheWord) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vellora-letters-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  ::setenv("VELLORA_MYPRESET_DIR", dir.c_str(), 1);
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(inst->setParam("ShadowAngle", 45.0), kOfxStatOK);
  ASSERT_EQ(inst->setParam("BW", true), kOfxStatOK);
  ASSERT_EQ(inst->setParam("myPreset", 2), kOfxStatOK);
  ASSERT_EQ(inst->setParam("presetName", std::string("Grey")), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("savePreset"), kOfxStatOK);
  EXPECT_TRUE(std::filesystem::exists(dir / "Vellora Letters" / "presets.txt"));
  ASSERT_EQ(inst->setParam("ShadowAngle", -10.0), kOfxStatOK);
  ASSERT_EQ(inst->setParam("BW", false), kOfxStatOK);
  ASSERT_EQ(inst->setParam("LetterText", std::string("KEEP ME")), kOfxStatOK);
  ASSERT_EQ(inst->pressButton("loadPreset"), kOfxStatOK);
  vh::ParamValue angle, bw, text;
  ASSERT_EQ(inst->getParam("ShadowAngle", angle), kOfxStatOK);
  ASSERT_EQ(inst->getParam("BW", bw), kOfxStatOK);
  ASSERT_EQ(inst->getParam("LetterText", text), kOfxStatOK);
  EXPECT_EQ(angle.number(), 45.0);
  EXPECT_EQ(bw, vh::ParamValue(true));
  EXPECT_EQ(text, vh::ParamValue(std::string("KEEP ME")));
  EXPECT_EQ(render(*inst, 4).status, kOfxStatOK);
  ::unsetenv("VELLORA_MYPRESET_DIR");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(LettersHost, RegionOfDefinitionIsTheProject) {
  vh::InstanceSettings s;
  s.width = 320;
  s.height = 200;
  s.offset = {5, 7};
  std::string err;
  auto inst = vh::Instance::create(*bundle, kLetters, s, &err);
  ASSERT_TRUE(inst) << err;
  ASSERT_EQ(inst->setParam("Size", 0.9), kOfxStatOK);
  OfxRectD rod{};
  ASSERT_EQ(inst->regionOfDefinition(0, {1, 1}, rod), kOfxStatOK);
  EXPECT_EQ(rod.x1, 5);
  EXPECT_EQ(rod.y2, 207);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
