// vellora-scene on a file it cannot read as a scene prints why and stops: no
// summary or camera list of the defaults follows, which would pass for a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// tool that reads the file is started. Binary mode keeps the text byte for byte. The parent folder
// must already exist, as opening a file creates none.
void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Covers problems after which there is no scene to sum up, across check, view and frame, so that
// each command is seen to stop at the same point. A scene with mere errors in it is the next
// test's matter.
TEST(SceneTool, StopsAtAFatalProblem) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool");
  // The comma after the only member is what breaks this file: the format it names is the same as
  // in the scenes that load below.
  write(dir / "not-json.json", "{ \"format\": \"velloraworld/0\", }\n");
  // This one is valid JSON, so it gets past the parser and is refused for its outermost value, a
  // list instead of an object.
  write(dir / "a-list.json", "[1, 2]\n");
  // A folder with a scene's file name, so nothing but looking at what stands there can tell it
  // from a scene.
  std::filesystem::create_directories(dir / "a-folder.json");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Two kinds of message are expected: those starting with the tool's name are about the path,
  // those starting with "error: " are about what the file holds.
  const Case cases[] = {
      {{"check", "missing.json"}, "vellora-scene: no such file: missing.json"},
      {{"check", "not-json.json"}, "error: the file isn't valid JSON"},
      {{"check", "a-list.json"}, "error: the file should be one { ... } object"},
      {{"check", "a-folder.json"}, "vellora-scene: a-folder.json is a folder, not a file"},
      {{"view", "missing.json", "--times", "0:2:1"}, "vellora-scene: no such file: missing.json"},
      {{"view", "not-json.json", "--times", "0:2:1"}, "error: the file isn't valid JSON"},
      {{"frame", "a-list.json"}, "error: the file should be one { ... } object"},
  };
  // The trace carries the whole command line, since the cases share the same assertions and a
  // failure's line number would not tell them apart.
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE("vellora-scene" + shown);
    const auto run = runTool(VELLORA_SCENE_TOOL, c.args, dir);
    EXPECT_EQ(run.status, 1);
    // Both streams are joined because this test leaves open which of them carries the problem;
    // AFileItCantReadIsOneLine pins that down for paths that can't be read.
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
    // The problem is all there is: one line, no summary or camera rows of a default scene.
    std::size_t lines = 0;
    // Each comparison adds 0 or 1, so this counts newline characters. Text after the last newline
    // would not raise the count.
    for (const char ch : all) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << all;
    // The search starts at the first newline, so the braces inside the message "one { ... }
    // object" don't count, while a summary after it would. With no newline at all the search finds
    // nothing, and it is the line count above that fails.
    EXPECT_EQ(all.find('{', all.find('\n')), std::string::npos) << all;
  }
  std::filesystem::remove_all(dir);
}

// The counterpart of a fatal problem: the JSON is sound and one value is out of range, so the
// status is still 1 but the summary follows the error.
TEST(SceneTool, SumsUpASceneWithErrorsItCouldRead) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool-read");
  write(dir / "world.json", "{ \"format\": \"velloraworld/0\", \"fps\": 500 }\n");
  const auto run = runTool(VELLORA_SCENE_TOOL, {"check", "world.json"}, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error: fps: 500 is out of range"), std::string::npos) << run.out;
  // The file written above sets no look, so this text can only come from the summary with its
  // defaults filled in.
  EXPECT_NE(run.out.find("\"look\": \"deduv\""), std::string::npos) << run.out;
  std::filesystem::remove_all(dir);
}

// The line of the piece called `name` in the check's summary.
std::string pieceLine(const std::string& out, const std::string& name) {
  // The closing quote is part of what is searched for, so "toned" does not stop at "toned-still"
  // or "toned-character". The name has to be the first member of its object for this to match.
  const std::size_t at = out.find("{\"name\": \"" + name + "\"");
  if (at == std::string::npos) return {};
  // On a last line without a newline, find gives npos; the length is then huge and substr cuts it
  // to what is left of the text.
  return out.substr(at, out.find('\n', at) - at);
}

// Emoji pieces against the bundle's catalogue: by name, code or character
// (with and without FE0F), toned characters, skin tones, and the messages
// for an emoji without tones and one that is not there.
TEST(SceneTool, EmojiPiecesFindTheBundleCatalogue) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool-emoji");
  // "heart" is written with FE0F and "bare-heart" without it, a difference most editors don't
  // show. Take care to keep both when editing, or the two cases become one.
  write(dir / "found.json", R"({"format": "velloraworld/0", "pieces": [
    {"name": "by-name", "emoji": "Grinning Face"},
    {"name": "by-underscores", "emoji": "grinning_face"},
    {"name": "by-code", "emoji": "1F600"},
    {"name": "by-character", "emoji": "😀"},
    {"name": "heart", "emoji": "❤️"},
    {"name": "bare-heart", "emoji": "❤"},
    {"name": "toned-character", "emoji": "👍🏽"},
    {"name": "toned", "emoji": "thumbs up", "tone": "medium"},
    {"name": "toned-still", "emoji": "waving hand", "tone": 5, "animate": false},
    {"name": "toned-fe0f", "emoji": "✌️", "tone": 1},
    {"name": "library", "emoji": "pizza"}
  ]})");
  const auto found = runTool(VELLORA_SCENE_TOOL, {"check", "found.json"}, dir);
  EXPECT_EQ(found.status, 0) << found.out << found.err;
  // Every picture is there: a missing one would be a warning.
  EXPECT_EQ(found.out.find("warning: "), std::string::npos) << found.out;
  // Each piece is checked by fragments of its line, so members of the summary not listed here can
  // change without breaking the test.
  struct Case {
    const char* piece;
    std::vector<std::string> says;
  };
  // A tone given beside the emoji leaves "emoji" plain and goes into "animation": thumbs up with
  // medium gives 1f44d, 1f44d_1f3fd and tone 3. A character that already carries its tone is an
  // emoji of its own, 1f44d_1f3fd with tone 0. Tones 1, 3 and 5 end in 1f3fb, 1f3fd and 1f3ff,
  // after any fe0f.
  const Case cases[] = {
      {"by-name", {"\"picture\": \"emoji grinning face\"", "\"emoji\": \"1f600\"", "\"animation\": \"1f600\""}},
      {"by-underscores", {"\"emoji\": \"1f600\""}},
      {"by-code", {"\"emoji\": \"1f600\""}},
      {"by-character", {"\"emoji\": \"1f600\""}},
      {"heart", {"\"picture\": \"emoji red heart\"", "\"emoji\": \"2764_fe0f\"", "\"animation\": \"2764_fe0f\""}},
      {"bare-heart", {"\"emoji\": \"2764_fe0f\""}},
      {"toned-character", {"\"emoji\": \"1f44d_1f3fd\"", "thumbs up: medium skin tone", "\"tone\": 0"}},
      {"toned", {"\"emoji\": \"1f44d\"", "\"animation\": \"1f44d_1f3fd\"", "\"tone\": 3"}},
      {"toned-still", {"\"animation\": \"1f44b_1f3ff\"", "\"play\": 4", "\"tone\": 5"}},
      {"toned-fe0f", {"\"emoji\": \"270c_fe0f\"", "\"animation\": \"270c_fe0f_1f3fb\"", "\"tone\": 1"}},
      {"library", {"\"picture\": \"emoji pizza\"", "\"emoji\": \"1f355\""}},
  };
  for (const Case& c : cases) {
    const std::string line = pieceLine(found.out, c.piece);
    // Stops here when the piece is absent, because searching an empty line would only add failures
    // that hide the cause. The tool's whole output is shown instead.
    ASSERT_FALSE(line.empty()) << c.piece << "\n" << found.out;
    EXPECT_NE(line.find("\"missing\": false"), std::string::npos) << line;
    for (const std::string& s : c.says) EXPECT_NE(line.find(s), std::string::npos) << s << " in " << line;
  }

  // One piece the library knows but can't tone, one it doesn't know, and one that is only the
  // beginning of known names, which should bring suggestions.
  write(dir / "problems.json", R"({"format": "velloraworld/0", "pieces": [
    {"name": "rocket", "emoji": "rocket", "tone": "dark"},
    {"name": "nothing", "emoji": "no such emoji"},
    {"name": "near", "emoji": "thumbs"}
  ]})");
  const auto problems = runTool(VELLORA_SCENE_TOOL, {"check", "problems.json"}, dir);
  EXPECT_EQ(problems.status, 1);
  // The library's size stands between "(" and " emoji, by name or code", so the message is checked
  // in two parts and the catalogue can grow without a change here.
  for (const char* says : {
           "warning: pieces[0] (\"rocket\").tone: \"rocket\" has no skin tones (drawn as it is)",
           "error: pieces[1] (\"nothing\").emoji: \"no such emoji\" isn't in the emoji library (",
           "error: pieces[2] (\"near\").emoji: \"thumbs\" isn't in the emoji library (",
           " emoji, by name or code: see emoji/catalog.txt); close: thumbs up, thumbs down",
       })
    EXPECT_NE(problems.out.find(says), std::string::npos) << says << "\n" << problems.out;
  // The rocket is kept, drawn as it is; the unknown ones are dropped.
  EXPECT_NE(pieceLine(problems.out, "rocket").find("\"tone\": 0"), std::string::npos) << problems.out;
  // pieceLine gives an empty string for a name that is not in the summary, which is how a dropped
  // piece shows.
  EXPECT_TRUE(pieceLine(problems.out, "nothing").empty());
  std::filesystem::remove_all(dir);
}

// A block card far larger than the stage: shots prints a finite camera at
// every time, and check says the block is drawn at the stage's size.
TEST(SceneTool, AFarBlockSizeKeepsEveryCameraFinite) {
  const auto dir = tooltest::freshFolder("vellora-scene-tool-far");
  // 1e308 is still a finite double, but twice that is past the largest one, about 1.8e308.
  // Unlimited, it would turn into inf in the camera sums, and inf minus inf into nan. The second
  // shot frames the house, so its size matters to the camera.
  write(dir / "world.json", R"({"format": "velloraworld/0", "duration": 6,
    "pieces": [{"name": "cat", "text": "cat"}],
    "stage": {"surfaces": [{"kind": "table", "name": "desk", "height": 0.75, "size": [2.4, 1.3]}],
      "cards": [{"name": "cat", "piece": "cat", "on": "desk", "at": [-0.55, 0.1]},
                {"name": "house", "on": "desk", "at": [0.7, -0.05], "block": {"shape": "house", "size": 1e308}}],
      "shots": [{"kind": "wide", "subject": "desk"}, {"kind": "wide", "subject": "house", "arrive": 3, "distance": 1.8}]}})");
  // From 0 to 6 in steps of 0.5 with both ends included makes 6 / 0.5 + 1 = 13 times, the count
  // expected below.
  const auto shots = runTool(VELLORA_SCENE_TOOL, {"shots", "world.json", "--times", "0:6:0.5"}, dir);
  EXPECT_EQ(shots.status, 0) << shots.err;
  int cameras = 0;
  std::istringstream lines(shots.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("camera eye") == std::string::npos) continue;
    ++cameras;
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    // Three numbers of the eye and three of the look-at point, each of a stage's size.
    std::istringstream numbers(line.substr(line.find("eye") + 3));
    // Reading stops at the first field that doesn't parse, which leaves "word" empty if that
    // happens within the eye. The assertion on "word" therefore comes before the numbers are used.
    double eye[3] = {}, look[3] = {};
    std::string word;
    numbers >> eye[0] >> eye[1] >> eye[2] >> word >> look[0] >> look[1] >> look[2];
    ASSERT_EQ(word, "look") << line;
    for (const double v : {eye[0], eye[1], eye[2], look[0], look[1], look[2]}) EXPECT_LT(std::fabs(v), 100) << line;
  }
  // Without this count the test would pass on output with no camera line in it, as the loop skips
  // every other line.
  EXPECT_EQ(cameras, 13) << shots.out;
  // The same scene again, now for the message: cards are counted from 0, so the house is cards[1],
  // and its single size is reported as three equal sides.
  const auto check = runTool(VELLORA_SCENE_TOOL, {"check", "world.json"}, dir);
  EXPECT_NE(check.out.find("warning: stage.cards[1].block.size: [1e+308, 1e+308, 1e+308] is larger than the stage: "
                           "drawn and framed at most 2.4 units a side"),
            std::string::npos)
      << check.out;
  std::filesystem::remove_all(dir);
}

// A scene file that can't be read is one line on standard error, in the
// tool's words (the scene's own message is for the World effect's panel).
TEST(SceneTool, AFileItCantReadIsOneLine) {
  const auto dir = tooltest::freshFolder("vellora-scene-files");
  // The messages end in their newline because they are compared whole with standard error, so
  // extra text before or after them fails the case.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"check", "gone.json"}, "vellora-scene: no such file: gone.json\n"},
      {{"check", "--stage-json", "gone.json"}, "vellora-scene: no such file: gone.json\n"},
      {{"frame", "."}, "vellora-scene: . is a folder, not a file\n"},
      {{"view", "gone.json", "--times", "0:1:1"}, "vellora-scene: no such file: gone.json\n"},
      {{"system", "gone.json", "pump"}, "vellora-scene: no such file: gone.json\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const auto run = runTool(VELLORA_SCENE_TOOL, c.args, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.says);
  }
  std::filesystem::remove_all(dir);
}

// No w.json is ever written, yet status 2 is expected and not the 1 of a missing file: the command
// line must be checked in full before the scene is looked for.
TEST(SceneTool, UsageMistakesSayWhatIsWrongThenShowTheUsage) {
  const auto dir = tooltest::freshFolder("vellora-scene-usage");
  // Each text is only the beginning of the message, so "--times 2:1:1: " leaves the reason open.
  // Values such as -3:1:1 and -1 start with a dash and must still be taken as the option's value,
  // not as an unknown option.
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
      {{"view", "w.json", "--times", "-3:1:1"}, "--times -3:1:1: the times are from 0 on"},
      {{"shots", "w.json", "--times", "-0.5:1:0.5"}, "--times -0.5:1:0.5: the times are from 0 on"},
      {{"frame", "w.json", "--size", "0x0"}, "--size 0x0: WxH, each side 1 to 16384"},
      {{"frame", "w.json", "--size", "99999x99999"}, "--size 99999x99999: WxH, each side 1 to 16384"},
      {{"frame", "w.json", "--time", "-1"}, "--time -1: the time is from 0 on"},
      {{"frame", "w.json", "--time", "inf"}, "--time inf: a number"},
      {{"frame", "w.json", "--frames", "0-1"}, "unknown option: --frames"},
      {{"drawing", "w.json"}, "--out FILE.png is needed"},
      {{"drawing", "w.json", "--out", "d.bmp"}, "--out d.bmp: the picture is a PNG"},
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
  // The last call names a scene that doesn't exist, so help has to win over reading it.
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

}}  // namespace VELLORA_TEST_FILE
