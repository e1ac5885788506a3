// The engine's switches are read once per process, so each setting renders
// the same busy list in a child process of this test program; the pictures
// must agree: bit for bit across prep thread counts, within 1e-5 when
// culling, splitting or tile segments are switched off.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "film/vector/path_data.h"
#include "film/vector/tile_frame.h"

// renderInChild walks this array up to its null end to build the child's environment.
extern char** environ;

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Everything follows from the loop index and nothing is random, so separate child processes get
// the same list. The different moduli make features meet in one op: i = 0 is a dashed stroke of
// width 2 with alpha 0.6 and texAmount 0.5, while i = 1 is a feathered fill.
sl::OpList busyList() {
  sl::OpList list;
  list.background = {0.95f, 0.93f, 0.9f, 1};
  auto path = [](const std::string& d) {
    auto p = std::make_shared<sl::Path>();
    sl::parsePathData(d, *p);
    return p;
  };
  // Letters-like: many small contours in one fill, split into groups.
  std::string text;
  for (int k = 0; k < 30; ++k) {
    const int x = 20 + k * 18, y = 30;
    text += "M " + std::to_string(x) + " " + std::to_string(y) + " l 10 0 l 0 14 l -4 0 l 0 -10 l -6 0 z ";
    text += "M " + std::to_string(x) + " " + std::to_string(y + 16) + " q 5 -4 10 0 t 0 6 t -10 0 z ";
  }
  sl::DrawOp letters;
  letters.path = path(text);
  letters.color = {0.1f, 0.1f, 0.2f, 1};
  list.ops.push_back(letters);
  for (int i = 0; i < 120; ++i) {
    sl::DrawOp op;
    const double x = (i * 47) % 560, y = 60 + (i * 29) % 260;
    op.path = path("M 0 0 C 30 -20 60 20 90 0 L 70 40 L 10 50 Z");
    op.xf = sl::Affine::translation(x, y) * sl::Affine::rotation(i * 13.0);
    op.color = {static_cast<float>(i % 7) / 7, static_cast<float>(i % 5) / 5, 0.5f, i % 3 ? 1.0f : 0.6f};
    op.stroke = i % 4 == 0;
    op.width = 2 + i % 5;
    if (i % 8 == 0) {
      op.dashOn = 6;
      op.dashOff = 4;
    }
    op.feather = i % 6 == 1 ? 4 : 0;
    op.evenOdd = i % 9 == 2;
    if (i % 10 == 3) {
      op.edgeAmount = 1;
      op.edgeB = 0.6f;
      op.edgeC = 0.5f;
      op.edgeWidth = 3;
      op.edgeD = 1;
    }
    if (op.stroke && i % 3 == 0) {
      op.strokeStyle = static_cast<std::uint8_t>(1 + i % 3);
      op.pen = 0.8f;
      op.penB = 0.3f;
    }
    op.texAmount = i % 11 == 0 ? 0.5 : 0;
    list.ops.push_back(op);
  }
  // Big opaque cards that hide tiles, and a clipped op.
  sl::DrawOp card;
  // Pushed after the 120 shapes, so in paint order it lies over them, and its alpha of 1 lets
  // nothing show through.
  card.path = path("M 100 120 L 300 120 L 300 260 L 100 260 Z");
  card.color = {0.3f, 0.5f, 0.4f, 1};
  list.ops.push_back(card);
  sl::DrawOp clipped;
  clipped.path = path("M 380 100 L 560 100 L 560 300 L 380 300 Z");
  // The arc ends at 470.1 rather than 470 because an SVG arc whose two ends coincide is dropped.
  // The 0.1 gap with the large-arc flag gives almost a whole circle of radius 80.
  clipped.clipPath = path("M 470 200 A 80 80 0 1 0 470.1 200 Z");
  clipped.color = {0.8f, 0.3f, 0.2f, 1};
  list.ops.push_back(clipped);
  return list;
}

constexpr int kW = 600, kH = 340;

std::vector<float> renderBusy() {
  sl::TileFrame frame;
  sl::prepDrawItems(busyList(), {}, kW, kH, frame);
  std::vector<float> out(static_cast<std::size_t>(kW) * kH * 4);
  // One row is kW * 4 = 2400 floats, not bytes, and the window spans the whole 600 by 340 frame,
  // so every pixel of the buffer is asked for.
  sl::RasterWindow win{0, 0, kW * 4, 0, 0, kW, kH};
  frame.rasterize(out.data(), win);
  return out;
}

// Runs in the child: writes the picture where the parent asked.
TEST(FilmDrawSwitchChild, Render) {
  const char* dump = std::getenv("FILM_DRAW_DUMP");
  // A plain run of the whole program ends up here without the variable and must not fail.
  if (!dump) GTEST_SKIP() << "runs as a child of FilmDrawSwitches";
  if (const char* want = std::getenv("FILM_DRAW_EXPECT_THREADS")) {
    // This has to be asserted in the child, because the count belongs to its process. A failure
    // makes the child exit with a nonzero code, which renderInChild turns into an empty picture.
    ASSERT_EQ(sl::prepThreadCount(), std::atoi(want));
  }
  const std::vector<float> px = renderBusy();
  std::ofstream f(dump, std::ios::binary);
  f.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size() * sizeof(float)));
  ASSERT_TRUE(f.good());
}

// Returns the child's pixels, or an empty vector when the spawn fails, the child fails or crashes,
// or the dump is missing or short. Callers therefore test for emptiness or compare with a picture
// known not to be empty.
std::vector<float> renderInChild(const std::vector<std::string>& env, const std::string& dump) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    // A result of 0 from rfind with position 0 means "starts with". Inherited SL_ settings would
    // mix with the one under test, and inherited GTEST_ ones could change which tests the child
    // runs.
    if (v.rfind("SL_", 0) != 0 && v.rfind("FILM_DRAW_DUMP=", 0) != 0 && v.rfind("GTEST_", 0) != 0 &&
        v.rfind("FILM_DRAW_EXPECT_THREADS=", 0) != 0) vars.push_back(v);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  vars.push_back("FILM_DRAW_DUMP=" + dump);
  std::vector<char*> envp;
  // These pointers reach into the strings of vars, so they are taken only after the last
  // insertion; growing the vector later could move the strings and leave them dangling.
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=FilmDrawSwitchChild.Render";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  pid_t pid = 0;
  // An old dump is removed first, so a child that writes nothing cannot hand back the picture of
  // an earlier run.
  std::remove(dump.c_str());
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream f(dump, std::ios::binary);
  std::vector<float> px(static_cast<std::size_t>(kW) * kH * 4);
  f.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size() * sizeof(float)));
  std::remove(dump.c_str());
  // The read sets the fail bit when the file holds fewer than 600 * 340 * 4 floats, so a truncated
  // dump counts as a failure.
  return f ? px : std::vector<float>{};
}

TEST(FilmDrawSwitches, SettingsGiveTheSamePicture) {
  // The process id keeps test programs running side by side off each other's file. Within this
  // test one name is enough, as renderInChild waits for its child before returning.
  const std::string dump = ::testing::TempDir() + "film_draw_switch_" + std::to_string(getpid()) + ".raw";
  const std::vector<float> one = renderInChild({"SL_PREP_THREADS=1"}, dump);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(renderInChild({"SL_PREP_THREADS=16"}, dump), one) << "prep threads";
  // Stats lines do not change the picture either.
  EXPECT_EQ(renderInChild({"SL_PREP_THREADS=4", "SL_PREP_STATS=1", "SL_BAKE_STATS="}, dump), one);
  for (const char* sw : {"SL_NO_CULL=1", "SL_NO_SPLIT=1", "SL_NO_TILESEGS=1", "SL_NO_SHARPTILES=1"}) {
    const std::vector<float> other = renderInChild({sw}, dump);
    // The sizes must agree before the loop below, which indexes both pictures by the length of the
    // first; a failed child gives size 0 and stops here.
    ASSERT_EQ(other.size(), one.size()) << sw;
    double worst = 0;
    for (std::size_t i = 0; i < one.size(); ++i) worst = std::max<double>(worst, std::fabs(other[i] - one[i]));
    EXPECT_LE(worst, 1e-5) << sw;
  }
}

TEST(FilmDrawSwitches, PrepThreadCountReadsItsVariable) {
  // Not a number, zero and negatives give one thread; 40 gives sixteen.
  const std::string dump = ::testing::TempDir() + "film_draw_threads_" + std::to_string(getpid()) + ".raw";
  const std::pair<const char*, const char*> cases[] = {{"SL_PREP_THREADS=abc", "1"}, {"SL_PREP_THREADS=0", "1"},
                                                       {"SL_PREP_THREADS=-3", "1"}, {"SL_PREP_THREADS=40", "16"},
                                                       {"SL_PREP_THREADS=3", "3"}};
  // A picture comes back only if the child's own check of the thread count passed, so "not empty"
  // is the whole verdict.
  for (const auto& [var, want] : cases)
    EXPECT_FALSE(renderInChild({var, std::string("FILM_DRAW_EXPECT_THREADS=") + want}, dump).empty()) << var;
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
