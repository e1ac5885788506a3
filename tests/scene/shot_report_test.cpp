// `vellora-scene shots` on the stage-shots fixture, compared with the text
// beside it (VELLORA_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/scene.h"
#include "scene/shot_report.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// `stageShotsReport` is pinned as one whole text, so a change in its wording or in the shots it
// finds fails here until the expected file is rewritten.
TEST(ShotReport, MatchesItsExpectedText) {
  const fs::path scene = fs::path(VELLORA_SCENES_DIR) / "stage-shots.json";
  const fs::path expected = fs::path(VELLORA_SCENES_DIR) / "stage-shots.shots.expected";
  const auto world = deduv::loadWorld(scene.string());
  ASSERT_TRUE(world->errors.empty()) << world->errors.front();
  const std::string report = deduv::stageShotsReport(*world, 0, 12, 0.5);
  // An update run writes the file and returns before any comparison, so it passes whatever the
  // report says.
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    std::ofstream(expected, std::ios::binary) << report;
    return;
  }
  // Binary mode on both the write and the read keeps line ends untranslated, so the comparison is
  // byte for byte.
  std::ifstream in(expected, std::ios::binary);
  ASSERT_TRUE(in) << "no " << expected << " (run with VELLORA_UPDATE_GOLDEN=1)";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(report, want.str());
}

// A default `World` has no stage, and the report must answer that with one line of text.
TEST(ShotReport, WithoutAStage) {
  deduv::World world;
  EXPECT_EQ(deduv::stageShotsReport(world, 0, 1, 1), "no stage\n");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
