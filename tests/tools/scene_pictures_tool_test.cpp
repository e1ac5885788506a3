// A scene's pictures that are not what their names say, drawn by the scene
// tool as a user runs it: a file of the kernel's, a gigabyte of nothing and
// one that starts like a PNG and then holds nothing are each drawn as a
// labelled card, and the frame is still made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

TEST(ScenePicturesTool, PicturesThatAreNoPicturesAreDrawnAsTheirCards) {
  const auto dir = tooltest::freshFolder("vellora-scene-pictures");
  const auto gigabyte = [&](const std::string& name, const std::string& head) {
    std::ofstream(dir / name, std::ios::binary) << head;
    EXPECT_EQ(::truncate((dir / name).c_str(), off_t(1) << 30), 0);
  };
  gigabyte("zeros.png", "");
  gigabyte("sig.png", std::string("\x89PNG\r\n\x1a\n", 8));
  std::ofstream(dir / "world.json") << R"({"format": "velloraworld/0", "pieces": [{"picture": "/proc/self/environ"},
    {"picture": "zeros.png"}, {"picture": "sig.png"}, {"text": "still here"}]})";
  const auto run = tooltest::runTool(VELLORA_SCENE_TOOL, {"frame", "world.json", "--size", "320x180"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // Three cards (cut 2) named after what is missing, and the text beside them.
  std::size_t cards = 0;
  for (std::size_t at = run.out.find("\"cut\": 2"); at != std::string::npos; at = run.out.find("\"cut\": 2", at + 1))
    ++cards;
  EXPECT_EQ(cards, 3u) << run.out;
  EXPECT_NE(run.out.find("\"picture\": \"text:missing: zeros.png\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"picture\": \"text:missing: sig.png\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("still here"), std::string::npos) << run.out;
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
