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
#include "platform/printable.h"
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

// The name as a JSON file holds it: its C0 bytes escaped, every other byte
// (C1, direction controls, a stray 0x9b) raw, as a stranger's file may.
std::string jsonSpelling(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else if (b < 0x20) out += "\\u00" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
    else out += c;
  }
  return out;
}

// The first control letter of a line (one a terminal would obey), or "".
std::string controlIn(const std::string& line) {
  for (std::size_t i = 0; i < line.size();) {
    const platform::TextLetter letter = platform::letterAt(line, i);
    if (letter.control) return "byte " + std::to_string(i) + " of: " + platform::printable(line);
    i += letter.size;
  }
  return {};
}

// A name holding C0, C1 and direction controls and a byte that is no UTF-8,
// through a message of every tool: from a film, a scene (its pieces,
// pictures and frames), a frame file, the command line, and the World
// effect's message to its host. No line is forged, no control letter reaches
// the terminal, and the name is there written out: as a film's and every
// tool's messages write names (platform::printable), or as the scene reader
// writes them (JSON's escapes).
TEST(ToolNames, NoNameReachesTheTerminalWithAControlLetter) {
  const fs::path dir = tooltest::freshFolder("vellora-tool-names-controls");
  const struct {
    std::string name, shown, sceneShown;
  } names[] = {
      {"a\nE: forged", R"(a\nE: forged)", R"(a\nE: forged)"},
      {"esc\x1b[2J", R"(esc\x1b[2J)", R"(esc\u001b[2J)"},
      {"csi\xc2\x9b" "2J", R"(csi\xc2\x9b2J)", R"(csi\u009b2J)"},             // U+009B
      {"raw\x9b" "2J", R"(raw\x9b2J)", R"(raw\x9b2J)"},                       // the byte alone
      {"gnp.\xe2\x80\xae" "exe", R"(gnp.\xe2\x80\xaeexe)", R"(gnp.\u202eexe)"},  // U+202E
      {"\xe2\x81\xa7" "x\xe2\x80\x8f", R"(\xe2\x81\xa7x\xe2\x80\x8f)", R"(\u2067x\u200f)"},
  };
  const std::string film = R"({"format": "storyloom/1", "meta": {"duration": 2},
      "layers": [{"id": "photo", "image": "NAME", "at": [960, 540], "size": 400}]})";
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> args;  // NAME stands for the name on the command line
    std::string file, text;         // written first: NAME in text spelled as JSON holds it
    bool sceneNames;                // the scene reader writes the name out
    std::string before;             // what the message says before the name
  } cases[] = {
      {"film check", VELLORA_FILM_TOOL, {"check", "f.json"}, "f.json", film, false, "can't read the picture \""},
      {"film render", VELLORA_FILM_TOOL, {"render", "f.json", "--size", "64x36", "--out", "f.png"}, "f.json", film,
       false, "can't read the picture \""},
      {"film export", VELLORA_FILM_TOOL, {"sound", "export", "f.json", "--out", "out"}, "f.json",
       R"({"format": "storyloom/1", "meta": {"duration": 1, "voice": "NAME"}, "layers": []})", false,
       "the voice: can't read the sound file (./"},
      {"film on the command line", VELLORA_FILM_TOOL, {"check", "NAME"}, "", "", false, "no such file: "},
      {"scene picture", VELLORA_SCENE_TOOL, {"check", "s.json"}, "s.json",
       R"({"format": "velloraworld/0", "pieces": [{"name": "p", "picture": "NAME"}]})", true, "picture \""},
      {"scene frames", VELLORA_SCENE_TOOL, {"check", "s.json"}, "s.json",
       R"({"format": "velloraworld/0", "pieces": [{"name": "p", "frames": "NAME"}]})", true, "frames \""},
      {"scene piece", VELLORA_SCENE_TOOL, {"check", "s.json"}, "s.json",
       R"({"format": "velloraworld/0", "pieces": [{"name": "NAME", "picture": "x.png"}]})", true, "pieces[0] (\""},
      {"scene drawing", VELLORA_SCENE_TOOL, {"drawing", "s.json", "NAME", "--out", "d.png"}, "s.json",
       R"({"format": "velloraworld/0", "pieces": []})", false, "no drawing named \""},
      {"host", VELLORA_HOST_TOOL,
       {"render", VELLORA_UNLISTED_BUNDLE, "com.tolvane.vellora.world", "--param",
        "scenefile=" + (dir / "f.json").string(), "--size", "64x36", "--out", "f.png"},
       "f.json", film, false, "can't read the picture \""},
      {"host parameter", VELLORA_HOST_TOOL,
       {"render", VELLORA_BUNDLE, "com.tolvane.vellora.background", "--param", "NAME=1", "--out", "f.png"}, "", "",
       false, "unknown parameter "},
      {"bake", VELLORA_BAKE_TOOL, {"b.json"}, "b.json", R"({"NAME": 1})", false, ""},
      {"bake, its file's name", VELLORA_BAKE_TOOL, {"NAME.json"}, "NAME.json", R"({"nope": 1})", false, ""},
      {"picture", VELLORA_PICTURE_TOOL, {"NAME"}, "", "", false, "unknown picture \""},
      {"sheet", VELLORA_SHEET_TOOL, {"--style", "NAME"}, "", "", false, "unknown style \""},
      {"textrig", VELLORA_TEXTRIG_TOOL, {"--root", "NAME", "--out", "r.png"}, "", "", false, "--root "},
      {"fonts", VELLORA_FONTS_TOOL, {"--suite", "NAME"}, "", "", false, "no such folder: "},
      {"green screen", VELLORA_GREEN_SCREEN_TOOL, {"NAME"}, "", "", false, "OUT.png "},
      {"resgen", VELLORA_RESGEN_TOOL, {"NAME"}, "", "", false, "unexpected argument: "},
  };
  for (const auto& c : cases)
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(c.what) + " " + platform::printable(n.name));
      if (!c.file.empty()) {
        std::string text = c.text;
        if (const std::size_t at = text.find("NAME"); at != std::string::npos) text.replace(at, 4, jsonSpelling(n.name));
        std::string file = c.file;  // a file named by the name itself, too
        if (const std::size_t at = file.find("NAME"); at != std::string::npos) file.replace(at, 4, n.name);
        std::ofstream(dir / file, std::ios::binary) << text;
      }
      std::vector<std::string> args = c.args;
      for (std::string& a : args)
        if (const std::size_t at = a.find("NAME"); at != std::string::npos) a.replace(at, 4, n.name);
      const tooltest::ToolRun run = runTool(c.program, args, dir);
      // Messages: no control letter at all. Standard output besides them
      // (a summary, a cue sheet) is JSON or a sheet of the tool's own: no
      // control letter JSON can spell (a byte that is no UTF-8 it can't, and
      // keeps as the file holds it).
      const std::string shown = c.sceneNames ? n.sceneShown : n.shown;
      int quoting = 0;
      for (const std::string* stream : {&run.out, &run.err})
        for (const std::string& line : linesOf(*stream)) {
          EXPECT_NE(line.rfind("E: forged", 0), 0u) << *stream;
          const bool message = stream == &run.err || line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 ||
                               line.rfind("error: ", 0) == 0 || line.rfind("warning: ", 0) == 0;
          if (message) {
            EXPECT_EQ(controlIn(line), "");
          } else {
            for (std::size_t i = 0; i < line.size();) {
              const platform::TextLetter letter = platform::letterAt(line, i);
              EXPECT_FALSE(letter.control && letter.utf8) << controlIn(line);
              i += letter.size;
            }
          }
          if (message && line.find(c.before + shown) != std::string::npos) ++quoting;
        }
      EXPECT_GE(quoting, 1) << run.out << run.err;
      fs::remove_all(dir / "out");
    }
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
