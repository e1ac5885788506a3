// Every scene in tests/scenes is checked as `vellora-scene check` does and
// compared with the .expected file beside it. VELLORA_UPDATE_GOLDEN=1
// rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/scene.h"
#include "scene/summary.h"

namespace {

namespace fs = std::filesystem;

TEST(SceneFixtures, MatchTheirExpectedOutput) {
  const fs::path dir = VELLORA_SCENES_DIR;
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Files a scene names (its word timings) sit beside it as NAME.words.json.
    if (entry.path().extension() != ".json" || name.find(".words.") != std::string::npos) continue;
    const auto world = deduv::loadWorld(entry.path().string());
    const std::string report = deduv::checkReport(*world) + "exit " + (world->errors.empty() ? "0" : "1") + "\n";
    fs::path expected = entry.path();
    expected.replace_extension(".expected");
    if (update) {
      std::ofstream(expected, std::ios::binary) << report;
    } else {
      std::ifstream in(expected, std::ios::binary);
      ASSERT_TRUE(in) << "no " << expected << " (run with VELLORA_UPDATE_GOLDEN=1)";
      std::stringstream want;
      want << in.rdbuf();
      EXPECT_EQ(report, want.str()) << name;
    }
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

}  // namespace
