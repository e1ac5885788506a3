// The host's two profiles and what it refuses, against the test plug-in:
// optional properties in a host without them, the strict profile's checks,
// byte-only effects refused, normalised parameters in canonical coordinates.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bundle_fixture.h"
#include "ofxGPURender.h"
#include "vellora_host/bundle.h"
#include "vellora_host/capabilities.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// These tests load the test plug-in through the host library and check how a default and a strict
// host treat the same effects. Most go through open, which gives a bundle for one profile, and
// renderOnce, which creates an instance, sets parameters and renders a single time. What the host
// noticed is then read from the bundle: faults for findings, actions for the calls sent to the
// plug-in. Those lists grow with use, so a test that counts entries opens its own bundle first.
// The last test repeats the main cases through the executable and looks at exit codes and error
// text.
const char* kGen = "com.vellora.test.generator";
const char* kByte = "com.vellora.test.byteinvert";
const char* kRect = "com.vellora.test.rectangle";
const char* kCareless = "com.vellora.test.careless";

bool bundlePresent() {
#ifdef VH_TEST_PLUGIN_BUILT
  return true;
#else
  return fs::exists(VH_TEST_BUNDLE);
#endif
}

std::unique_ptr<vh::Bundle> open(vh::HostProfile profile) { return openTestBundle(VH_TEST_BUNDLE, profile); }

vh::InstanceSettings sized(double w, double h) {
  vh::InstanceSettings s;
  s.width = w;
  s.height = h;
  return s;
}

// The instance dies on return, so a caller may unload the bundle straight afterwards. A failed
// creation is recorded with EXPECT and gives back a default result, because ASSERT cannot be used
// in a function that returns a value.
vh::RenderResult renderOnce(vh::Bundle& b, const char* id, vh::InstanceSettings s,
                            const std::vector<std::pair<std::string, vh::ParamValue>>& params = {}) {
  std::string err;
  auto inst = vh::Instance::create(b, id, s, &err);
  EXPECT_TRUE(inst) << err;
  if (!inst) return {};
  for (const auto& [name, value] : params) EXPECT_EQ(inst->setParam(name, value), kOfxStatOK) << name;
  return inst->render({});
}

class HostProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies may assume that the bundle
    // exists.
    if (!bundlePresent()) GTEST_SKIP() << "the test plug-in is not part of this build";
  }
};

// The generator declares CUDA support: the strict host does not know the
// property, and the Support layer leaves it out instead of failing describe.
TEST_F(HostProfile, OptionalPropertiesAreSkippedWhereTheHostLacksThem) {
  auto def = open(vh::HostProfile::Default);
  auto strict = open(vh::HostProfile::Strict);
  ASSERT_TRUE(def && strict);
  std::string err;
  const vh::PluginDescription* d = def->describe(kGen, &err);
  ASSERT_TRUE(d) << err;
  EXPECT_EQ(d->props.stringOr(kOfxImageEffectPropCudaRenderSupported), "true");
  const vh::PluginDescription* s = strict->describe(kGen, &err);
  ASSERT_TRUE(s) << err;
  // The property has to be absent, not merely set to "false": has() asks whether it exists at all.
  EXPECT_FALSE(s->props.has(kOfxImageEffectPropCudaRenderSupported));
  EXPECT_FALSE(strict->hostProperties().has(kOfxImageEffectPropCudaRenderSupported));
  ASSERT_TRUE(strict->describeInContext(kGen, "generator", &err)) << err;

  // Same picture in both profiles, every pixel written, nothing outside.
  vh::RenderResult a = renderOnce(*def, kGen, sized(37, 11));
  vh::RenderResult b = renderOnce(*strict, kGen, sized(37, 11));
  ASSERT_EQ(a.status, kOfxStatOK);
  ASSERT_EQ(b.status, kOfxStatOK);
  EXPECT_TRUE(a.image.sameAs(b.image));
  EXPECT_EQ(b.pixelsUnwritten, 0);
  EXPECT_EQ(b.writesOutside, 0);
  ASSERT_TRUE(strict->unload(&err)) << err;
  // Read after unload, since unloading can add findings of its own, such as threads left running.
  // The message calls front() only when the check fails, which is when the list has an entry.
  EXPECT_TRUE(strict->faults().empty()) << strict->faults().front();

  // The strict host has no time line suite.
  for (const vh::SuiteRequest& r : strict->suiteRequests())
    if (r.name == "OfxTimeLineSuite") {
      EXPECT_FALSE(r.provided);
    }
}

TEST_F(HostProfile, StrictProfileReportsEachCarelessRender) {
  const struct {
    // The number selects which mistake the plug-in makes. In the 9x4 picture fault 1 leaves 9
    // pixels, as many as one row holds; fault 3 leaves both pixel counts at 0 and shows up only in
    // the finding.
    int fault;
    const char* finding;
    long unwritten, outside;
  } cases[] = {
      {1, "left 9 pixel(s) of the render window unwritten", 9, 0},
      {2, "wrote 1 pixel(s) outside the image bounds", 0, 1},
      {3, "did not release 1 image(s)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finding);
    // A new bundle for each case keeps earlier findings out of the list, which must hold exactly
    // one entry below.
    auto b = open(vh::HostProfile::Strict);
    ASSERT_TRUE(b);
    vh::RenderResult r = renderOnce(*b, kCareless, sized(9, 4), {{"fault", vh::ParamValue(c.fault)}});
    // The plug-in itself reports success; the mistake is visible only in the counters and the
    // fault list.
    EXPECT_EQ(r.status, kOfxStatOK);
    EXPECT_EQ(r.pixelsUnwritten, c.unwritten);
    EXPECT_EQ(r.writesOutside, c.outside);
    const std::vector<std::string> faults = b->faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find(c.finding), std::string::npos) << faults[0];
    // Unwritten pixels come back transparent, not NaN.
    if (c.fault == 1) {
      EXPECT_EQ(r.image.at(0, 3)[3], 0.0f);
    }
  }
  // The default profile sees none of it.
  auto def = open(vh::HostProfile::Default);
  ASSERT_TRUE(def);
  vh::RenderResult r = renderOnce(*def, kCareless, sized(9, 4), {{"fault", vh::ParamValue(1)}});
  EXPECT_EQ(r.status, kOfxStatOK);
  EXPECT_TRUE(def->faults().empty());
}

TEST_F(HostProfile, StrictProfileReportsThreadsAliveAfterUnload) {
  // Taken before the bundle is opened, so that it is a baseline without any thread the plug-in
  // starts.
  const int before = threadsNow();
  {
    auto b = open(vh::HostProfile::Strict);
    ASSERT_TRUE(b);
    std::string err;
    EXPECT_EQ(renderOnce(*b, kCareless, sized(4, 4), {{"fault", vh::ParamValue(4)}}).status, kOfxStatOK);
    ASSERT_TRUE(b->unload(&err)) << err;
    const std::vector<std::string> faults = b->faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "1 thread(s) still alive after unload");
    // Let the stray thread end before the binary may go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms until the count is back at the baseline. The deadline keeps a thread that
    // never ends from hanging the test here.
    while (threadsNow() > before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(threadsNow(), before);
}

TEST_F(HostProfile, UnloadWaitsForInstancesAndALaterRenderLoadsAgain) {
  auto b = open(vh::HostProfile::Strict);
  ASSERT_TRUE(b);
  std::string err;
  auto inst = vh::Instance::create(*b, kGen, sized(8, 8), &err);
  ASSERT_TRUE(inst) << err;
  // With an instance alive unload must refuse and say why, and the bundle must stay usable: the
  // same call succeeds once the instance is gone.
  EXPECT_FALSE(b->unload(&err));
  EXPECT_EQ(err, "1 instance(s) still alive");
  inst.reset();
  ASSERT_TRUE(b->unload(&err)) << err;
  EXPECT_EQ(renderOnce(*b, kGen, sized(8, 8)).status, kOfxStatOK);
  int loads = 0, unloads = 0;
  for (const vh::ActionRecord& a : b->actions()) {
    loads += a.action == kOfxActionLoad;
    unloads += a.action == kOfxActionUnload;
  }
  // The first load serves the instance, the second the render after the unload. One unload action
  // means that the refused attempt never reached the plug-in; the bundle is still loaded at this
  // point.
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(unloads, 1);
}

TEST_F(HostProfile, ByteOnlyEffectIsRefusedBeforeAnyRender) {
  for (vh::HostProfile profile : {vh::HostProfile::Default, vh::HostProfile::Strict}) {
    auto b = open(profile);
    ASSERT_TRUE(b);
    vh::InstanceSettings s = sized(4, 4);
    std::string err;
    auto inst = vh::Instance::create(*b, kByte, s, &err);
    // Creation has to succeed, because the refusal is expected from render and not from here.
    ASSERT_TRUE(inst) << err;
    // The clip gets a picture so that a missing input cannot be the reason for the failure.
    ASSERT_TRUE(inst->setClipImage("Source", vh::Image::make(4, 4)) == kOfxStatOK);
    vh::RenderResult r = inst->render({});
    EXPECT_EQ(r.status, kOfxStatErrUnsupported);
    EXPECT_EQ(r.refusal, "com.vellora.test.byteinvert supports only 8-bit images; vellora-host renders 32-bit float");
    // The refusal comes from the host: the instance's action list must show no render call to the
    // plug-in.
    for (const vh::ActionRecord& a : inst->actions()) EXPECT_NE(a.action, kOfxImageEffectActionRender);
  }
}

TEST_F(HostProfile, RefusalNamesDepthsAndComponents) {
  // The descriptions are filled in by hand and passed straight to refusalFor, so no bundle is
  // opened.
  vh::PluginDescription p;
  p.info.id = "x";
  const struct {
    std::vector<std::string> depths;
    std::vector<std::string> components;
    // An empty text means accepted. Empty lists refuse nothing, and one float entry among the
    // depths is enough: the last row lists byte and float, passes on depth and is refused for its
    // components.
    std::string refusal;
  } cases[] = {
      {{kOfxBitDepthFloat}, {kOfxImageComponentRGBA}, ""},
      {{}, {}, ""},
      {{kOfxBitDepthByte, kOfxBitDepthShort}, {kOfxImageComponentRGBA},
       "x supports only 8-bit and 16-bit images; vellora-host renders 32-bit float"},
      {{kOfxBitDepthByte, kOfxBitDepthFloat}, {kOfxImageComponentAlpha, kOfxImageComponentRGB},
       "x takes only alpha and RGB images on its clip Source; vellora-host supplies RGBA"},
  };
  for (const auto& c : cases) {
    vh::ContextDescription cd;
    cd.props.defineString(kOfxImageEffectPropSupportedPixelDepths, c.depths, 0);
    vh::ClipDescription clip;
    clip.name = "Source";
    clip.components = c.components;
    cd.clips.push_back(clip);
    EXPECT_EQ(vh::refusalFor(p, cd), c.refusal);
  }
}

// Corners at 0.4 and 0.6 of the project: a square of a fifth of each side.
TEST_F(HostProfile, NormalisedCornersArriveInCanonicalCoordinates) {
  for (vh::HostProfile profile : {vh::HostProfile::Default, vh::HostProfile::Strict}) {
    auto b = open(profile);
    ASSERT_TRUE(b);
    const struct {
      std::vector<std::pair<std::string, vh::ParamValue>> params;
      // The box is half open, x2 and y2 lie outside. In a 100x50 project 0.4 and 0.6 give x from
      // 40 to 60 and y from 20 to 30. Moving bottomLeft to (0.1, 0.5) gives 10 and 25, while the
      // other corner stays.
      OfxRectI box;
    } cases[] = {
        {{}, {40, 20, 60, 30}},
        {{{"bottomLeft", vh::ParamValue(std::vector<double>{0.1, 0.5})}}, {10, 25, 60, 30}},
    };
    for (const auto& c : cases) {
      vh::RenderResult r = renderOnce(*b, kRect, sized(100, 50), c.params);
      ASSERT_EQ(r.status, kOfxStatOK);
      int wrong = 0;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
          const bool inside = x >= c.box.x1 && x < c.box.x2 && y >= c.box.y1 && y < c.box.y2;
          // Mismatches are summed so that a misplaced box gives one failure per picture instead of
          // up to 5000.
          wrong += r.image.at(x, y)[0] != (inside ? 1.0f : 0.0f);
        }
      EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(b->faults().empty());
  }
}

// The command line: one clear line and exit 1 for the byte-only effect, the
// rectangle in place, and a strict render that reports its findings.
TEST_F(HostProfile, CommandLine) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("vh_profile_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Runs the host through the shell and returns its exit code, or -1 if the shell did not exit
  // normally. std::system gives a wait status, which has to be unpacked first. The error file is
  // overwritten by each call, so err holds the text of that call alone. args goes in unquoted, so
  // callers quote their own paths.
  auto run = [&](const std::string& args, std::string& err) {
    const std::string cmd = std::string("'") + VH_HOST_EXE + "' " + args + " >'" + (dir / "out").string() +
                            "' 2>'" + (dir / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(dir / "err");
    std::stringstream ss;
    ss << f.rdbuf();
    err = ss.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  const std::string bundle = std::string("'") + VH_TEST_BUNDLE + "' ";
  const std::string out = (dir / "o.png").string();
  std::string err;
  EXPECT_EQ(run("render " + bundle + kByte + " --out '" + out + "'", err), 1);
  EXPECT_EQ(err,
            "vellora-host: com.vellora.test.byteinvert supports only 8-bit images; vellora-host renders 32-bit "
            "float\n");
  // This must come before the next render, which writes to the same path.
  EXPECT_FALSE(fs::exists(out));

  EXPECT_EQ(run("render " + bundle + kRect + " --host strict --size 100x50 --out '" + out + "'", err), 0) << err;
  vh::Image img;
  std::string why;
  ASSERT_TRUE(vh::readImageFile(out, img, why)) << why;
  // The box covers x 40 to 60 and y 20 to 30, so (50, 25) is inside and (30, 25) is left of it.
  EXPECT_EQ(img.at(50, 25)[0], 1.0f);
  EXPECT_EQ(img.at(30, 25)[0], 0.0f);

  // Here the fault is chosen by its option name, not by number. One row of the 5x3 picture has 5
  // pixels, the count in the message, and the finding alone turns the exit code into 1.
  EXPECT_EQ(run("render " + bundle + kCareless + " --host strict --param fault=unwritten --size 5x3 --out '" + out + "'",
                err),
            1);
  EXPECT_EQ(err,
            "vellora-host: strict host: com.vellora.test.careless left 5 pixel(s) of the render window unwritten "
            "(frame 0)\n");
  EXPECT_EQ(run("describe " + bundle + kGen + " --host strict", err), 0) << err;
  // An unknown host name exits with 2, distinct from the 1 of a refused or faulty render.
  EXPECT_EQ(run("describe " + bundle + kGen + " --host lenient", err), 2);
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
