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

TEST(SceneTool, UsageMistakesSayWhatIsWrongThenShowTheUsage) {
  const auto dir = tooltest::freshFolder("vellora-scene-usage");
  const std::vector<tooltest::Refusal> cases = {
      {{}, "no command given"},
      {{"render", "w.json"}, "unknown command: render"},
      {{"check"}, "missing arguments to check"},
      {{"check", "--stage-json"}, "--stage-json needs a value"},
      {{"check", "w.json", "--bogus"}, "unknown option: --bogus"},
      {{"check", "w.json", "extra"}, "unexpected argument: extra"},
      {{"view", "w.json"}, "--times FROM:TO:STEP is needed"},
      {{"shots", "w.json", "--times"}, "--times needs a value"},
      {{"view", "w.json", "--times", "2:1:1"}, "--times 2:1:1: "},
      {{"frame", "w.json", "--size", "0x0"}, "--size 0x0: WxH, each side 1 to 16384"},
      {{"frame", "w.json", "--size", "99999x99999"}, "--size 99999x99999: WxH, each side 1 to 16384"},
      {{"frame", "w.json", "--time", "-1"}, "--time -1: the time is from 0 on"},
      {{"frame", "w.json", "--time", "inf"}, "--time inf: a number"},
      {{"frame", "w.json", "--frames", "0-1"}, "unknown option: --frames"},
      {{"drawing", "w.json"}, "--out FILE.png is needed"},
      {{"drawing", "w.json", "--out", "d.bmp"}, "--out d.bmp: the picture is a PNG"},
      {{"drawing", "w.json", "--out", "missing/d.png"}, "no such folder: missing"},
      {{"drawing", "w.json", "a", "b", "--out", "d.png"}, "unexpected argument: b"},
      {{"system", "w.json"}, "missing arguments to system"},
      {{"stage-demo"}, "--out FILE.png is needed"},
      {{"stage-demo", "--size", "8x0", "--out", "s.png"}, "--size 8x0: WxH"},
      {{"stage-demo", "--out", "s.bmp"}, "--out s.bmp: the picture is a PNG"},
      {{"card", "w.json", "c"}, "--out DIR is needed"},
      {{"card", "w.json", "c", "--time", "-2", "--out", "d"}, "--time -2: the time is from 0 on"},
  };
  tooltest::expectUsageMistakes(VELLORA_SCENE_TOOL, "vellora-scene", cases, dir);
  // Refused before the scene was read or anything written.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  const std::vector<std::vector<std::string>> helps = {{"--help"}, {"-h"}, {"frame", "w.json", "--help"}};
  for (const std::vector<std::string>& help : helps) {
    const auto run = runTool(VELLORA_SCENE_TOOL, help, dir);
    EXPECT_EQ(run.status, 0) << help.back();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: vellora-scene check FILE\n", 0), 0u) << run.out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
