// The Background effect's GPU path through the host, in the CPU execution
// mode: the frames of the CPU path, its own failure line, no CPU retry and
// nothing held after a failure, and the GPU figures of the memory line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "test_files.h"
#include "vellora_host/bundle.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const char* kBackground = "com.tolvane.vellora.background";
const char* kControl = "com.vellora.probe.gpucontrol";

// What the control effect reads back from the module (see gpu_probe.cpp).
struct Figures {
  double calls = 0, liveBytes = 0, launches = 0, holdBytesBg = 0, holdCountBg = 0, holdStores = 0, holdMisses = 0,
         holdAllocs = 0;
  std::string lastError;
};

class BackgroundGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    dir.write("VelloraSuite-debug.txt", "timing mem");
    ::setenv("VELLORA_SUITE_GPU_EXEC", "cpu", 1);
    std::string err;
    bundle = vh::Bundle::open(VELLORA_GPU_PROBE, &err);
    ASSERT_TRUE(bundle) << err;
    vh::InstanceSettings s;
    s.width = 40;
    s.height = 1;
    control = vh::Instance::create(*bundle, kControl, s, &err);
    ASSERT_TRUE(control) << err;
    run("clear");
  }

  std::unique_ptr<vh::Instance> make(int w = 96, int h = 54) {
    vh::InstanceSettings s;
    s.width = w;
    s.height = h;
    std::string err;
    auto inst = vh::Instance::create(*bundle, kBackground, s, &err);
    EXPECT_TRUE(inst) << err;
    return inst;
  }

  Figures run(const std::string& command) {
    EXPECT_EQ(control->setParam("command", command), kOfxStatOK);
    vh::RenderRequest req;
    const vh::RenderResult r = control->render(req);
    EXPECT_EQ(r.status, kOfxStatOK) << command;
    Figures f;
    const std::vector<float>& p = r.image.pixels;
    if (p.size() < 160) return f;
    f.calls = p[0], f.liveBytes = p[1], f.launches = p[2], f.holdBytesBg = p[3], f.holdCountBg = p[4];
    f.holdStores = p[5], f.holdMisses = p[6], f.holdAllocs = p[7];
    for (size_t i = 32; i < 160 && p[i] != 0; ++i) f.lastError += char(int(p[i]));
    return f;
  }

  static vh::RenderResult render(vh::Instance& inst, bool gpu, double t = 3, bool stream = false) {
    vh::RenderRequest req;
    req.time = t;
    req.cudaEnabled = gpu;
    static char standInStream;
    req.cudaStream = stream ? &standInStream : nullptr;
    return inst.render(req);
  }

  // "what=" of every timing line so far, and every memory line.
  std::vector<std::string> lines(const char* prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : dir.lines("VelloraSuite-diag.txt"))
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  std::string lastWhat() const {
    const auto t = lines("T ");
    if (t.empty()) return "";
    const std::string& l = t.back();
    const size_t at = l.find(" what=");
    return at == std::string::npos ? "" : l.substr(at + 6, l.find(' ', at + 6) - at - 6);
  }

  // The previous test's TEMP is gone; each test makes its own.
  struct FreshTemp {
    FreshTemp() { ::unsetenv("TEMP"); }
  } freshTemp_;
  TempDir dir;
  std::unique_ptr<vh::Bundle> bundle;
  std::unique_ptr<vh::Instance> control;
};

TEST_F(BackgroundGpu, GpuFramesAreTheCpuFrames) {
  // Tolerance 1e-5 per channel (floats); the CPU execution mode runs the same
  // C++ as the CPU path, so the frames are in fact bit-identical.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, vh::ParamValue>> params;
    bool stream;
  } looks[] = {
      {"default sheet", {}, false},
      {"ruled", {{"deduvPreset", 1}}, true},     // Notebook
      {"stained", {{"stains", 0.8}}, false},
      {"blurred", {{"deduvPreset", 2}, {"backgroundBlur", 3.0}}, true},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    auto cpu = make(), gpu = make();
    ASSERT_TRUE(cpu && gpu);
    for (auto* inst : {cpu.get(), gpu.get()}) {
      for (const auto& [name, value] : look.params) ASSERT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
      if (look.params.size() > 0 && look.params[0].first == "deduvPreset") {
        ASSERT_EQ(inst->pressButton("applyPreset"), kOfxStatOK);
      }
    }
    const double launches = run("read").launches;
    const vh::RenderResult a = render(*cpu, false);
    const vh::RenderResult b = render(*gpu, true, 3, look.stream);
    ASSERT_EQ(a.status, kOfxStatOK);
    ASSERT_EQ(b.status, kOfxStatOK);
    EXPECT_GE(run("read").launches - launches, 1) << "the GPU path did not run";
    ASSERT_EQ(a.image.pixels.size(), b.image.pixels.size());
    float worst = 0, lo = 1, hi = 0;
    for (size_t i = 0; i < a.image.pixels.size(); ++i) {
      worst = std::max(worst, std::fabs(a.image.pixels[i] - b.image.pixels[i]));
      lo = std::min(lo, b.image.pixels[i]);
      hi = std::max(hi, b.image.pixels[i]);
    }
    EXPECT_LE(worst, 1e-5f);
    EXPECT_TRUE(a.image.sameAs(b.image));
    EXPECT_GT(hi, 0.2f);  // a sheet, not an empty frame
    if (std::getenv("VELLORA_KEEP_FRAMES")) {
      std::string err;
      vh::writePng(std::string(std::getenv("VELLORA_KEEP_FRAMES")) + "/" + look.name + "-gpu.png", b.image, err);
    }
  }
}

TEST_F(BackgroundGpu, SameFrameComesFromTheGpuHold) {
  auto inst = make();
  ASSERT_TRUE(inst);
  const Figures before = run("read");
  const vh::RenderResult first = render(*inst, true, 5);
  ASSERT_EQ(first.status, kOfxStatOK);
  EXPECT_EQ(lastWhat(), "d");
  const double launches = run("read").launches;
  const vh::RenderResult second = render(*inst, true, 5);
  ASSERT_EQ(second.status, kOfxStatOK);
  EXPECT_EQ(lastWhat(), "h");
  EXPECT_EQ(run("read").launches, launches);  // copied from the hold, not drawn
  EXPECT_TRUE(first.image.sameAs(second.image));
  const Figures after = run("read");
  EXPECT_EQ(after.holdCountBg - before.holdCountBg, 1);
  EXPECT_EQ(after.holdBytesBg - before.holdBytesBg, 96.0 * 54 * 16);
}

TEST_F(BackgroundGpu, AFailedStepFailsTheRenderWithNothingHeld) {
  struct Case {
    const char* command;
    const char* error;  // the effect's line starts with "scene cuda failed: " and this
  };
  const Case cases[] = {
      {"fail alloc 0 1", "cudaMalloc"},   // the tiles go up first (the next render puts them up)
      {"fail upload 0 1", "tables"},      // then each frame's tables
      {"fail launch 0 1", "launch"},
      {"fail sync 0 1", "sync"},
      {"fail alloc 0 1", "cudaMallocAsync"},  // tiles up by now: the frame's tables
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto inst = make();
    ASSERT_TRUE(inst);
    const Figures before = run(c.command);
    const vh::RenderResult r = render(*inst, true, 7);
    EXPECT_EQ(r.status, kOfxStatFailed);
    EXPECT_EQ(lastWhat(), "df");
    const Figures after = run("clear");
    EXPECT_EQ(after.lastError.rfind(std::string(c.error) + ": ", 0), 0u) << after.lastError;
    EXPECT_EQ(after.holdStores, before.holdStores);  // nothing held, no CPU retry
    std::string shown;
    for (const vh::MessageRecord& m : inst->messages())
      if (m.persistent) shown = m.text;
    EXPECT_EQ(shown, "scene cuda failed: " + after.lastError);
    // The next render draws (nothing was held) and takes the message down.
    const vh::RenderResult next = render(*inst, true, 7);
    EXPECT_EQ(next.status, kOfxStatOK);
    EXPECT_EQ(lastWhat(), "d");
    EXPECT_TRUE(inst->messages().back().cleared);
  }
}

TEST_F(BackgroundGpu, MemoryLineShowsTheGpuFigures) {
  auto inst = make();
  ASSERT_TRUE(inst);
  ASSERT_EQ(render(*inst, true, 9).status, kOfxStatOK);
  const auto m = lines("M ");
  ASSERT_FALSE(m.empty());
  const std::string& l = m.back();
  auto after = [&](const std::string& label) {
    const size_t at = l.find(label);
    EXPECT_NE(at, std::string::npos) << label << " in " << l;
    return at == std::string::npos ? std::string() : l.substr(at + label.size());
  };
  long count = 0;
  double mb = 0;
  ASSERT_EQ(std::sscanf(after("| bg holds ").c_str(), "%ld %lf", &count, &mb), 2) << l;
  EXPECT_GE(count, 1);
  EXPECT_GT(mb, 0.0);
  ASSERT_EQ(std::sscanf(after("| shared ").c_str(), "%lf", &mb), 1);
  EXPECT_GT(mb, 1.0);  // the tiles
  double used = 0, total = 0;
  ASSERT_EQ(std::sscanf(after("| card used ").c_str(), "%lf of %lf", &used, &total), 2);
  EXPECT_GT(total, 0.0);
  double cap = 0;
  ASSERT_EQ(std::sscanf(after(" cap ").c_str(), "%lf", &cap), 1);
  EXPECT_GT(cap, 0.0);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
