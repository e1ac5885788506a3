// Every tool answers a command line the same way. Nonsense (an unknown
// command, option or name, a bad number) is one line saying what is wrong and
// pointing at --help, status 2; a file to read that is missing or not a
// regular file, or a folder it can't reach or write in, is one line naming
// it, status 1. Neither prints anything on standard output or writes a file.
// --help prints the usage on standard output, status 0, and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;

// The program is the path to run; the name is what the tool puts in front of its messages and in
// its --help hint.
struct Tool {
  const char* program;
  const char* name;
};

// The paths come from the build as macros. They have to be absolute: runTool changes into the
// test's folder before execv, which searches no PATH, so a relative path would be looked up in
// that empty folder.
const Tool kFilm{VELLORA_FILM_TOOL, "vellora-film"};
const Tool kScene{VELLORA_SCENE_TOOL, "vellora-scene"};
const Tool kHost{VELLORA_HOST_TOOL, "vellora-host"};
const Tool kBake{VELLORA_BAKE_TOOL, "vellora-bake"};
const Tool kSheet{VELLORA_SHEET_TOOL, "vellora-sheet"};
const Tool kPicture{VELLORA_PICTURE_TOOL, "vellora-picture"};
const Tool kTextrig{VELLORA_TEXTRIG_TOOL, "vellora-textrig"};
const Tool kFonts{VELLORA_FONTS_TOOL, "vellora-fonts"};
// The one tool here without the "vellora-" prefix, so a name can't be put together from a common
// beginning.
const Tool kGreen{VELLORA_GREEN_SCREEN_TOOL, "make_green_screen"};
const Tool kResgen{VELLORA_RESGEN_TOOL, "vellora-resgen"};

// Has to be absolute for the same reason as the programs: the files below it are named to tools
// that run in another folder.
const std::string kSource = VELLORA_SOURCE_DIR;

// One table for all the tools, so that they are held to the same form: "<name>: <says>", then the
// hint if the status is 2, and nothing else. Each case gets an empty working folder and must leave
// it empty.
TEST(ToolCommandLines, EachMistakeIsOneLineWithItsStatus) {
  // Files the tools read lie apart from the folder they run in, which must
  // stay empty.
  const fs::path fixtures = tooltest::freshFolder("vellora-tool-lines-fixtures");
  // A regular file that is later used as if it were a folder. The stream is closed at the end of
  // the statement, so the file is complete before a tool runs.
  std::ofstream(fixtures / "afile") << "x";
  // A folder with a picture's name: it passes a check of the ending and must be refused for what
  // it is.
  fs::create_directories(fixtures / "d.png");
  // A path below a regular file can't be created by anyone, not even by a user who may write
  // everywhere, so these cases don't depend on the rights the tests run with. The system's reason
  // for it is "Not a directory".
  const std::string notAFolder = (fixtures / "afile/sheets").string();
  const fs::path dir = tooltest::freshFolder("vellora-tool-lines");

  // Real inputs that load, so that in a case using them the only thing wrong is what the case is
  // about. A broken example would be answered with another message and fail cases that have
  // nothing to do with it.
  const std::string film = kSource + "/examples/explainer/world.json";
  const std::string people = kSource + "/tests/film/films/people.json";
  const std::string list = kSource + "/film/tools/examples/fills.json";
  const std::string stage = kSource + "/examples/stage/world.json";
  const std::string whiteboard = kSource + "/examples/whiteboard/world.json";
  const std::string heatPump = kSource + "/examples/whiteboard/heat-pump.json";
  const std::string cards = kSource + "/tests/cards/card-pictures.json";
  const std::string frame = kSource + "/deduv/tools/examples/sheet.json";
  // The bundle and an effect it holds. Cases for a wrong effect, parameter or button keep the
  // bundle right, so the tool gets as far as looking inside it.
  const std::string bundle = VELLORA_BUNDLE, background = "com.tolvane.vellora.background";
  // Names such as "missing" and "gone.json" are relative, so they are looked up in the empty
  // working folder and can't exist. The expected text is the start of the line and may stop early
  // where the rest is a list or the system's wording, as in "cannot " for /proc/vellora-res. The
  // cases under /proc count on Linux: /proc/version is a file there, so nothing can be made below
  // it. To add a case, give the text after "<name>: " and leave out the --help hint, which is
  // checked from the status.
  const struct {
    Tool tool;
    std::vector<std::string> args;
    int status;
    std::string says;  // the line after "<name>: "
  } cases[] = {
      // vellora-film
      {kFilm, {}, 2, "no command given"},
      {kFilm, {"frame", "x"}, 2, "unknown command: frame"},
      {kFilm, {"render", film, "--size", "0x0", "--out", "a.png"}, 2, "--size 0x0: WxH, each side 1 to 16384"},
      {kFilm, {"render", film, "--look", "kit=nope", "--out", "a.png"}, 2, "--look kit=nope: there's no kit called \"nope\""},
      {kFilm, {"render", film, "--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kFilm, {"render", film, "--out", "a.png", "--ops", "missing/a.json"}, 1, "no such folder: missing"},
      {kFilm, {"render", film, "--out", "a.png", "--resources", "missing"}, 1, "no such folder: missing"},
      {kFilm, {"render", "gone.json", "--out", "a.png"}, 1, "no such file: gone.json"},
      {kFilm, {"check", film, "--kit", "nope"}, 2, "--kit nope: there's no kit called \"nope\""},
      {kFilm, {"titles", film, "--kit", "nope"}, 2, "--kit nope: there's no kit called \"nope\""},
      {kFilm, {"check", "."}, 1, ". is a folder, not a file"},
      {kFilm, {"json", "gone.json"}, 1, "no such file: gone.json"},
      {kFilm, {"json", film, "--out", "missing/f.json"}, 1, "no such folder: missing"},
      {kFilm, {"path", "M 0 0 Q", "--svg", "p.svg"}, 2, "DATA: path command 'Q' is missing numbers"},
      {kFilm, {"path", "M 0 0 L 1 1", "--svg", "missing/p.svg"}, 1, "no such folder: missing"},
      {kFilm, {"kit", "nope"}, 2, "there's no kit called \"nope\""},
      {kFilm, {"kit", "toon", "--folder", "missing"}, 1, "no such folder: missing"},
      {kFilm, {"kit", "toon", "--swatch", "missing/s.png"}, 1, "no such folder: missing"},
      {kFilm, {"kit", "gone.kit.json"}, 1, "no such file: gone.kit.json"},
      {kFilm, {"texture", "nope", "1", "none", "--out", "t"}, 2, "DEDUV nope: not a deduv (white, canvas"},
      {kFilm, {"texture", "kraft", "1", "nope", "--out", "t"}, 2, "CREASE nope: not a crease (none, crease-1"},
      {kFilm, {"texture", "kraft", "1", "none", "--out", "missing/t"}, 1, "no such folder: missing"},
      {kFilm, {"look", "--kit", "nope"}, 2, "--kit nope: there's no kit called \"nope\""},
      {kFilm, {"look", "--kit", "toon", "--look", "{bad"}, 2, "--look: line 1, column 2"},
      {kFilm, {"look", "--kit", "toon", "--folder", "missing"}, 1, "no such folder: missing"},
      {kFilm, {"draw", "gone.json", "--size", "8x8", "--out", "a.png"}, 1, "no such file: gone.json"},
      {kFilm, {"draw", list, "--size", "8x8", "--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kFilm, {"drawing", "gone.json", "--out", "a.png"}, 1, "no such file: gone.json"},
      {kFilm, {"picture", "gone.png", "--out", "a.png"}, 1, "no such file: gone.png"},
      {kFilm, {"text", "hi", "--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kFilm, {"pose", people, "nobody", "--frames", "0-1", "--out", "p"}, 2, "no layer \"nobody\" in " + people},
      {kFilm, {"library", "--sheet", notAFolder}, 1, "can't make the folder " + notAFolder},
      {kFilm, {"sound", "render", "loop:nope", "--out", "a.wav"}, 2, "no loop \"nope\" (loops: water"},
      {kFilm, {"sound", "render", "loop:water", "0", "--out", "a.wav"}, 2,
       "SECONDS 0: a loop is from above 0 to 3600 seconds long"},
      {kFilm, {"sound", "render", "bed:calm", "-1", "--out", "a.wav"}, 2,
       "SECONDS -1: a bed is from above 0 to 3600 seconds long"},
      {kFilm, {"sound", "render", "bed:nope", "--out", "a.wav"}, 2, "no bed \"nope\" (beds: "},
      {kFilm, {"sound", "render", "nope", "--out", "a.wav"}, 2, "no built-in sound \"nope\" (sounds: pop"},
      {kFilm, {"sound", "render", "pop", "--out", "missing/a.wav"}, 1, "no such folder: missing"},
      {kFilm, {"sound", "info", "gone.wav"}, 1, "no such file: gone.wav"},
      {kFilm, {"sound", "export", "gone.json", "--out", "out"}, 1, "no such file: gone.json"},
      {kFilm, {"open", "gone.json"}, 1, "no such file: gone.json"},
      // vellora-scene
      {kScene, {"nope"}, 2, "unknown command: nope"},
      {kScene, {"frame", stage, "--time", "x"}, 2, "--time x: a number"},
      {kScene, {"frame", stage, "--resources", "missing"}, 1, "no such folder: missing"},
      {kScene, {"check", "gone.json"}, 1, "no such file: gone.json"},
      {kScene, {"drawing", whiteboard, "nope", "--out", "a.png"}, 2, "no drawing named \"nope\" in the scene"},
      {kScene, {"drawing", whiteboard, "--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kScene, {"system", heatPump, "nope"}, 2, heatPump + " has no piece called \"nope\" with a \"system\""},
      {kScene, {"card", cards, "nope", "--out", "c"}, 2, "no stage card called \"nope\" (moving, printed, walker)"},
      {kScene, {"stage-demo", "--out", "missing/a.png"}, 1, "no such folder: missing"},
      // vellora-host
      {kHost, {}, 2, "no command given"},
      {kHost, {"draw"}, 2, "unknown command 'draw'"},
      {kHost, {"render", bundle, background, "--time", "soon", "--out", "a.png"}, 2, "--time: expected a number"},
      {kHost, {"describe", bundle, "com.nope"}, 2, "unknown effect com.nope (the bundle has: "},
      {kHost, {"render", bundle, background, "--param", "nope=1", "--size", "8x8", "--out", "a.png"}, 2,
       "unknown parameter nope of " + background},
      {kHost, {"render", bundle, background, "--press", "deduvType", "--size", "8x8", "--out", "a.png"}, 2,
       "deduvType is not a push button"},
      {kHost, {"render", bundle, background, "--size", "8x8", "--out", "missing/a.png"}, 1,
       "cannot write missing/a.png: no such folder: missing"},
      {kHost, {"list", "gone.ofx.bundle"}, 1, "no such bundle or binary: gone.ofx.bundle"},
      // vellora-bake
      {kBake, {}, 2, "FRAME.json is needed"},
      {kBake, {"--bogus"}, 2, "unknown option: --bogus"},
      {kBake, {"--threads", "0", "f.json"}, 2, "--threads 0: a whole number from 1 to 256"},
      {kBake, {"--threads"}, 2, "--threads needs a value"},
      {kBake, {"a.json", "b.json"}, 2, "unexpected argument: b.json"},
      {kBake, {"gone.json"}, 1, "no such file: gone.json"},
      {kBake, {"--resources", "missing", frame}, 1, "no such folder: missing"},
      // vellora-sheet
      {kSheet, {"--bogus"}, 2, "unknown argument --bogus"},
      {kSheet, {"--type", "9"}, 2, "--type is 0..7"},
      {kSheet, {"--style", "nope"}, 2, "unknown style \"nope\""},
      {kSheet, {"--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kSheet, {"--resources", "missing", "--out", "a.png"}, 1, "no such folder: missing"},
      // vellora-picture
      {kPicture, {}, 2, "no picture named"},
      {kPicture, {"nope"}, 2, "unknown picture \"nope\""},
      {kPicture, {"stamp"}, 2, "stamp wants one TEXT"},
      {kPicture, {"shape", "star", "--bogus", "1"}, 2, "unknown option --bogus"},
      {kPicture, {"shape", "star", "--out", "missing/a.png"}, 1, "no such folder: missing"},
      {kPicture, {"tape", "clear", "--resources", "missing"}, 1, "no such folder: missing"},
      // vellora-textrig
      {kTextrig, {"--bogus"}, 2, "unknown option: --bogus"},
      {kTextrig, {"--size"}, 2, "--size needs a value"},
      {kTextrig, {"--size", "0x0"}, 2, "--size wants WxH up to 16384x16384"},
      {kTextrig, {"--time", "soon", "--card", "a.png"}, 2, "--time soon: a frame number"},
      {kTextrig, {"--align", "x", "--card", "a.png"}, 2, "--align x: 0, 1 or 2"},
      {kTextrig, {"--set", "Nope=1"}, 2, "unknown control \"Nope\""},
      {kTextrig, {"--root", "Nope", "--out", "a.png"}, 2, "--root Nope: the macro has no tool of that name"},
      {kTextrig, {"--card", "missing/a.png"}, 1, "no such folder: missing"},
      {kTextrig, {"--resources", "missing", "--dump", "controls"}, 1, "no such folder: missing"},
      // vellora-fonts
      {kFonts, {"--bogus"}, 2, "unknown option: --bogus"},
      {kFonts, {"--suite"}, 2, "--suite needs a value"},
      {kFonts, {"--suite", "missing"}, 1, "no such folder: missing"},
      // make_green_screen
      {kGreen, {}, 2, "OUT.png is needed"},
      {kGreen, {"-x"}, 2, "unknown option: -x"},
      {kGreen, {"a.png", "10x10x"}, 2, "10x10x: WIDTHxHEIGHT, each side 1 to 8192"},
      {kGreen, {"a.png", "8x8", "extra"}, 2, "unexpected argument: extra"},
      {kGreen, {"a.bmp"}, 2, "OUT.png a.bmp: the picture is a PNG"},
      {kGreen, {"missing/a.png"}, 1, "no such folder: missing"},
      // vellora-resgen
      {kResgen, {}, 2, "--out FOLDER is needed"},
      {kResgen, {"--bogus"}, 2, "unknown option: --bogus"},
      {kResgen, {"--out", "o", "extra"}, 2, "unexpected argument: extra"},
      {kResgen, {"--threads", "0", "--out", "o"}, 2, "--threads 0: a whole number from 1 to 256"},
      {kResgen, {"--shrink", "x", "--out", "o"}, 2, "--shrink x: a whole number from 0 to 8"},
      {kResgen, {"--out", "o", "--threads"}, 2, "--threads needs a value"},
      {kResgen, {"--emoji-contact", "r"}, 2, "--emoji-contact needs RESOURCES and OUTFOLDER"},
      // A folder it can't make or write in, before any of the work.
      {kResgen, {"--out", "/proc/version/res"}, 1, "cannot create folder /proc/version/res: Not a directory"},
      {kResgen, {"--out", notAFolder}, 1, "cannot create folder " + notAFolder + ": Not a directory"},
      {kResgen, {"--out", "/proc/vellora-res"}, 1, "cannot "},
      // What stands where a file goes: nothing but a file, a device or a pipe takes it.
      {kFilm, {"json", film, "--out", fixtures.string()}, 1, "cannot write " + fixtures.string() + ": it is a folder"},
      {kFilm, {"path", "M 0 0 L 1 1", "--svg", film}, 2,
       "--svg " + film + ": the picture is an SVG; name it FILE.svg"},
      {kHost, {"render", bundle, background, "--size", "8x8", "--out", fixtures.string() + "/d.png"}, 1,
       "cannot write " + fixtures.string() + "/d.png: it is a folder"},
  };
  // The loop goes on after a failed EXPECT, so one run shows all the cases that differ, up to the
  // first that doesn't print exactly one line.
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    // Lasts until the end of this round and puts the command line, such as "vellora-film kit
    // nope", beside each failure in it.
    SCOPED_TRACE(c.tool.name + shown);
    const tooltest::ToolRun run = runTool(c.tool.program, c.args, dir);
    // A program that can't be started gives 127 and one ended by a signal, such as the alarm
    // runTool sets, gives -1, so neither can pass for a refusal with 1 or 2.
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = run.errLines();
    // Has to be an ASSERT, as the checks below read lines[0], which doesn't exist when nothing was
    // printed. It leaves the whole test, so later cases don't run and the two folders stay behind.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    const std::string start = std::string(c.tool.name) + ": " + c.says;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the line begins with the text.
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    // A mistake points at --help; a file or folder does not.
    const std::string hint = std::string(" (") + c.tool.name + " --help shows the usage)";
    // The size is compared first because the subtraction is unsigned: for a line shorter than the
    // hint it would wrap round, and compare would throw. For "vellora-film: no command given" the
    // text is 30 characters and the hint 38, so a line of 68 is compared from position 30. The ">"
    // also asks for something in front of the hint.
    const bool pointed = lines[0].size() > hint.size() && lines[0].compare(lines[0].size() - hint.size(), hint.size(), hint) == 0;
    // Checked both ways: a mistake without the hint fails, and so does a missing file or folder
    // with it.
    EXPECT_EQ(pointed, c.status == 2) << lines[0];
    // runTool has already removed the two files it kept the output in, so whatever is left was
    // written by the tool. The message is built only when the check fails, which is when there is
    // a first entry for the iterator to point at.
    EXPECT_TRUE(fs::is_empty(dir)) << "written: " << fs::directory_iterator(dir)->path();
    // Emptied and made again after each case, so a file one tool wrongly leaves behind is not
    // blamed on the cases after it.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::remove_all(dir);
  // Kept until all cases are done, since many of them share these files.
  fs::remove_all(fixtures);
}

// Every command and subcommand of every tool, with --help or -h wherever it
// stands: first, last, among the arguments or where a value goes.
TEST(ToolCommandLines, HelpShowsTheUsageOnStandardOutputAndWritesNothing) {
  // The working folder is again the measure of "writes nothing": a tool that took --help for an
  // output name would leave a file called that here.
  const fs::path dir = tooltest::freshFolder("vellora-tool-help");
  const std::string film = kSource + "/examples/explainer/world.json";
  // Help has to win over everything else on the line. Files like x.json don't exist, and "--size
  // 0x0" or an extra argument is status 2 in the test above, yet with -h added each must give 0.
  // In "--out -h" the flag stands where a file name goes and still counts as help. For
  // vellora-film most texts name the command, so the usage shown must cover it; for vellora-scene
  // the tool's name is enough.
  const struct {
    Tool tool;
    std::vector<std::string> args;
    std::string shows;  // in the usage printed
  } cases[] = {
      {kFilm, {"--help"}, "vellora-film library"},
      {kFilm, {"json", film, "--out", "-h"}, "vellora-film json FILE"},
      {kFilm, {"path", "M 0 0", "--help", "--svg", "p.svg"}, "vellora-film path DATA"},
      {kFilm, {"kit", "x.kit.json", "--swatch", "--help"}, "vellora-film kit FILE.kit.json"},
      {kFilm, {"kit", "list", "-h"}, "vellora-film kit list"},
      {kFilm, {"kit", "toon", "--folder", "--help"}, "vellora-film kit NAME"},
      {kFilm, {"draw", "l.json", "--size", "-h", "--out", "a.png"}, "vellora-film draw LIST.json"},
      {kFilm, {"texture", "kraft", "--help"}, "vellora-film texture DEDUV"},
      {kFilm, {"look", "--kit", "--help"}, "vellora-film look --kit"},
      {kFilm, {"drawing", "--help"}, "vellora-film drawing FILE.json"},
      {kFilm, {"picture", "p.png", "--out", "--help"}, "vellora-film picture PATH"},
      {kFilm, {"check", film, "--kit", "-h"}, "vellora-film check FILM"},
      {kFilm, {"render", "--help"}, "vellora-film render FILM"},
      {kFilm, {"render", film, "--frames", "--help", "--out", "a.png"}, "[--jobs N]"},
      {kFilm, {"sound", "--help"}, "vellora-film sound export"},
      {kFilm, {"sound", "export", "--help"}, "vellora-film sound export FILM"},
      {kFilm, {"sound", "export", film, "--out", "-h"}, "vellora-film sound export FILM"},
      {kFilm, {"sound", "info", "-h"}, "vellora-film sound info FILE"},
      {kFilm, {"sound", "render", "pop", "--out", "pop.wav", "--help"}, "vellora-film sound render NAME"},
      {kFilm, {"sound", "list", "--help"}, "vellora-film sound list"},
      {kFilm, {"open", "--help"}, "vellora-film open FILM"},
      {kFilm, {"text", "hi", "--kind", "-h", "--out", "a.png"}, "vellora-film text TEXT"},
      {kFilm, {"titles", film, "--help"}, "vellora-film titles FILM"},
      {kFilm, {"pose", film, "walker", "--frames", "0-1", "--out", "--help"}, "vellora-film pose FILM LAYER"},
      {kFilm, {"library", "--sheet", "--help"}, "vellora-film library"},
      {kScene, {"--help"}, "vellora-scene"},
      {kScene, {"check", "-h"}, "vellora-scene"},
      {kScene, {"view", "x.json", "--times", "--help"}, "vellora-scene"},
      {kScene, {"shots", "x.json", "--help"}, "vellora-scene"},
      {kScene, {"frame", "x.json", "--time", "-h"}, "vellora-scene"},
      {kScene, {"drawing", "x.json", "--out", "a.png", "-h"}, "vellora-scene"},
      {kScene, {"system", "x.json", "--help"}, "vellora-scene"},
      {kScene, {"stage-demo", "--out", "--help"}, "vellora-scene"},
      {kScene, {"card", "x.json", "c", "--out", "-h"}, "vellora-scene"},
      {kHost, {"--help"}, "vellora-host render"},
      {kHost, {"list", "-h"}, "vellora-host list"},
      {kHost, {"describe", "b", "--help"}, "vellora-host describe"},
      {kHost, {"render", "b", "e", "--out", "a.png", "--help"}, "vellora-host render"},
      {kHost, {"render", "b", "e", "--out", "--help"}, "vellora-host render"},
      {kBake, {"--help"}, "vellora-bake"},
      {kBake, {"--threads", "--help", "f.json"}, "vellora-bake"},
      {kBake, {"a.json", "b.json", "-h"}, "vellora-bake"},
      {kSheet, {"--help"}, "vellora-sheet"},
      {kSheet, {"--out", "--help"}, "vellora-sheet"},
      {kPicture, {"--help"}, "vellora-picture"},
      {kPicture, {"shape", "star", "--out", "a.png", "--help"}, "vellora-picture"},
      {kPicture, {"stamp", "--out", "-h"}, "vellora-picture"},
      {kTextrig, {"--help"}, "vellora-textrig"},
      {kTextrig, {"--card", "--help"}, "vellora-textrig"},
      {kTextrig, {"--size", "0x0", "-h"}, "vellora-textrig"},
      {kFonts, {"--help"}, "vellora-fonts"},
      {kFonts, {"--suite", "--help"}, "vellora-fonts"},
      {kGreen, {"--help"}, "make_green_screen"},
      {kGreen, {"a.png", "8x8", "extra", "-h"}, "make_green_screen"},
      {kResgen, {"--help"}, "vellora-resgen --out FOLDER"},
      {kResgen, {"--out", "o", "-h"}, "vellora-resgen --out FOLDER"},
      {kResgen, {"--emoji-library", "--out", "--help"}, "vellora-resgen --emoji-library"},
      {kResgen, {"--emoji-contact", "--help", "o"}, "vellora-resgen --emoji-contact"},
  };
  // As above, the command line goes into the trace, here with the place of the flag, which is
  // often all that sets two cases apart.
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(c.tool.name + shown);
    const tooltest::ToolRun run = runTool(c.tool.program, c.args, dir);
    EXPECT_EQ(run.status, 0);
    // The usage was asked for, so it belongs on standard output; standard error stays empty, the
    // reverse of a mistake.
    EXPECT_EQ(run.err, "");
    // vellora-host prints its name first and then a "Usage:" heading on a line of its own, while
    // the others write "usage: " in front of a command. The choice is made from the output itself,
    // not from the tool in the case.
    const std::string usage = run.out.rfind("vellora-host", 0) == 0 ? "Usage:\n" : "usage: ";
    // Searched for anywhere in the output, because the host's heading is not at the start.
    EXPECT_NE(run.out.find(usage), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    // Unlike in the test above, the folder is not emptied between cases, so after a file is left
    // behind all later cases fail here too. The first failure is the one to look at.
    EXPECT_TRUE(fs::is_empty(dir));
  }
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
