// vellora-film render --frames with several frames in flight: the same files,
// byte for byte, as one frame at a time; files written and reported in frame
// order; a failed write stops the run at that frame and names its file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

const std::filesystem::path kFilms = VELLORA_FILMS_DIR;

std::string frameName(const std::string& stem, int frame) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", frame);
  return stem + buf + ".png";
}

// Positions of "render: <name>" lines in err, in the order of names.
std::vector<std::size_t> progressLines(const std::string& err, const std::string& stem, int first, int last) {
  std::vector<std::size_t> at;
  for (int f = first; f <= last; ++f) at.push_back(err.find("render: " + frameName(stem, f) + " ("));
  return at;
}

// A film whose bake cache keeps layers once they stay still, so a frame's
// pixels depend on the frames drawn before it; and a hand-drawn one.
TEST(FilmFramesTool, FramesInFlightMatchFramesOneAtATime) {
  const auto dir = tooltest::freshFolder("vellora-film-frames");
  for (const char* film : {"components-1.json", "sketch.json"}) {
    const std::string path = (kFilms / film).string();
    const auto one = runTool(VELLORA_FILM_TOOL,
                             {"render", path, "--frames", "0-15", "--size", "480x270", "--jobs", "1", "--out", "a##.png"},
                             dir);
    ASSERT_EQ(one.status, 0) << one.err;
    const auto many = runTool(
        VELLORA_FILM_TOOL, {"render", path, "--frames", "0-15", "--size", "480x270", "--jobs", "8", "--out", "b##.png"},
        dir);
    ASSERT_EQ(many.status, 0) << many.err;
    for (int f = 0; f <= 15; ++f) {
      const std::string a = tooltest::readAll(dir / frameName("a", f)), b = tooltest::readAll(dir / frameName("b", f));
      EXPECT_FALSE(a.empty()) << film << " frame " << f;
      EXPECT_TRUE(a == b) << film << " frame " << f << " differs";
    }
    // Progress in frame order, and the files written in it.
    const std::vector<std::size_t> at = progressLines(many.err, "b", 0, 15);
    for (int f = 0; f <= 15; ++f) {
      ASSERT_NE(at[std::size_t(f)], std::string::npos) << many.err;
      if (f == 0) continue;
      EXPECT_LT(at[std::size_t(f - 1)], at[std::size_t(f)]) << many.err;
      EXPECT_LE(std::filesystem::last_write_time(dir / frameName("b", f - 1)),
                std::filesystem::last_write_time(dir / frameName("b", f)))
          << film << " frame " << f;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(FilmFramesTool, AFailedWriteStopsAtItsFrameAndNamesTheFile) {
  const auto dir = tooltest::freshFolder("vellora-film-frames-fail");
  // Frame 5's picture goes into a device that takes no bytes, as a full
  // disk would: its write fails once it is drawn.
  std::filesystem::create_symlink("/dev/full", dir / "f05.png");
  const auto run = runTool(VELLORA_FILM_TOOL,
                           {"render", (kFilms / "labels.json").string(), "--frames", "0-11", "--size", "160x90",
                            "--jobs", "4", "--out", "f##.png"},
                           dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write f05.png: " + std::string(std::strerror(ENOSPC))), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("render: f05.png"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "f05.png"));
  for (int f = 0; f < 5; ++f) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / frameName("f", f))) << f;
    EXPECT_NE(run.err.find("render: " + frameName("f", f)), std::string::npos) << run.err;
  }
  // Frames after the failed one may have been drawn, but none is written.
  for (int f = 6; f <= 11; ++f) EXPECT_FALSE(std::filesystem::exists(dir / frameName("f", f))) << f;
  EXPECT_EQ(run.err.find("render: f06.png"), std::string::npos) << run.err;
  std::filesystem::remove_all(dir);
}

TEST(FilmFramesTool, JobsRefusals) {
  const auto dir = tooltest::freshFolder("vellora-film-frames-jobs");
  const std::string film = (kFilms / "labels.json").string();
  for (const char* jobs : {"0", "65", "two", "3x", ""}) {
    const auto run = runTool(VELLORA_FILM_TOOL, {"render", film, "--frames", "0-1", "--jobs", jobs, "--out", "#.png"}, dir);
    EXPECT_EQ(run.status, 2) << jobs;
    EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
  }
  // One frame, more jobs than frames: fine.
  const auto one = runTool(VELLORA_FILM_TOOL,
                           {"render", film, "--time", "0.5", "--size", "160x90", "--jobs", "64", "--out", "x.png"}, dir);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "x.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
