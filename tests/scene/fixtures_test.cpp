// Every scene in tests/scenes is checked as `vellora-scene check` does and
// compared with the .expected file beside it. VELLORA_UPDATE_GOLDEN=1
// rewrites the expected files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/picture_codec.h"
#include "scene/scene.h"
#include "scene/summary.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void writePng(const fs::path& path, int width, int height) {
  fs::create_directories(path.parent_path());
  std::vector<uint8_t> pixels(std::size_t(width) * height * 3, 200);
  std::string error;
  ASSERT_TRUE(codec::writePngFile(path.string(), pixels.data(), width, height, 3, 8, &error)) << error;
}

// The pictures and frame folders the pieces-*.json scenes name, made fresh
// in a folder of their own beside a copy of the scene.
fs::path pieceSceneFolder(const fs::path& scene) {
  const fs::path dir = fs::temp_directory_path() / ("vellora-scene-" + std::to_string(::getpid())) / scene.stem();
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(scene, dir / scene.filename());
  writePng(dir / "pictures/photo.png", 40, 30);
  writePng(dir / "pictures/really-png.jpg", 16, 8);
  // A JPEG start with no frame header: the type passes, the size is unknown.
  writeBytes(dir / "pictures/shot.jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
  writeBytes(dir / "pictures/anim.gif", "GIF89a\x01\x00\x01\x00");
  writeBytes(dir / "pictures/tiny.png", "\x89P");
  for (const char* f : {"0001.png", "0002.png", "0003.png"}) writePng(dir / "clips/walk" / f, 8, 6);
  writeBytes(dir / "clips/walk/frames.json", "{ \"rate\": 30, \"rate\": 5 }");
  for (const char* f : {"1.png", "2.png", "10.png"}) writePng(dir / "clips/stills" / f, 12, 10);
  writeBytes(dir / "clips/stills/notes.txt", "not a frame");
  writeBytes(dir / "clips/stills/frames.json", "[30]");
  fs::create_directories(dir / "clips/empty");
  writePng(dir / "Clip.mp4.frames/0001.png", 20, 10);
  writeBytes(dir / "Clip.mp4.frames/frames.json", "{ \"rate\": 25 }");
  return dir / scene.filename();
}

TEST(SceneFixtures, MatchTheirExpectedOutput) {
  const fs::path dir = VELLORA_SCENES_DIR;
  const bool update = std::getenv("VELLORA_UPDATE_GOLDEN") != nullptr;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Files a scene names (its word timings) sit beside it as NAME.words.json.
    if (entry.path().extension() != ".json" || name.find(".words.") != std::string::npos) continue;
    const bool pieces = name.rfind("pieces-", 0) == 0;
    const auto world = deduv::loadWorld(pieces ? pieceSceneFolder(entry.path()).string() : entry.path().string());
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
  fs::remove_all(fs::temp_directory_path() / ("vellora-scene-" + std::to_string(::getpid())));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
