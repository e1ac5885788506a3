// A name a film gives (a picture, a sound, a kit, a words file) may hold any
// byte. Printed raw, a newline in it would start a line that reads as a
// message of its own, and a NUL would cut the rest of the message off. Every
// message that quotes such a name stays one line, the name written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "run_tool.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// The film's JSON with the name spliced in as a JSON string: "\n" and
// "\u0000" escapes, so the bytes the reader gets are the newline and the NUL.
struct NamedFilm {
  const char* what;
  const char* film;        // with NAME where the name goes
  const char* command;     // "check", "render" or "export"
  const char* quoted;      // what the message says before the name
};

TEST(ToolNames, AMessageQuotingANameIsOneLineWithTheNameWrittenOut) {
  const fs::path dir = tooltest::freshFolder("vellora-tool-names");
  const NamedFilm films[] = {
      {"picture",
       R"({"format": "storyloom/1", "meta": {"duration": 2},
           "layers": [{"id": "photo", "image": "NAME", "at": [960, 540], "size": 400}]})",
       "check", "can't read the picture \""},
      {"picture",
       R"({"format": "storyloom/1", "meta": {"duration": 2},
           "layers": [{"id": "photo", "image": "NAME", "at": [960, 540], "size": 400}]})",
       "render", "can't read the picture \""},
      {"kit", R"({"format": "storyloom/1", "kit": "NAME", "meta": {"duration": 2}, "layers": []})", "check",
       "there's no kit called \""},
      {"kit", R"({"format": "storyloom/1", "kit": "NAME", "meta": {"duration": 2}, "layers": []})", "render",
       "there's no kit called \""},
      {"words file",
       R"({"format": "storyloom/1", "meta": {"duration": 2, "words": "NAME", "captions": "burned"}, "layers": []})",
       "check", "can't open ./"},
      {"voice", R"({"format": "storyloom/1", "meta": {"duration": 2, "voice": "NAME"}, "layers": []})", "export",
       "the voice: can't read the sound file (./"},
      {"music", R"({"format": "storyloom/1", "meta": {"duration": 2}, "music": {"file": "NAME"}, "layers": []})",
       "export", "the music: can't read the sound file (./"},
  };
  // As written in the film's JSON, and as the message shows it.
  const struct {
    const char* json;
    const char* shown;
  } names[] = {
      {R"(a.png\nE: forged line)", R"(a.png\nE: forged line)"},
      {R"(cut\u0000rest)", R"(cut\0rest)"},
  };
  for (const NamedFilm& f : films)
    for (const auto& name : names) {
      SCOPED_TRACE(std::string(f.what) + " " + f.command + " " + name.json);
      std::string text = f.film;
      text.replace(text.find("NAME"), 4, name.json);
      std::ofstream(dir / "film.json", std::ios::binary) << text;
      const std::string command = f.command;
      const std::vector<std::string> args =
          command == "export"   ? std::vector<std::string>{"sound", "export", "film.json", "--out", "out"}
          : command == "render" ? std::vector<std::string>{"render", "film.json", "--size", "64x36", "--out", "f.png"}
                                : std::vector<std::string>{"check", "film.json"};
      const tooltest::ToolRun run = runTool(VELLORA_FILM_TOOL, args, dir);
      EXPECT_EQ(run.status, 1) << run.err;
      // Every line of either stream: none is forged, and none holds a NUL.
      // (The export's standard output is its cue sheet, which quotes the
      // names in a form of its own.)
      int quoting = 0;
      const std::vector<std::string> streams =
          command == "export" ? std::vector<std::string>{run.err} : std::vector<std::string>{run.out, run.err};
      for (const std::string& stream : streams)
        for (const std::string& line : linesOf(stream)) {
          EXPECT_NE(line.rfind("E: forged line", 0), 0u) << stream;
          EXPECT_EQ(line.find('\0'), std::string::npos) << line;
          if (line.find(f.quoted) == std::string::npos) continue;
          ++quoting;
          // The name whole, written out, and the message after it.
          EXPECT_NE(line.find(std::string(f.quoted) + name.shown), std::string::npos) << line;
        }
      EXPECT_EQ(quoting, 1) << run.out << run.err;
      fs::remove_all(dir / "out");
      fs::remove(dir / "f.png");
    }
  fs::remove_all(dir);
}

// The World effect tells its host the film's first error; the host prints it
// as one line, and the error that follows it is a line of its own.
TEST(ToolNames, TheWorldEffectsMessageToItsHostIsOneLine) {
  const fs::path dir = tooltest::freshFolder("vellora-tool-names-host");
  std::ofstream(dir / "film.json", std::ios::binary) << R"({"format": "storyloom/1", "meta": {"duration": 2},
      "layers": [{"id": "photo", "image": "a.png\nE: forged\u0000line", "at": [960, 540], "size": 400}]})";
  const tooltest::ToolRun run =
      runTool(VELLORA_HOST_TOOL,
              {"render", VELLORA_UNLISTED_BUNDLE, "com.tolvane.vellora.world", "--param",
               "scenefile=" + (dir / "film.json").string(), "--size", "64x36", "--out", "f.png"},
              dir);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = run.errLines();
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find(R"(can't read the picture "a.png\nE: forged\0line")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("(and 1 more on the card)"), std::string::npos) << lines[0];
  fs::remove_all(dir);
}

// The system reads a name only up to a NUL, so "cut\u0000rest" would open the
// file "cut": a film could reach a file it never names. Such a name names no
// file at all, whatever stands at the part before the NUL.
TEST(ToolNames, ANameWithANulNeverOpensTheFileBeforeIt) {
  const fs::path dir = tooltest::freshFolder("vellora-tool-names-nul");
  const std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
  std::string error;
  ASSERT_TRUE(codec::writePngFile((dir / "cut").string(), pixels.data(), 16, 16, 4, 8, &error)) << error;
  std::ofstream(dir / "cut.wav", std::ios::binary) << soundtest::sineWav(1, 0.5, 440);
  const struct {
    const char* what;
    const char* film;
    const char* command;
    const char* says;
  } cases[] = {
      {"picture", R"({"format": "storyloom/1", "meta": {"duration": 2},
          "layers": [{"id": "photo", "image": "cut\u0000.png", "at": [960, 540], "size": 400}]})",
       "check", R"(can't read the picture "cut\0.png")"},
      {"voice", R"({"format": "storyloom/1", "meta": {"duration": 2, "voice": "cut.wav\u0000"}, "layers": []})",
       "export", R"(the voice: can't read the sound file (./cut.wav\0))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "film.json", std::ios::binary) << c.film;
    const std::vector<std::string> args = std::string(c.command) == "check"
                                              ? std::vector<std::string>{"check", "film.json"}
                                              : std::vector<std::string>{"sound", "export", "film.json", "--out", "out"};
    const tooltest::ToolRun run = runTool(VELLORA_FILM_TOOL, args, dir);
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
  }
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
