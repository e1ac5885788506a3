// The World effect's pieces that need no host: the editor's claim, paths,
// the time offset, the problem card and the stage draw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "deduv/asset_root.h"
#include "deduv/text_picture.h"
#include "gpu/device.h"
#include "ofxsImageEffect.h"
#include "scene/problem_card.h"
#include "scene/stage_demo.h"
#include "test_files.h"
#include "world/world_claim.h"
#include "world/world_effect.h"
#include "world/world_stage.h"

// The core's entry asks for a plug-in list; these tests load no bundle.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray&) {}

namespace { namespace VELLORA_TEST_FILE {

namespace {

// The fixed clock for the claim tests. The literal times in the stale and future cases are counted
// from it, such as 1799999939 for 61 seconds earlier, so changing this value means changing those
// strings too.
constexpr int64_t kNow = 1'800'000'000;

// Gives each test its own folder and a clock it can move. `now` starts at kNow, and a test sets it
// to age a claim without sleeping.
struct Claims : ::testing::Test {
  TempDir dir;
  int64_t now = kNow;
  world::ClaimEnv env() {
    world::ClaimEnv e;
    e.folder = dir.path.string();
    // The lambda reads the fixture's `now` at the time of the call, so an env built earlier still
    // sees a later change of the clock. It holds `this`, so an env must not outlive the fixture.
    e.now = [this] { return now; };
    e.pid = 4321;
    e.uid = int64_t(::geteuid());
    return e;
  }
  void writeClaim(const std::string& path, int64_t time) {
    // The path line ends in CR LF and the time line in LF alone. Tests that expect the bare path
    // therefore also show that the carriage return is dropped.
    dir.write(world::kClaimFile, "path=" + path + "\r\ntime=" + std::to_string(time) + "\n");
  }
  // symlink_status looks at the name itself and doesn't follow a link, so a link counts as
  // existing even when its target is gone.
  bool exists(const char* name) const { return std::filesystem::exists(std::filesystem::symlink_status(dir.file(name))); }
};

TEST_F(Claims, AFreshClaimIsTakenOnceAndThenSharedWithinTheProcessFor120Seconds) {
  writeClaim("/films/a b/world.json", kNow - 30);
  world::ClaimResult r = world::takeClaim(env());
  EXPECT_EQ(r.kind, world::ClaimResult::Taken);
  EXPECT_EQ(r.path, "/films/a b/world.json");
  EXPECT_FALSE(exists(world::kClaimFile));
  // `taken` holds the time of taking, kNow, and not the claim's own time of kNow - 30. The sharing
  // period is counted from this value, and the pid ties the record to one process.
  EXPECT_EQ(dir.read(world::kClaimTakenFile),
            "path=/films/a b/world.json\ntaken=" + std::to_string(kNow) + "\npid=4321\n");

  now = kNow + 10;  // a second instance, same process
  r = world::takeClaim(env());
  EXPECT_EQ(r.kind, world::ClaimResult::FromTaken);
  EXPECT_EQ(r.path, "/films/a b/world.json");
  EXPECT_EQ(world::readClaimTaken(env()), "/films/a b/world.json");

  // One second past the 120 that the record is shared for. The claim file is already gone, so
  // nothing is left to fall back on.
  now = kNow + 121;
  EXPECT_EQ(world::takeClaim(env()).kind, world::ClaimResult::None);
  // The clock goes back inside the sharing period, which leaves the different pid as the sole
  // reason for the refusal below.
  now = kNow + 10;
  world::ClaimEnv other = env();
  other.pid = 99;
  EXPECT_EQ(world::takeClaim(other).kind, world::ClaimResult::None);
}

TEST_F(Claims, StaleFutureAndEmptyClaimsAreLeftWhereTheyAre) {
  const struct {
    const char* text;
  } cases[] = {
      {"path=/x.json\ntime=1799999939\n"},  // 61 s old
      {"path=/x.json\ntime=1800000006\n"},  // 6 s ahead
      {"path=\ntime=1800000000\n"},
      {"time=1800000000\n"},
      {"path=/x.json\n"},  // no time: 1970
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir.write(world::kClaimFile, c.text);
    EXPECT_EQ(world::takeClaim(env()).kind, world::ClaimResult::None);
    // A refused claim must stay on disk, and no taken record may appear for it.
    EXPECT_TRUE(exists(world::kClaimFile));
    EXPECT_FALSE(exists(world::kClaimTakenFile));
  }
  // The edges still count: 60 s old and 5 s ahead.
  for (int64_t t : {kNow - 60, kNow + 5}) {
    // The second pass runs while the first pass's taken record is still fresh and has the same
    // pid. Getting Taken rather than FromTaken shows that a new claim file goes before the shared
    // record.
    writeClaim("/y.json", t);
    EXPECT_EQ(world::takeClaim(env()).kind, world::ClaimResult::Taken);
  }
}

TEST_F(Claims, TheLaterKeyWinsAndLongLinesAreSplit) {
  // The first time, 5, would be far too old, so a Taken result proves the later one replaced it.
  // That later value also has leading blanks, a plus sign and trailing letters, and still reads as
  // kNow.
  dir.write(world::kClaimFile, "path=/old.json\nnote=x\ntime=5\npath=/new.json\ntime=  +" + std::to_string(kNow) +
                                   "junk\n" + std::string(5000, 'a') + "path=/tail.json\n");
  // The 5000-byte line reads as pieces; its last piece begins "aaa…", not "path=".
  const world::ClaimResult r = world::takeClaim(env());
  EXPECT_EQ(r.kind, world::ClaimResult::Taken);
  EXPECT_EQ(r.path, "/new.json");
}

TEST_F(Claims, OnlyARegularFileOwnedByTheUserCounts) {
  writeClaim("/planted.json", kNow);
  world::ClaimEnv foreign = env();
  foreign.uid = int64_t(::geteuid()) + 1;  // as if another user had written it
  EXPECT_EQ(world::takeClaim(foreign).kind, world::ClaimResult::None);
  EXPECT_TRUE(exists(world::kClaimFile));

  // A link named like the claim is never followed.
  dir.write("real.txt", "path=/via-link.json\ntime=" + std::to_string(kNow) + "\n");
  // The refused claim is still in place, and create_symlink throws if the name exists, so the file
  // has to go first.
  std::filesystem::remove(dir.file(world::kClaimFile));
  std::filesystem::create_symlink(dir.file("real.txt"), dir.file(world::kClaimFile));
  EXPECT_EQ(world::takeClaim(env()).kind, world::ClaimResult::None);

  // A link planted as the claim-taken file is replaced, its target untouched.
  std::filesystem::remove(dir.file(world::kClaimFile));
  // The victim's text is compared after the take: writing through the link would have overwritten
  // it.
  dir.write("victim.txt", "keep");
  std::filesystem::create_symlink(dir.file("victim.txt"), dir.file(world::kClaimTakenFile));
  writeClaim("/mine.json", kNow);
  EXPECT_EQ(world::takeClaim(env()).kind, world::ClaimResult::Taken);
  EXPECT_EQ(dir.read("victim.txt"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file(world::kClaimTakenFile)));
  EXPECT_EQ(world::readClaimTaken(env()), "/mine.json");

  // A claim-taken file of someone else's is not believed either.
  world::ClaimEnv stranger = env();
  // The same record was just read successfully with the real user id, so only the changed uid can
  // account for the empty result.
  stranger.uid = int64_t(::geteuid()) + 1;
  EXPECT_EQ(world::readClaimTaken(stranger), "");
}

TEST(WorldPaths, TrimRemovesQuotesBlanksAndTheFileScheme) {
  const std::pair<std::string, std::string> cases[] = {
      {"  \"/a/world.json\" ", "/a/world.json"},
      {"'/a/b c.json'\r\n", "/a/b c.json"},
      {" \" ' \"", ""},
      {"file:///C:/films/world.json", "/C:/films/world.json"},
      {"file://", ""},
      {"\n/a.json", "\n/a.json"},  // line ends are only trimmed at the end
      {"/a.json\n\"", "/a.json"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(world::trimScenePath(in), out) << in;
  // Both kinds of separator count on every platform, since a scene path may have been written on
  // another system.
  EXPECT_EQ(world::fileNameOfPath("scenes\\intro\\world.json"), "world.json");
  EXPECT_EQ(world::fileNameOfPath("scenes/intro/world.json"), "world.json");
  EXPECT_EQ(world::fileNameOfPath("world.json"), "world.json");
}

TEST(WorldTime, TheOffsetOptionIsInSecondsAtTheClipRate) {
  // Seconds times rate: 2.5 * 24 = 60 frames. A trailing unit letter is ignored and a negative
  // offset is kept, while text with no number, or no option at all, gives 0.
  EXPECT_DOUBLE_EQ(world::timeOffsetFrames({{"worldoffset", "2.5"}}, 24), 60);
  EXPECT_DOUBLE_EQ(world::timeOffsetFrames({{"worldoffset", " -1.5s"}}, 24), -36);
  EXPECT_DOUBLE_EQ(world::timeOffsetFrames({{"worldoffset", "soon"}}, 24), 0);
  EXPECT_DOUBLE_EQ(world::timeOffsetFrames({}, 24), 0);
  EXPECT_EQ(world::leadingInteger("  -42x"), -42);
  EXPECT_EQ(world::leadingInteger("x"), 0);
}

TEST(WorldOverlay, TheFrameWidthFollowsTheProjectElse16By9) {
  EXPECT_EQ(world::overlayWidth(1080, 1440, 1080), 1440);
  EXPECT_EQ(world::overlayWidth(1080, 0, 0), 1920);
  // 1081 * 16 / 9 is 1921.78, so the width is cut down to a whole pixel and not rounded to 1922.
  EXPECT_EQ(world::overlayWidth(1081, 0, 0), 1921);
  EXPECT_TRUE(world::noteShows(0, 7'900'000'000));
  // The end of the period is exclusive: at exactly 8'000'000'000 after the start the note is gone.
  // A start of 0 is an ordinary time here and doesn't mean unset.
  EXPECT_FALSE(world::noteShows(0, 8'000'000'000));
}

// The card's pictures come from the text picture cache, so a line is found by
// asking for the same picture again.
deduv::PicturePtr line(const std::string& text, int h, double size, double grey) {
  // `size` is a fraction of the card height, so 0.026 at 540 asks for 14.04. Text, size and grey
  // must all match the card's own request to get the same picture, so one comparison checks all
  // three.
  return deduv::makeTextPicture(text, h * size, grey, grey, grey, 0);
}

// The card's fonts come from the suite's Resources folder.
class ProblemCard : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, because both the cards and the pictures they are
  // compared with need the fonts.
  static void SetUpTestSuite() { deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles"); }
};

TEST_F(ProblemCard, WrapsMessagesAt70WithIndentedContinuations) {
  std::vector<std::string> lines;
  std::string msg = "pieces[3].x:";
  for (int i = 0; i < 50; ++i) msg.append(" words");  // 312 characters
  deduv::wrapProblemText(lines, msg);
  ASSERT_GE(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 70u);
    // Tests both directions: the first line must not start with four spaces, and each later one
    // must.
    EXPECT_EQ(lines[i].rfind("    ", 0) == 0, i > 0) << lines[i];
  }
  lines.clear();
  // Both calls fill the same vector, so the final count of one shows that an empty message adds no
  // line.
  deduv::wrapProblemText(lines, "");
  deduv::wrapProblemText(lines, std::string(90, 'x'));  // a long word stays whole
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 90u);
}

TEST_F(ProblemCard, NoSceneFileGivesThreeLinesTheFirstInDarkRed) {
  const deduv::FlatFrame card = deduv::buildProblemCard(deduv::World{}, 640, 360);
  ASSERT_EQ(card.items.size(), 3u);
  EXPECT_EQ(card.items[0].picture, deduv::makeTextPicture("Vellora World: no scene file", 360 * 0.045, 0.6, 0.08, 0.08, 0));
  EXPECT_DOUBLE_EQ(card.items[0].y, 0.88);
  EXPECT_DOUBLE_EQ(card.items[2].y, 0.64);
  for (size_t i = 0; i < 3; ++i) {
    const deduv::FlatItem& it = card.items[i];
    // Seeds follow the item's index, 1, 8, 15 and so on, so the same card comes out the same way
    // each time it is built.
    EXPECT_EQ(it.seed, int(i) * 7 + 1);
    EXPECT_EQ(it.kind, 1);
    EXPECT_EQ(it.lift, 0);
    // x is the picture's centre, so half its width is added to a left margin of 0.06. A picture
    // 128 wide on a 640 card sits at 0.1 + 0.06 = 0.16, and lines of different length share one
    // left edge.
    EXPECT_DOUBLE_EQ(it.x, it.picture->width * 0.5 / 640 + 0.06);
    // size is the longer side as a fraction of the card height, whichever side that is: 180 on a
    // 360 card gives 0.5.
    EXPECT_DOUBLE_EQ(it.size, double(std::max(it.picture->width, it.picture->height)) / 360);
  }
  EXPECT_EQ(card.vignette, 0);
  EXPECT_EQ(card.wiggle, 0);
}

TEST_F(ProblemCard, ErrorsAreListedUnderTheFileNameWithACountFromTwo) {
  const int h = 540;
  deduv::World one;
  one.path = "scenes\\intro\\world.json";
  std::string words = "word";
  // At 70 characters a line this wraps to 14 words (69 characters), then 13 words behind the
  // four-space indent (68), then the last 3. That makes the three lines counted below.
  for (int i = 1; i < 30; ++i) words += " word";  // 149 characters
  one.errors = {words};
  deduv::FlatFrame card = deduv::buildProblemCard(one, 960, h);
  ASSERT_EQ(card.items.size(), 5u);  // title, name, three wrapped lines, no count
  EXPECT_EQ(card.items[1].picture, line("world.json", h, 0.03, 0.25));
  // A long line's paper margin is held to a short line's, so it covers no neighbour.
  EXPECT_LT(card.items[2].edgeScale, 0.5);
  EXPECT_EQ(card.items[1].edgeScale, 1.0);

  deduv::World two;
  two.path = "world.json";
  two.errors = {"fps: too fast", "format: unknown"};
  card = deduv::buildProblemCard(two, 960, h);
  // Title, file name, two errors and the count line, which appears here but not for the single
  // error above.
  ASSERT_EQ(card.items.size(), 5u);
  EXPECT_EQ(card.items[1].picture, line("world.json", h, 0.03, 0.25));
  EXPECT_EQ(card.items[4].picture, line("2 problems in all.", h, 0.026, 0.1));
  EXPECT_NEAR(card.items[4].y, 0.62, 1e-12);

  deduv::World many;
  many.path = "/s/w.json";
  for (int i = 0; i < 20; ++i) many.errors.push_back("error " + std::to_string(i));
  card = deduv::buildProblemCard(many, 960, h);
  ASSERT_EQ(card.items.size(), 16u);  // 14 lines drawn; the count falls below
  // y falls as lines go down. Index 4 of the previous card is at 0.62 and index 15 here is at
  // 0.07, which fits a step of 0.05 a row; one more row would land at 0.02.
  EXPECT_NEAR(card.items.back().y, 0.07, 1e-12);
  EXPECT_EQ(card.items.back().picture, line("error 13", h, 0.026, 0.1));
  EXPECT_EQ(card.items.back().seed, 15 * 7 + 1);

  deduv::World clean;  // errors gone by the time it is drawn
  clean.path = "/s/w.json";
  EXPECT_EQ(deduv::buildProblemCard(clean, 960, h).items.size(), 2u);
}

// A stand-in stage plan: opaque green over its window.
struct GreenStage : world::StageDrawing {
  void draw(const world::StageTarget& t, deduv::WorkerPool& pool) override {
    // The pool hands out half-open row ranges [a, b). Rows don't overlap between ranges, so the
    // workers write without a lock.
    pool.parallelFor(t.windowY0, t.windowY1, [&](int a, int b) {
      for (int y = a; y < b; ++y)
        for (int x = t.windowX0; x < t.windowX1; ++x) {
          // Window coordinates share the plane of the bounds, so the bounds' origin is subtracted
          // to index the memory. In the GPU test below, pixel (15, 25) is at 5 * 192 + 5 * 4 =
          // float 980.
          float* p = t.pixels + size_t(y - t.boundsY0) * t.strideFloats + size_t(x - t.boundsX0) * 4;
          p[0] = 0, p[1] = 1, p[2] = 0, p[3] = 1;
        }
    });
  }
};

TEST(WorldStage, AGpuRenderDrawsOnTheHostAndUploadsOnce) {
  // In cpu mode the device's memory is ordinary host memory, which is why the test can fill it and
  // read it back through a plain pointer.
  deduv::cu::setExecutionForTesting(deduv::cu::ExecutionMode::cpu);
  deduv::cu::CpuDevice& dev = deduv::cu::cpuDevice();
  // The stride is 48 pixels for an image 40 wide, leaving 8 pixels of padding a row. Code that
  // took the width for the stride would put the rows in the wrong place.
  const int w = 40, h = 30, stride = 48 * 4;
  void* devicePixels = nullptr;
  ASSERT_EQ(dev.malloc(&devicePixels, size_t(h) * stride * sizeof(float)), 0);
  std::fill_n(static_cast<float*>(devicePixels), size_t(h) * stride, 0.5f);  // stale device memory

  world::StageTarget t;
  t.pixels = static_cast<float*>(devicePixels);
  t.boundsX0 = 10, t.boundsY0 = 20, t.boundsX1 = 10 + w, t.boundsY1 = 20 + h;
  t.strideFloats = stride;
  t.windowX0 = 15, t.windowY0 = 25, t.windowX1 = 30, t.windowY1 = 40;
  GreenStage plan;
  // Read after the allocation, so the difference below counts just the calls made by drawStage.
  const int64_t calls = dev.callCount();
  ASSERT_TRUE(world::drawStage(plan, t, true));
  EXPECT_EQ(dev.callCount() - calls, 1);  // one upload, nothing else on the device
  const float* px = static_cast<const float*>(devicePixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Outside the window the result is 0, not the stale 0.5: the upload covers the whole image,
      // with zeros where the plan drew nothing. The direct CPU path differs and leaves those
      // pixels as they were.
      const bool inside = x + 10 >= 15 && x + 10 < 30 && y + 20 >= 25 && y + 20 < 40;
      const float* p = px + size_t(y) * stride + size_t(x) * 4;
      ASSERT_EQ(p[1], inside ? 1.f : 0.f) << x << "," << y;
      ASSERT_EQ(p[3], inside ? 1.f : 0.f) << x << "," << y;
    }

  // A failed upload has to reach the caller as false, since the drawing itself succeeded on the
  // host and would otherwise hide it.
  dev.injectFailure(deduv::cu::FailStep::upload);
  EXPECT_FALSE(world::drawStage(plan, t, true));
  // The device object is shared, so an injected failure left in place could reach later calls and
  // tests.
  dev.clearFailures();
  dev.free(devicePixels);
  deduv::cu::setExecutionForTesting(deduv::cu::ExecutionMode::cuda);
}

// A stage plan drawn through the World's stage target: the plan's draw takes
// the target's image and window as they are.
struct PlanStage : world::StageDrawing {
  explicit PlanStage(deduv::StagePlan p) : plan(std::move(p)) {}
  void draw(const world::StageTarget& t, deduv::WorkerPool& pool) override {
    // Only the description is copied. `pixels` still points at the target's memory, so the plan
    // writes there directly.
    deduv::ImageWindow image;
    image.pixels = t.pixels;
    image.x0 = t.boundsX0, image.y0 = t.boundsY0, image.x1 = t.boundsX1, image.y1 = t.boundsY1;
    image.stride = t.strideFloats;
    plan.draw(image, deduv::RenderRect{t.windowX0, t.windowY0, t.windowX1, t.windowY1}, pool);
  }
  deduv::StagePlan plan;
};

TEST(WorldStage, AStagePlanDrawsOnlyItsWindowThroughTheTarget) {
  // Set here as well as in the card suite, because a filtered or reordered run may not have run
  // that one first.
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  const int w = 48, h = 27;
  // 0.25 marks untouched pixels. It differs from the alpha of 1 expected inside the window, so a
  // write outside or a gap inside shows up.
  std::vector<float> image(size_t(w) * h * 4, 0.25f);
  world::StageTarget t;
  t.pixels = image.data();
  // The lower bounds keep their defaults, and the indexing in the loop below counts on an origin
  // of (0, 0).
  t.boundsX1 = w, t.boundsY1 = h, t.strideFloats = w * 4;
  t.windowX0 = 8, t.windowY0 = 4, t.windowX1 = 40, t.windowY1 = 20;
  PlanStage plan(deduv::stageDemoPlan(w, h));
  ASSERT_TRUE(world::drawStage(plan, t, false));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* p = &image[(size_t(y) * w + x) * 4];
      const bool inside = x >= 8 && x < 40 && y >= 4 && y < 20;
      ASSERT_EQ(p[3], inside ? 1.f : 0.25f) << x << "," << y;
      if (inside) {
        ASSERT_GE(p[0], 0.f);
        ASSERT_LE(p[0], 1.f);
      }
    }
}

TEST(WorldStage, ACpuRenderDrawsStraightIntoTheImage) {
  std::vector<float> image(size_t(8) * 8 * 4, 0.25f);
  world::StageTarget t;
  t.pixels = image.data();
  t.boundsX1 = 8, t.boundsY1 = 8, t.strideFloats = 32;
  t.windowX0 = 2, t.windowY0 = 2, t.windowX1 = 4, t.windowY1 = 4;
  GreenStage plan;
  ASSERT_TRUE(world::drawStage(plan, t, false));
  // Float (2 * 8 + 2) * 4 + 1 = 73 is the green channel of pixel (2, 2), the window's first
  // corner.
  EXPECT_EQ(image[(2 * 8 + 2) * 4 + 1], 1.f);
  EXPECT_EQ(image[0], 0.25f);  // outside the window the image is the host's
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
