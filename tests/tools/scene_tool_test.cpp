// vellora-scene on a file it cannot read as a scene prints why and stops: no
// summary or camera list of the defaults follows, which would pass for a scene.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace {

using tooltest::runTool;

void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SceneTool, StopsAtAFatalProblem) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool");
  write(dir / "not-json.json", "{ \"format\": \"velloraworld/0\", }\n");
  write(dir / "a-list.json", "[1, 2]\n");
  std::filesystem::create_directories(dir / "a-folder.json");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"check", "missing.json"}, "error: There's no scene file at missing.json."},
      {{"check", "not-json.json"}, "error: the file isn't valid JSON"},
      {{"check", "a-list.json"}, "error: the file should be one { ... } object"},
      {{"check", "a-folder.json"}, "is a folder, not a regular file"},
      {{"view", "missing.json", "--times", "0:2:1"}, "error: There's no scene file at missing.json."},
      {{"view", "not-json.json", "--times", "0:2:1"}, "error: the file isn't valid JSON"},
      {{"frame", "a-list.json"}, "error: the file should be one { ... } object"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE("vellora-scene" + shown);
    const auto run = runTool(VELLORA_SCENE_TOOL, c.args, dir);
    EXPECT_EQ(run.status, 1);
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
    // The problem is all there is: one line, no summary or camera rows of a default scene.
    std::size_t lines = 0;
    for (const char ch : all) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << all;
    EXPECT_EQ(all.find('{', all.find('\n')), std::string::npos) << all;
  }
  std::filesystem::remove_all(dir);
}

TEST(SceneTool, SumsUpASceneWithErrorsItCouldRead) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool-read");
  write(dir / "world.json", "{ \"format\": \"velloraworld/0\", \"fps\": 500 }\n");
  const auto run = runTool(VELLORA_SCENE_TOOL, {"check", "world.json"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error: fps: 500 is out of range"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"look\": \"deduv\""), std::string::npos) << run.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
