// The effects core's own pieces, in process: render wrapper, diagnostics,
// idle sweep, multi-input compositing, registry tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "diagnostics.h"
#include "effect_table.h"
#include "gpu/cuda_services.h"
#include "platform/clock.h"
#include "registry.h"
#include "render_dispatch.h"
#include "scene_base.h"
#include "test_files.h"

// This test program is not a plug-in module; it lists nothing.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.useAsTemp();
    ::unsetenv("VELLORA_SUITE_TIMING");
    ::unsetenv("VELLORA_SUITE_MEM");
    resetDiagnosticsForTesting();
  }
  void TearDown() override {
    deduv::cu::setSyncStreamForTesting(nullptr);
    platform::setSteadyClockForTesting(nullptr);
    resetDiagnosticsForTesting();
  }
  void switches(const std::string& text) { dir.write("VelloraSuite-debug.txt", text); }
  std::vector<std::string> diagLines() const { return dir.lines("VelloraSuite-diag.txt"); }

  static OFX::RenderArguments args(double t = 3) {
    OFX::RenderArguments a;
    a.time = t;
    a.renderWindow = {0, 0, 64, 32};
    return a;
  }

  TempDir dir;
};

TEST_F(CoreTest, ThrownStatusKeepsItsStatusAndLeavesOneFailLine) {
  switches("diag");
  try {
    timedRender("camera", args(), [] { throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output not float"); });
    FAIL() << "the body's exception must reach the caller";
  } catch (const OFX::Exception::Suite& e) {
    EXPECT_EQ(e.status(), kOfxStatErrUnsupported);
  }
  const auto lines = diagLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "enter camera t=3.0 metal=0 q=(nil) scale=1.000 win=0,0,64,32");
  EXPECT_EQ(lines[1], "FAIL camera t=3.0: output not float");
}

TEST_F(CoreTest, ForeignExceptionLeavesAnUnknownFailLine) {
  switches("diag");
  EXPECT_THROW(timedRender("letters", args(1.25), [] { throw 42; }), int);
  EXPECT_EQ(countPrefix(diagLines(), "FAIL letters t=1.2: unknown"), 1u);
}

TEST_F(CoreTest, MemoryLineWithoutTimingStillWrittenForAFailingRender) {
  switches("diag mem");
  EXPECT_THROW(timedRender("background", args(), [] { throw std::runtime_error("x"); }), std::runtime_error);
  const auto lines = diagLines();
  EXPECT_EQ(countPrefix(lines, "T "), 0u);
  EXPECT_EQ(countPrefix(lines, "M "), 1u);
  EXPECT_EQ(countPrefix(lines, "R "), 1u);
}

TEST_F(CoreTest, TimingLineShowsFlagsAndFailure) {
  switches("timing");
  EXPECT_THROW(timedRender("scene", args(), [] {
                 renderFlags |= kFlagHeld;
                 throw std::runtime_error("late failure");
               }),
               std::runtime_error);
  timedRender("scene", args(), [] { renderFlags |= kFlagDrawn; });
  const auto lines = diagLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" scene t=3.0 scale=1.000 64x32 ms="), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("what=hf "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("what=d "), std::string::npos) << lines[1];
}

TEST_F(CoreTest, FailedStreamWaitFailsTheRenderInsteadOfReportingSuccess) {
  switches("diag timing");
  deduv::cu::setSyncStreamForTesting([](void*) { return false; });
  OFX::RenderArguments a = args();
  a.isEnabledCudaRender = true;
  int stream = 0;
  a.pCudaStream = &stream;
  try {
    timedRender("background", a, [] {});
    FAIL() << "a failed stream wait must fail the render";
  } catch (const OFX::Exception::Suite& e) {
    EXPECT_EQ(e.status(), kOfxStatFailed);
  }
  const auto lines = diagLines();
  EXPECT_EQ(countPrefix(lines, "background cuda failed: sync: "), 1u);
  ASSERT_EQ(countPrefix(lines, "T "), 1u);
  EXPECT_NE(lines.back().find("cuda=1 what=f"), std::string::npos) << lines.back();

  // Without a stream nothing is waited for and the render succeeds.
  a.pCudaStream = nullptr;
  EXPECT_NO_THROW(timedRender("background", a, [] {}));
}

TEST_F(CoreTest, SwitchWordsAreSubstringsAndEnvironmentZeroDefersToTheFile) {
  switches("mydiagnostics timing");
  ::setenv("VELLORA_SUITE_TIMING", "0", 1);
  ::setenv("VELLORA_SUITE_MEM", "0", 1);
  EXPECT_TRUE(debugSwitches().diag);
  EXPECT_FALSE(debugSwitches().ranges);
  EXPECT_TRUE(timingSwitch());
  EXPECT_FALSE(memorySwitch());
}

TEST_F(CoreTest, EnvironmentTurnsMemoryOnWithoutTheFile) {
  ::setenv("VELLORA_SUITE_MEM", "yes", 1);
  EXPECT_TRUE(memorySwitch());
  EXPECT_FALSE(timingSwitch());
}

TEST_F(CoreTest, OptionsFollowTheFile) {
  switches("a=1\n=x\na=2\nb\n");
  EXPECT_EQ(debugOptions(), (std::map<std::string, std::string>{{"a", "2"}}));
  switches("a=1\nkey=some value  \r\n");  // a different size changes the stamp
  EXPECT_EQ(debugOptions(), (std::map<std::string, std::string>{{"a", "1"}, {"key", "some value"}}));
  std::filesystem::remove(dir.file("VelloraSuite-debug.txt"));
  EXPECT_TRUE(debugOptions().empty());
}

// The switch and log files live in the per-user folder and are opened
// without following links or waiting on FIFOs: another user could plant
// either under the fixed names in a shared folder.
TEST_F(CoreTest, FifoAtTheSwitchPathIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(dir.file("VelloraSuite-debug.txt").c_str(), 0600), 0);
  EXPECT_EQ(inBoundedChild([] {
              const DebugSwitches& s = debugSwitches();
              return s.text.empty() && !s.diag && debugOptions().empty();
            }),
            "passed");
}

TEST_F(CoreTest, FifoAtTheLogPathHoldsUpNoLine) {
  switches("diag timing mem");
  ASSERT_EQ(::mkfifo(dir.file("VelloraSuite-diag.txt").c_str(), 0600), 0);
  EXPECT_EQ(inBoundedChild([] {
              diagLog("a line nobody reads");
              timedRender("scene", args(), [] {});
              return true;
            }),
            "passed");
}

TEST_F(CoreTest, LinksAtTheLogPathsAreNotFollowed) {
  TempDir elsewhere;
  elsewhere.write("victim.txt", "victim\n");
  const std::string victim = elsewhere.file("victim.txt");
  struct Case {
    const char* file;
    const char* switchText;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"VelloraSuite-diag.txt", "diag", [] { diagLog("planted"); }},
      {"VelloraSuite-diag.txt", "timing mem", [] { timedRender("scene", args(), [] {}); }},
      {"VelloraSuite-stats.txt", "", [] {
         for (int i = 0; i < 8; ++i) countRender(6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with [" + c.switchText + "]");
    resetDiagnosticsForTesting();
    switches(c.switchText);
    std::filesystem::remove(dir.file(c.file));
    std::filesystem::create_symlink(victim, dir.file(c.file));
    c.write();
    EXPECT_EQ(elsewhere.read("victim.txt"), "victim\n");
  }
}

TEST_F(CoreTest, SwitchFileThatIsNotOursAloneIsIgnored) {
  TempDir elsewhere;
  elsewhere.write("switches.txt", "diag\nworldfile=/planted.json\n");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    bool read;
  };
  const std::string source = elsewhere.file("switches.txt");
  const Case cases[] = {
      {"a plain file of ours", [&](const std::string& p) { std::filesystem::copy_file(source, p); }, true},
      {"a link to one", [&](const std::string& p) { std::filesystem::create_symlink(source, p); }, false},
      {"group writable",
       [&](const std::string& p) {
         std::filesystem::copy_file(source, p);
         ::chmod(p.c_str(), 0664);
       },
       false},
      {"world writable",
       [&](const std::string& p) {
         std::filesystem::copy_file(source, p);
         ::chmod(p.c_str(), 0646);
       },
       false},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetDiagnosticsForTesting();
    const std::string path = dir.file("VelloraSuite-debug.txt");
    std::filesystem::remove_all(path);
    c.plant(path);
    EXPECT_EQ(debugSwitches().diag, c.read);
    EXPECT_EQ(debugOptions().count("worldfile"), c.read ? 1u : 0u);
  }
}

TEST_F(CoreTest, TheSharedTemporaryFolderIsNoLongerRead) {
  TempDir shared;
  shared.write("VelloraSuite-debug.txt", "diag\nworldfile=/planted.json\n");
  ::setenv("TEMP", shared.path.c_str(), 1);
  EXPECT_FALSE(debugSwitches().diag);
  EXPECT_TRUE(debugOptions().empty());
  switches("diag");
  resetDiagnosticsForTesting();
  diagLog("ours");
  EXPECT_EQ(diagLines(), std::vector<std::string>{"ours"});
  EXPECT_FALSE(std::filesystem::exists(shared.file("VelloraSuite-diag.txt")));
}

TEST_F(CoreTest, DiagnosticsStopAfterTheLineLimit) {
  switches("diag");
  for (int i = 0; i < 60010; ++i) diagLog("line %d", i);
  const auto lines = diagLines();
  ASSERT_EQ(lines.size(), 60001u);
  EXPECT_EQ(lines.back(), "line 60000");
}

TEST_F(CoreTest, UnchangedMemoryLinesAreThrottled) {
  switches("mem");
  std::atomic<int64_t> now{5'000'000'000};
  platform::setSteadyClockForTesting([&now] { return now.load(); });
  memoryLine("camera", args());
  now += 100'000'000;  // 100 ms later, nothing changed
  memoryLine("camera", args());
  EXPECT_EQ(countPrefix(diagLines(), "M "), 1u);
  now += 200'000'000;  // 300 ms after the first
  memoryLine("camera", args());
  EXPECT_EQ(countPrefix(diagLines(), "M "), 2u);
}

TEST_F(CoreTest, StatisticsFileIsWholeWhileManyThreadsCount) {
  std::vector<std::thread> threads;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  // A reader checks that it never sees a half-written file.
  std::thread reader([&] {
    while (!stop) {
      const std::string text = dir.read("VelloraSuite-stats.txt");
      if (!text.empty() && text.find("switches [") == std::string::npos) ++torn;
    }
  });
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 400; ++i) countRender(i % 2 ? 6 : 11);
    });
  for (auto& t : threads) t.join();
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  const std::string text = dir.read("VelloraSuite-stats.txt");
  EXPECT_NE(text.find("camera cpu 1600 metal 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("scene cpu 1600 metal 0 held-cache-hits 0\n"), std::string::npos) << text;
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

struct FakeText : TextInstanceEntry {
  int released = 0;
  void releaseGpu() override { ++released; }
};

TEST_F(CoreTest, IdleSweepRunsOncePerSecondAndSkipsBusyOrRecentText) {
  std::atomic<int64_t> nowMs{1'000'000};
  platform::setSteadyClockForTesting([&nowMs] { return nowMs.load() * 1'000'000; });
  FakeText idle, recent, busy;
  idle.lastRenderMs = 1'000'000 - 20'000;
  recent.lastRenderMs = 1'000'000 - 5'000;
  busy.lastRenderMs = 1'000'000 - 20'000;
  {
    std::lock_guard<std::mutex> lock(textInstanceList().mutex);
    textInstanceList().instances = {&idle, &recent, &busy};
  }
  {
    std::lock_guard<std::mutex> rendering(busy.renderMutex);
    trimGpuPool();
  }
  EXPECT_EQ(idle.released, 1);
  EXPECT_TRUE(idle.parked);
  EXPECT_EQ(recent.released, 0);
  EXPECT_EQ(busy.released, 0);

  nowMs += 500;  // within the same second: no sweep
  trimGpuPool();
  EXPECT_EQ(busy.released, 0);
  nowMs += 600;
  trimGpuPool();
  EXPECT_EQ(busy.released, 1);
  EXPECT_EQ(idle.released, 1);  // parked instances are left alone
  std::lock_guard<std::mutex> lock(textInstanceList().mutex);
  textInstanceList().instances.clear();
}

TEST(MultiIn, LaterLayersGoOverEarlierOnesPremultiplied) {
  const float red[8] = {1, 0, 0, 1, 1, 0, 0, 1};
  const float halfWhite[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float out[3 * 4] = {};
  MultiInJob job;
  job.out = out;
  job.x0 = 0;
  job.x1 = 3;
  job.y0 = 0;
  job.stride = 12;
  job.layers[0] = {red, 0, 0, 2, 1, 0, true};        // covers x 0..1
  job.layers[1] = {halfWhite, 1, 0, 2, 1, 0, true};  // covers x 1 only
  job.layers[2] = {halfWhite, 0, 0, 3, 1, 0, false};
  composeMultiInRows(job, 0, 1);
  const float expected[3][4] = {{1, 0, 0, 1}, {1, 0.5f, 0.5f, 1}, {0, 0, 0, 0}};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(out[x * 4 + c], expected[x][c]) << x << "," << c;
}

TEST(Registry, ResourceFoldersComeFromTheModulePath) {
  const struct {
    const char* module;
    const char* root;
    const char* sheet;
  } cases[] = {
      {"/opt/x/VelloraSuite.ofx.bundle/Contents/Linux-x86-64/VelloraSuite.ofx",
       "/opt/x/VelloraSuite.ofx.bundle/Contents/Resources/tiles",
       "/opt/x/VelloraSuite.ofx.bundle/Contents/Resources/sheet"},
      {"VelloraSuite.ofx", "./Resources/tiles", "./Resources/sheet"},
      {"", "./Resources/tiles", "./Resources/sheet"},
  };
  for (const auto& c : cases) {
    const ResourceFolders f = resourceFoldersFor(c.module);
    EXPECT_EQ(f.assetRoot, c.root) << c.module;
    EXPECT_EQ(f.sheetFolder, c.sheet) << c.module;
  }
}

TEST(Registry, FifteenFactoriesListedOnesFirst) {
  const std::vector<OFX::PluginFactory*> all = allFactories();
  ASSERT_EQ(all.size(), effectTable().size());
  ASSERT_EQ(all.size(), 15u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->getID(), effectIdentifier(effectTable()[i]));
    EXPECT_EQ(all[i]->getMajorVersion(), 0u);
    EXPECT_EQ(all[i]->getMinorVersion(), 1u);
  }
  // The four tear transitions share the render key "transition".
  for (const char* key : {"tr.edgewipe", "tr.centerpunch", "tr.curtain", "tr.edgeroll"})
    EXPECT_STREQ(effectEntry(key).renderKey, "transition");
  EXPECT_FALSE(effectEntry("scene").cuda);
  EXPECT_FALSE(effectEntry("scenemulti").cuda);
  EXPECT_TRUE(effectEntry("world").cuda);
}

TEST(SceneHold, KeyChangesWithSceneRectangleAndLayout) {
  deduv::SceneFrame frame;
  frame.contentHash = 0x1234;
  frame.width = 96;
  frame.height = 54;
  const deduv::RenderRect rect{0, 0, 96, 54};
  const deduv::FrameHoldKey base = sceneHoldKey(frame, rect, 384, 0);
  EXPECT_EQ(sceneHoldKey(frame, rect, 384, 0), base);
  EXPECT_NE(base.words[0], frame.contentHash);
  EXPECT_FALSE(sceneHoldKey(frame, {0, 0, 48, 54}, 384, 0) == base);  // another window
  EXPECT_FALSE(sceneHoldKey(frame, rect, 400, 0) == base);            // another row stride
  EXPECT_FALSE(sceneHoldKey(frame, rect, 384, 1) == base);            // another image origin
  frame.contentHash = 0x1235;
  EXPECT_FALSE(sceneHoldKey(frame, rect, 384, 0) == base);  // another scene
}

// Kept whole or not at all: a cut name could read as another page.
TEST(Registry, PageNameKeepsWholeNamesAndDropsOverlongOnes) {
  const std::string longest(PageName::kMaxLength, 'p');
  const std::string tooLong = longest + "q";
  const struct {
    const char* text;
    std::string kept;
  } cases[] = {
      {"Edit", "Edit"},
      {"", ""},
      {nullptr, ""},
      {longest.c_str(), longest},
      {tooLong.c_str(), ""},
  };
  for (const auto& c : cases) {
    PageName name;
    name.assign("Color");
    name.assign(c.text);
    EXPECT_EQ(name.str(), c.kept) << (c.text ? c.text : "(null)");
  }
}

TEST(Registry, WrapperWithoutStoredEntryFails) {
  EXPECT_EQ(dispatchMainEntry(kOfxActionLoad, nullptr, nullptr, nullptr, nullptr), kOfxStatFailed);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
