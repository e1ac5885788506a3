// vellora-film on a bad command line says what is wrong in one line, then
// points at --help and exits 2, before reading or writing anything; --help
// shows the usage on standard output. A film with no sound says so when its
// sound is exported.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

// These paths are fixed at build time and handed to a tool that runs inside a scratch folder, so a
// relative one would be looked up from the wrong place.
const std::filesystem::path kFilms = VELLORA_FILMS_DIR;
const std::filesystem::path kExamples = VELLORA_FILM_EXAMPLES_DIR;

// Each row pairs a command line with the text its complaint should carry. Where a row could be
// refused on several grounds, the text also fixes which check speaks.
TEST(FilmUsage, MistakesSayWhatIsWrongThenShowTheUsage) {
  // The emptiness check at the end relies on this folder starting out empty, and on relative names
  // such as a.png landing in it.
  const auto dir = tooltest::freshFolder("vellora-film-usage");
  // This film exists, so a row that uses it is refused for its options and not for a missing file.
  // The drawing row does the opposite: d.json isn't in the folder, yet the complaint must be about
  // --view, which shows that options are checked before files are opened.
  const std::string film = (kFilms / "people.json").string();
  const std::string list = (kExamples / "fills.json").string();
  // Limits differ by command: 8x8 is a fine size for draw, whose rows go on to complain about
  // something else, but too small for pose, which starts at 16. Sizes are tried on both sides of
  // the range, 0x0 and 99999x99999. Frames 0-2 into a plain a.png are refused because three
  // pictures can't share one name.
  const std::vector<tooltest::Refusal> cases = {
      {{}, "no command given"},
      {{"frame", "x"}, "unknown command: frame"},
      {{"render"}, "missing arguments to render"},
      {{"render", film, "--bogus"}, "unknown option: --bogus"},
      {{"render", film, "--out", "a.png", "extra"}, "unexpected argument: extra"},
      {{"render", film, "--out"}, "--out needs a value"},
      {{"render", film}, "--out FILE.png is needed"},
      {{"render", film, "--size", "0x0", "--out", "a.png"}, "--size 0x0: WxH, each side 1 to 16384"},
      {{"render", film, "--size", "99999x99999", "--out", "a.png"}, "--size 99999x99999: WxH, each side 1 to 16384"},
      {{"render", film, "--frames", "5", "--out", "a.png"}, "--frames 5: a range A-B is needed (5-5 for one frame)"},
      {{"render", film, "--frames", "5-2", "--out", "a.png"}, "--frames 5-2: A-B"},
      {{"render", film, "--time", "-1", "--out", "a.png"}, "--time -1: the time is from 0 seconds on"},
      {{"render", film, "--time", "soon", "--out", "a.png"}, "--time soon: a number of seconds"},
      {{"render", film, "--time", "1", "--frames", "0-1", "--out", "a.png"}, "--time and --frames"},
      {{"render", film, "--out", "a.bmp"}, "--out a.bmp: the picture is a PNG"},
      {{"render", film, "--frames", "0-2", "--out", "a.png"}, "--out and --ops need a #"},
      {{"render", film, "--look", "nonsense", "--out", "a.png"}, "--look nonsense: not a look option"},
      {{"draw", list, "--out", "a.png"}, "--size WxH is needed"},
      {{"draw", list, "--size", "8x8"}, "--out FILE.png is needed"},
      {{"draw", list, "--size", "8x8", "--out", "a.bmp"}, "--out a.bmp: the picture is a PNG"},
      {{"draw", list, "--size", "8x8", "--threads", "0", "--out", "a.png"}, "--threads 0:"},
      {{"text", "hi", "--out", "a.jpg"}, "--out a.jpg: the picture is a PNG"},
      {{"text", "hi", "--kind", "7", "--out", "a.png"}, "--kind 7:"},
      {{"drawing", "d.json", "--view", "top", "--out", "a.png"}, "--view top:"},
      {{"pose", film, "walker", "--frames", "3", "--out", "p"}, "--frames 3: a range A-B is needed"},
      {{"pose", film, "walker", "--out", "p"}, "--frames A-B is needed"},
      {{"pose", film, "walker", "--frames", "0-1", "--size", "8x8", "--out", "p"}, "--size 8x8: WxH, each side 16 to"},
      {{"kit", "list", "--folder", "x"}, "unknown option: --folder"},
      {{"kit", "paper", "--swatch", "s.bmp"}, "--swatch s.bmp: the picture is a PNG"},
      {{"texture", "paper", "9", "none", "--out", "t"}, "AMOUNT 9:"},
      {{"look", "--look", "{}"}, "--kit NAME is needed"},
      {{"check", film, "--kit"}, "--kit needs a value"},
      {{"titles"}, "missing arguments to titles"},
      {{"sound", "export"}, "missing arguments to sound export"},
      {{"sound", "play", "x"}, "unknown sound command: play"},
      {{"sound", "list", "x"}, "unexpected argument: x"},
      {{"sound", "render", "click"}, "--out FILE.wav is needed"},
      {{"library", "--size", "3"}, "unknown option: --size"},
  };
  tooltest::expectUsageMistakes(VELLORA_FILM_TOOL, "vellora-film", cases, dir);
  // Refused before anything was drawn or written.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// A film that can't be read is one line and status 1, not a problem panel or
// the film's summary; a folder that can't be written is named with its
// reason, and a sound export that fails prints no cue sheet.
TEST(FilmUsage, FilesItCantReadOrWriteAreSaidInOneLine) {
  const auto dir = tooltest::freshFolder("vellora-film-files");
  // Unlike the gone.json rows, this film can be read, so the write checks further down can only
  // fail on where the output goes.
  const std::string film = std::string(VELLORA_EXAMPLES_DIR) + "/explainer/world.json";
  // The tool runs in the scratch folder, so "." is a path that exists but is a folder, and it gets
  // a different message from a missing file.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"check", "gone.json"}, "vellora-film: no such file: gone.json"},
      {{"render", "gone.json", "--out", "a.png"}, "vellora-film: no such file: gone.json"},
      {{"titles", "."}, "vellora-film: . is a folder, not a file"},
      {{"sound", "export", "gone.json"}, "vellora-film: no such file: gone.json"},
      {{"pose", "gone.json", "walker", "--frames", "0-1", "--out", "p"}, "vellora-film: no such file: gone.json"},
  };
  for (const auto& c : cases) {
    // Taking the first argument is fine only while every row has one; an empty row would read past
    // the end of the vector.
    SCOPED_TRACE(c.args[0]);
    const auto run = runTool(VELLORA_FILM_TOOL, c.args, dir);
    // Status 1 means the command line was sound but a file failed it; mistakes in the command line
    // itself give 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole error output is compared, newline included, so a pointer to --help or any second
    // line would fail here.
    EXPECT_EQ(run.err, std::string(c.says) + "\n");
  }
  // Rows that named an output, a.png or p, must not have left one behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // /sys refuses new files even to root: the folder is there but not writable.
  if (::access("/sys", F_OK) == 0 && ::access("/sys/vellora-probe", F_OK) != 0) {
    auto run = runTool(VELLORA_FILM_TOOL, {"render", film, "--size", "32x18", "--out", "/sys/a.png"}, dir);
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    // The folder is there, so calling it missing would mislead the user. The message has to name
    // /sys without blaming its absence.
    EXPECT_EQ(run.err.find("no such folder"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/sys"), std::string::npos) << run.err;
    // For sound export, --out is the folder that receives the tracks, so /sys itself is passed
    // here and not a file name inside it.
    run = runTool(VELLORA_FILM_TOOL, {"sound", "export", film, "--out", "/sys"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "a cue sheet for tracks that were not written";
    EXPECT_EQ(run.err.find("no such folder"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/sys"), std::string::npos) << run.err;
  }
  // /proc refuses new files with "No such file or directory", though it is there.
  struct stat proc {};
  // Systems without a /proc folder skip this block. The stat call comes first because S_ISDIR
  // means nothing until st_mode has been filled in.
  if (::stat("/proc", &proc) == 0 && S_ISDIR(proc.st_mode) && ::access("/proc/a.png", F_OK) != 0) {
    auto run = runTool(VELLORA_FILM_TOOL, {"render", film, "--size", "32x18", "--out", "/proc/a.png"}, dir);
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can only match at the very start, so this reads as
    // "begins with the tool's name".
    EXPECT_EQ(run.err.rfind("vellora-film: ", 0), 0u) << run.err;
    // The match ends at the opening bracket, so the reason given inside it is left open.
    EXPECT_NE(run.err.find("cannot write /proc/a.png: the folder /proc can't be written ("), std::string::npos)
        << run.err;
    // The same wording is expected when a sound is written as when a picture is, so both commands
    // must report an unwritable folder alike.
    run = runTool(VELLORA_FILM_TOOL, {"sound", "render", "pop", "--out", "/proc/pop.wav"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write /proc/pop.wav: the folder /proc can't be written ("), std::string::npos)
        << run.err;
  }
  std::filesystem::remove_all(dir);
}

// Frames that all lie past the film's end are a mistake; a range that runs
// past it is drawn whole, with a warning.
TEST(FilmUsage, FramesPastTheFilmsEndAreSaid) {
  const auto dir = tooltest::freshFolder("vellora-film-past-end");
  const std::string film = std::string(VELLORA_EXAMPLES_DIR) + "/explainer/world.json";
  // Both ends of the range lie far past the last frame, so nothing in it belongs to the film. The
  // film must be read to learn that, yet the run ends with status 2, like any other bad option.
  auto run = runTool(VELLORA_FILM_TOOL, {"render", film, "--frames", "5000-5001", "--out", "f-#.png"}, dir);
  EXPECT_EQ(run.status, 2);
  ASSERT_EQ(run.errLines().size(), 1u) << run.err;
  // The last frame follows from the length: frame 163 starts at 163 / 24 = 6.79 s, inside the
  // film, while 164 would start at 6.83 s, after its end at 6.8 s.
  EXPECT_EQ(run.err.rfind("vellora-film: --frames 5000-5001: the film is 6.8 s long (its last frame is 163 at 24 fps)", 0),
            0u)
      << run.err;
  run = runTool(VELLORA_FILM_TOOL, {"render", film, "--time", "7", "--out", "t.png"}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--time 7: the film is 6.8 s long"), std::string::npos) << run.err;
  // Neither refused run may leave a picture. This has to be checked before the next run, which
  // does write some.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // Frames 162 and 163 are in the film, 164 and 165 are past it. All four numbers have three
  // digits, so f-### needs no zero padding and the names can be rebuilt below with to_string.
  run = runTool(VELLORA_FILM_TOOL, {"render", film, "--frames", "162-165", "--size", "32x18", "--out", "f-###.png"},
                dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // The warning goes to the error output although the run succeeds. If nothing was printed, at(0)
  // throws, which GoogleTest reports as a failure instead of reading past the end.
  EXPECT_EQ(run.errLines().at(0),
            "vellora-film: --frames 162-165 runs past the end: the film is 6.8 s long (its last frame is 163 at 24 "
            "fps); the frames after it are drawn all the same");
  for (int f = 162; f <= 165; ++f) EXPECT_TRUE(std::filesystem::exists(dir / ("f-" + std::to_string(f) + ".png")));
  std::filesystem::remove_all(dir);
}

TEST(FilmUsage, HelpShowsTheUsageOnStandardOutput) {
  const auto dir = tooltest::freshFolder("vellora-film-help");
  // Help wins wherever it stands, even after complete arguments. film.json doesn't exist in the
  // folder, so the render row also shows that help is answered before any file is opened.
  const struct {
    std::vector<std::string> args;
    const char* shows;     // a usage line shown
    const char* notShown;  // one of another command, when only the command's usage is shown
  } cases[] = {
      {{"--help"}, "vellora-film json FILE", nullptr},
      {{"-h"}, "vellora-film library", nullptr},
      {{"render", "--help"}, "vellora-film render FILM", "vellora-film json"},
      {{"sound", "-h"}, "vellora-film sound list", "vellora-film render"},
      {{"render", "film.json", "--out", "a.png", "--help"}, "vellora-film render FILM", "vellora-film json"},
      {{"text", "hi", "--help"}, "vellora-film text TEXT", "vellora-film json"},
  };
  for (const auto& c : cases) {
    // The second argument is added because several rows begin with the same command.
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const auto run = runTool(VELLORA_FILM_TOOL, c.args, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: vellora-film ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    // Rows that ask for the whole usage hold a null pointer here, which must not be passed to
    // find.
    if (c.notShown) {
      EXPECT_EQ(run.out.find(c.notShown), std::string::npos) << run.out;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(FilmUsage, SoundExportOfASilentFilmSaysSo) {
  const auto dir = tooltest::freshFolder("vellora-film-silent");
  // The two films pull apart silence and failure: one has no sound and succeeds, the other has
  // sound and fails.
  const struct {
    const char* film;
    bool silent;
    int status;  // overlays.json asks for a voice file the fixtures don't hold
  } cases[] = {{"appear-leave.json", true, 0}, {"overlays.json", false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.film);
    // Each film gets its own output folder, named after the film file, so a voice.wav left by the
    // first can't satisfy the check for the second.
    const auto out = dir / c.film;
    const auto run =
        runTool(VELLORA_FILM_TOOL, {"sound", "export", (kFilms / c.film).string(), "--out", out.string()}, dir);
    // Silence is still the film's sound: the tracks are written and the export succeeds.
    EXPECT_EQ(run.status, c.status) << run.err;
    // This holds for the failing film too: a voice file that can't be found changes the status but
    // doesn't keep the track from being written.
    EXPECT_TRUE(std::filesystem::exists(out / "voice.wav"));
    // Comparing with the flag tests both directions: the silent film must say so, and the film
    // with sound must not.
    EXPECT_EQ(run.err.find("has no sound") != std::string::npos, c.silent) << run.err;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
