// The vellora-host command run as a user would, against the probe plug-in.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fifo_guard.h"
#include "picture_files.h"
#include "vellora_host/image_io.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

struct RunResult {
  // Stays -1 when the command did not exit by itself, for example after a signal, so it cannot be
  // mistaken for an exit status.
  int code = -1;
  std::string out, err;
};

// Reads the whole file; one that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Gives each test a folder of its own and runs the real program through the shell. Every run
// writes its two output streams to the same two files there, so a result must be taken from
// RunResult and not from the files after a later run.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("vh_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Arguments are ours (build paths and fixed words), quoted for the shell.
  RunResult run(const std::vector<std::string>& args) {
    // Inside single quotes the shell leaves spaces, # and other signs alone, so "f#.png" arrives
    // as written. An argument must not contain a single quote itself, as that would end the
    // quoting.
    std::string cmd = std::string("'") + VH_HOST_EXE + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    RunResult r;
    // std::system returns a wait status, not the exit code, and the code can be taken from it only
    // after a normal exit. If the shell cannot find the program, the result is 127, not -1.
    r.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir / "stdout");
    r.err = slurp(dir / "stderr");
    return r;
  }
  std::string path(const std::string& name) { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CliTest, ListAndDescribe) {
  RunResult r = run({"list", VH_PROBE_BUNDLE});
  ASSERT_EQ(r.code, 0) << r.err;
  // The whole listing is compared: one line per effect with id, label and contexts split by tabs,
  // and the contexts joined by commas.
  EXPECT_EQ(r.out,
            "com.vellora.hostprobe\tHost Probe\tgeneral,filter\n"
            "com.vellora.hostprobe.transition\tHost Probe Transition\ttransition\n");
  r = run({"describe", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"context\": \"filter\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"name\": \"gain\""), std::string::npos);
  EXPECT_NE(r.out.find("\"renderThreadSafety\": \"OfxImageEffectRenderFullySafe\""), std::string::npos);
  EXPECT_NE(r.out.find("\"page\": \"Main\""), std::string::npos);
  // A successful describe leaves stderr empty, so its stdout can be piped on without stray text.
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, RendersFramesToPng) {
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "16x8", "--frames", "2-4", "--param",
               "gain=2", "--press", "poke", "--threads", "3", "--out", path("f#.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The range includes both ends, so 2-4 makes three files and frame 1 must not exist.
  for (int f = 2; f <= 4; ++f) {
    vh::Image img;
    std::string err;
    ASSERT_TRUE(vh::readImageFile(path("f" + std::to_string(f) + ".png"), img, err)) << err;
    EXPECT_EQ(img.width(), 16);
    // The probe writes a quarter of its gain to blue, here 2 / 4 = 0.5. An 8-bit file can only
    // hold 127 or 128 of 255 for it, hence a tolerance of one step.
    EXPECT_NEAR(img.at(0, 0)[2], 0.5f, 1.0f / 255);
  }
  EXPECT_FALSE(fs::exists(path("f1.png")));
}

// What the effect tells its host of a problem is printed, each text once,
// and the run ends with status 1 though the frames are written; its log
// messages stay for --verbose.
TEST_F(CliTest, TheEffectsErrorsArePrintedAndFailTheRun) {
  const std::string b = VH_PROBE_BUNDLE, id = "com.vellora.hostprobe";
  RunResult r = run({"render", b, id, "--size", "16x8", "--param", "steps=7", "--out", path("told.png")});
  EXPECT_EQ(r.code, 1);
  // The probe complains when steps is 7, naming the frame, and still renders. The text is compared
  // whole, so a message printed twice would fail here.
  EXPECT_EQ(r.err, "vellora-host: OfxMessageError: the probe complains at 0\n");
  EXPECT_TRUE(fs::exists(path("told.png")));
  r = run({"render", b, id, "--size", "16x8", "--param", "steps=7", "--frames", "0-1", "--threads", "2", "--out",
           path("told#.png")});
  EXPECT_EQ(r.code, 1);
  // The texts differ by frame number, so both are printed, and in frame order although two threads
  // render.
  EXPECT_EQ(r.err,
            "vellora-host: OfxMessageError: the probe complains at 0\n"
            "vellora-host: OfxMessageError: the probe complains at 1\n");
  r = run({"render", b, id, "--size", "16x8", "--out", path("quiet.png")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  r = run({"render", b, id, "--size", "16x8", "--verbose", "--out", path("loud.png")});
  // Log messages do not change the exit status; only the error messages above do.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("vellora-host: OfxMessageLog: "), std::string::npos) << r.err;
}

// The probe's overlay sets its gain from the pen's x at pen down and at each
// motion: a drag ends with the gain of its last point, before the render.
TEST_F(CliTest, DragsGoThroughTheOverlayInOrderWithTheParameters) {
  const std::string b = VH_PROBE_BUNDLE, id = "com.vellora.hostprobe";
  // The pen ends at x = 200, which gives a gain of 200 / 100 = 2 and replaces the 4 set before it.
  // The second run sets 2 directly as the reference. Both points lie outside the 16 × 8 frame, and
  // the drag must reach the overlay all the same.
  RunResult r = run({"render", b, id, "--size", "16x8", "--param", "gain=4", "--drag", "100,5:200,-3", "--out",
                     path("dragged.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  r = run({"render", b, id, "--size", "16x8", "--param", "gain=2", "--out", path("set.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  vh::Image dragged, set;
  std::string err;
  ASSERT_TRUE(vh::readImageFile(path("dragged.png"), dragged, err)) << err;
  ASSERT_TRUE(vh::readImageFile(path("set.png"), set, err)) << err;
  EXPECT_TRUE(dragged.sameAs(set));
  // A later --param wins over the drag.
  r = run({"render", b, id, "--size", "16x8", "--drag", "100,5:200,-3", "--param", "gain=4", "--out",
           path("after.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(vh::readImageFile(path("after.png"), dragged, err)) << err;
  // The edits are now in the other order, so the gain ends at 4 and the picture must differ from
  // the reference with gain 2.
  EXPECT_FALSE(dragged.sameAs(set));

  r = run({"render", b, "com.vellora.hostprobe.transition", "--drag", "1,1:2,2", "--out", path("t.png")});
  // Status 2 is for a command that does not fit the effect; status 1 is for files or renders that
  // fail.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--drag: com.vellora.hostprobe.transition has no overlay interact"), std::string::npos) << r.err;
}

// The probe's overlay draws a red line from (0, 0) to (gain × 100, 100) and
// "gain" at (10, 20); the overlay picture shows both over the frame.
TEST_F(CliTest, TheOverlayPictureShowsWhatTheOverlayDrew) {
  // With a gain of 1 the line ends at (100, 100), so it runs along x = y and the points to test
  // are easy to name.
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "128x128", "--param", "gain=1",
                     "--out", path("frame.png"), "--overlay", path("overlay.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  vh::Image frame, overlay;
  std::string err;
  ASSERT_TRUE(vh::readImageFile(path("frame.png"), frame, err)) << err;
  ASSERT_TRUE(vh::readImageFile(path("overlay.png"), overlay, err)) << err;
  // The limits leave room for rounding and soft edges, while asking for a nearly pure, opaque red.
  auto red = [](const vh::Image& img, int x, int y) {
    const float* p = img.at(x, y);
    return p[0] > 0.9f && p[1] < 0.1f && p[2] < 0.1f && p[3] > 0.9f;
  };
  // The same points are tested in the plain frame, which proves that --overlay draws into its own
  // picture and leaves --out untouched.
  for (int i : {5, 50, 99}) {
    EXPECT_TRUE(red(overlay, i, i)) << i;
    EXPECT_FALSE(red(frame, i, i)) << i;
  }
  EXPECT_FALSE(red(overlay, 110, 110));  // past the line's end
  EXPECT_FALSE(red(overlay, 60, 20));
  // Counts red pixels in a box of 32 × 10 that starts at the text's position. The line crosses
  // this box from (20, 20) to (29, 29) and would add ten if one pixel wide, so the count must be
  // well above that to prove the text.
  int text = 0;
  for (int y = 20; y < 30; ++y)
    for (int x = 10; x < 42; ++x) text += red(overlay, x, y);
  EXPECT_GT(text, 40);  // "GAIN" in the built-in capitals
  // Everything else is the frame as rendered.
  EXPECT_EQ(overlay.at(120, 5)[0], frame.at(120, 5)[0]);

  // An effect without an overlay is told in one line.
  r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe.transition", "--size", "4x4", "--out", path("t.png"),
           "--overlay", path("t-overlay.png")});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("has no overlay interact"), std::string::npos) << r.err;
}

TEST_F(CliTest, FiltersReadTheirInputPicture) {
  vh::Image in = vh::Image::make(4, 4);
  // Alpha must be set as well as red, because a new picture is not assumed to be opaque.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) in.at(x, y)[0] = 0.25f, in.at(x, y)[3] = 1.0f;
  std::string err;
  ASSERT_TRUE(vh::writePng(path("in.png"), in, err));
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter", "--size", "4x4", "--clip",
               "Source=" + path("in.png"), "--param", "gain=2", "--out", path("o.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  vh::Image out;
  ASSERT_TRUE(vh::readImageFile(path("o.png"), out, err));
  // Red is multiplied by the gain: 0.25 is stored as 64 of 255, and twice that is 128 of 255, or
  // 0.502, within one step of 0.5.
  EXPECT_NEAR(out.at(1, 1)[0], 0.5f, 1.0f / 255);
}

TEST_F(CliTest, EveryErrorIsOneLine) {
  const std::string b = VH_PROBE_BUNDLE, id = "com.vellora.hostprobe", tr = "com.vellora.hostprobe.transition";
  // Two kinds of broken input: a file that is no picture at all, and a real JPEG with a damaged
  // Huffman table, which fails only once decoding has begun and has a message of its own.
  std::ofstream(path("junk.png")) << "junk";
  std::ofstream(path("bad.jpg"), std::ios::binary) << picfiles::badHuffmanTable(picfiles::jpeg(16, 16, 3, false));
  // Code 2 marks a command that is wrong in itself or does not fit the bundle, such as an unknown
  // parameter or a value out of range. Code 1 marks work that failed: a bundle, picture or output
  // file that cannot be used, or a render the effect refused. Scripts can tell the two apart by
  // the status alone.
  struct {
    std::vector<std::string> args;
    int code;
    std::string error;
  } cases[] = {
      {{"render", b, id}, 2, "render needs --out FILE.png"},
      {{"list", path("nothing.ofx.bundle")}, 1, "no such bundle or binary"},
      {{"describe", b, "com.nope"}, 2,
       "unknown effect com.nope (the bundle has: com.vellora.hostprobe, com.vellora.hostprobe.transition)"},
      {{"describe", b, id, "--context", "transition"}, 2, "does not support the transition context"},
      {{"render", b, id, "--param", "volume=1", "--out", path("o.png")}, 2, "unknown parameter volume of " + id},
      {{"render", b, id, "--param", "gain=loud", "--out", path("o.png")}, 2, "--param gain: expected a number"},
      {{"render", b, id, "--param", "gain=9", "--out", path("o.png")}, 2, "--param gain: 9 is outside the range 0..4"},
      {{"render", b, id, "--param", "steps=1.5", "--out", path("o.png")}, 2, "expected an integer"},
      {{"render", b, id, "--press", "gain", "--out", path("o.png")}, 2, "gain is not a push button"},
      {{"render", b, id, "--clip", "Matte=x.png", "--out", path("o.png")}, 2, "unknown input clip Matte"},
      {{"render", b, id, "--clip", "Source=" + path("junk.png"), "--out", path("o.png")}, 1, "cannot read"},
      {{"render", b, id, "--clip", "Source=" + path("bad.jpg"), "--out", path("o.png")}, 1, "damaged JPEG: "},
      {{"render", b, id, "--param", "steps=9", "--out", path("o.png")}, 1,
       "render of frame 0 failed in OfxImageEffectActionRender: kOfxStatErrUnsupported"},
      {{"render", b, id, "--size", "4x4", "--out", path("missing/o.png")}, 1, "cannot write"},
      {{"render", b, id, "--cuda-stream", "--out", path("o.png")}, 2, id + " does not declare CUDA streams"},
      {{"render", b, id, "--frames", "0-4294967296", "--out", path("o#.png")}, 2, "must lie between"},
      {{"render", b, id, "--frames", "-2147483648-2147483647", "--out", path("o#.png")}, 2, "at most 100000 frames"},
      // A failed render names the required clips left without a picture.
      {{"render", b, tr, "--size", "4x4", "--out", path("o.png")}, 1,
       "failed in OfxImageEffectActionRender: kOfxStatFailed; no picture was given for the input clips SourceFrom and "
       "SourceTo (--clip SourceFrom=FILE --clip SourceTo=FILE)"},
      {{"render", b, id, "--out", path("o.tiff")}, 2, "--out: the file name must end in .png, .jpg or .jpeg"},
  };
  for (auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.error << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << "got: " << r.err;
    // Exactly one line break means that the message is ended properly and nothing else was printed
    // beside it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // One check after the loop is enough, since the rows share this output name: no failed run may
  // leave a picture behind, not even one that got as far as rendering.
  EXPECT_FALSE(fs::exists(path("o.png")));
}

// The probe filter copies what lies inside its Source picture and leaves the
// rest transparent: a picture smaller or larger than the frame arrives at its
// own size from the bottom-left corner, never stretched over the frame.
TEST_F(CliTest, ClipsArriveAtTheirOwnSize) {
  // One picture is smaller than the 8 × 6 frame in both directions, the other twice as large.
  for (const auto& [w, h] : {std::pair{4, 2}, std::pair{16, 12}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    vh::Image in = vh::Image::make(w, h);
    // Each pixel carries its own position, x / 16 in red and y / 16 in green. If the 16 × 12
    // picture were squeezed into the frame, pixel (4, 2) would show a red near 0.5 instead of
    // 0.25.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) in.at(x, y)[0] = x / 16.0f, in.at(x, y)[1] = y / 16.0f, in.at(x, y)[3] = 1.0f;
    std::string err;
    ASSERT_TRUE(vh::writePng(path("in.png"), in, err)) << err;
    RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter", "--size", "8x6",
                       "--clip", "Source=" + path("in.png"), "--out", path("o.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    vh::Image out;
    ASSERT_TRUE(vh::readImageFile(path("o.png"), out, err)) << err;
    ASSERT_EQ(out.width(), 8);
    ASSERT_EQ(out.height(), 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const float* p = out.at(x, y);
        // For the 4 × 2 picture this holds for 8 of the 48 pixels, and the other 40 must be
        // transparent. For the larger one it holds everywhere.
        const bool inside = x < w && y < h;
        // Alpha is compared exactly, because 0 and 1 survive 8-bit storage without rounding.
        EXPECT_EQ(p[3], inside ? 1.0f : 0.0f) << x << "," << y;
        if (inside) {
          // Neighbouring pixels differ by 1 / 16, about 16 steps of 255, so a tolerance of one
          // step cannot hide a shift by a pixel.
          EXPECT_NEAR(p[0], x / 16.0f, 1.0f / 255) << x << "," << y;
          EXPECT_NEAR(p[1], y / 16.0f, 1.0f / 255) << x << "," << y;
        }
      }
  }
}

TEST_F(CliTest, OutputKindFollowsTheExtension) {
  const struct {
    const char* name;
    // The first bytes tell which writer ran, whatever the name says. The hex escape in the PNG
    // mark ends before the P, as P is no hex digit.
    std::string magic;
  } cases[] = {{"o.png", "\x89PNG"}, {"o.jpg", "\xFF\xD8\xFF"}, {"o.JPEG", "\xFF\xD8\xFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "16x8", "--out", path(c.name)});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream f(path(c.name), std::ios::binary);
    // The buffer starts as zeros, so a file shorter than the mark cannot match it.
    std::string head(c.magic.size(), '\0');
    f.read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, c.magic);
    vh::Image img;
    std::string err;
    ASSERT_TRUE(vh::readImageFile(path(c.name), img, err)) << err;
    // JPEG is lossy, so the tolerance is three steps here and not the single step used for PNG.
    EXPECT_NEAR(img.at(0, 0)[2], 0.25f, 3.0f / 255);  // the probe's gain / 4
  }
  // Refused before the bundle is even opened: nothing rendered, nothing written.
  RunResult r = run({"render", "no-such.ofx.bundle", "e", "--out", path("o.bmp")});
  // The missing bundle would have given status 1, so status 2 shows that the output name was
  // judged first.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "vellora-host: --out: the file name must end in .png, .jpg or .jpeg, got '" + path("o.bmp") +
                       "' (vellora-host --help shows the usage)\n");
  EXPECT_FALSE(fs::exists(path("o.bmp")));
}

TEST_F(CliTest, HashRunsInTheOutputAreZeroPaddedFrameNumbers) {
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "4x4", "--frames", "7-8", "--out",
                     path("f####_#.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("f0007_7.png")));
  EXPECT_TRUE(fs::exists(path("f0008_8.png")));
  // This name would appear if each # were replaced by the number on its own, instead of each run
  // as a whole.
  EXPECT_FALSE(fs::exists(path("f7777_7.png")));
}

// Over a range of frames the host plays Transition from 0 to 1, as an editing
// application does; a value on the command line holds it, and a single frame
// keeps the parameter's own value.
TEST_F(CliTest, TransitionRunsFromZeroToOneOverTheFrames) {
  // The picture's content does not matter: the transition probe reports in green whether
  // SourceFrom is connected, and in red the value of Transition.
  vh::Image in = vh::Image::make(4, 4);
  std::string err;
  ASSERT_TRUE(vh::writePng(path("in.png"), in, err));
  const std::string b = VH_PROBE_BUNDLE, tr = "com.vellora.hostprobe.transition", from = "SourceFrom=" + path("in.png");
  // The value for a frame is (frame - first) / (last - first): frame 11 of 10-12 gives 1 / 2. A
  // range of one frame has no length to divide by, so "5-5" keeps the parameter's own value of 0,
  // as --time does with a value that was set. The row with two threads expects the same values as
  // the one without.
  const struct {
    std::vector<std::string> args;
    int first, last;
    std::vector<float> want;
  } cases[] = {
      {{"--frames", "0-4"}, 0, 4, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {{"--frames", "10-12"}, 10, 12, {0.0f, 0.5f, 1.0f}},
      {{"--frames", "0-4", "--threads", "2"}, 0, 4, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {{"--frames", "0-2", "--param", "Transition=0.3"}, 0, 2, {0.3f, 0.3f, 0.3f}},
      {{"--frames", "5-5"}, 5, 5, {0.0f}},
      {{"--time", "3", "--param", "Transition=0.6"}, 3, 3, {0.6f}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", b, tr, "--size", "4x4", "--clip", from, "--out", path("t####.png")};
    // The row's options go after the common ones and are given as typed, so a row can choose
    // between --frames and --time.
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    for (int f = c.first; f <= c.last; ++f) {
      char name[32];
      // Has to match the pattern t####.png above: four places, padded with zeros.
      std::snprintf(name, sizeof name, "t%04d.png", f);
      vh::Image out;
      ASSERT_TRUE(vh::readImageFile(path(name), out, err)) << err;
      EXPECT_NEAR(out.at(1, 1)[0], c.want[size_t(f - c.first)], 1.0f / 255) << name;
      EXPECT_EQ(out.at(1, 1)[1], 1.0f) << "SourceFrom is connected";
      // Two rows render the same frames 0 to 4. Removing each file after its check keeps a later
      // row from passing on pictures left by an earlier one.
      fs::remove(path(name));
    }
  }
}

// Frames before 0 are the effect's to judge (an editing host's time line may
// start below 0): the host renders them, names their files by number and
// notes once that they come before 0.
TEST_F(CliTest, NegativeTimesReachTheEffect) {
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "4x4", "--time", "-3", "--out",
                     path("before.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("before.png")));
  // A position of 0 means that the note opens stderr. It is only a note, and the exit status stays
  // 0.
  EXPECT_EQ(r.err.find("vellora-host: note: frame -3 is before 0; "), 0u) << r.err;
  r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "4x4", "--frames", "-2--1", "--out",
           path("f#.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The note names the first frame of the range, -2.
  EXPECT_EQ(r.err.find("vellora-host: note: frame -2 is before 0; "), 0u) << r.err;
  // With a single # there is no padding, so the minus sign goes straight into the file name.
  EXPECT_TRUE(fs::exists(path("f-2.png")));
  EXPECT_TRUE(fs::exists(path("f-1.png")));
}

// A FIFO would block the open until a writer came (the render never started),
// and a folder was reported as "file too large".
TEST_F(CliTest, ClipThatIsNoRegularFileIsRefused) {
  const std::string fifo = path("fifo.png");
  // Both names end in .png, so the refusal must come from the kind of file and not from its
  // extension.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(path("folder.png"));
  for (const std::string& clip : {fifo, path("folder.png")}) {
    SCOPED_TRACE(clip);
    RunResult r;
    // The command runs inside the guard, so a host that waits on the FIFO is reported as a failed
    // check. The lambda fills r by reference for the checks that follow.
    EXPECT_TRUE(fifoguard::finishesAlone(fifo, [&] {
      r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter", "--clip", "Source=" + clip,
               "--out", path("o.png")});
    })) << "blocked on the FIFO";
    EXPECT_EQ(r.code, 1);
    // The whole text is compared, so a FIFO and a folder must give the same reason, each with its
    // own path.
    EXPECT_EQ(r.err, "vellora-host: cannot read clip Source: can't open " + clip + ": not a regular file\n");
    EXPECT_FALSE(fs::exists(path("o.png")));
  }
}

TEST_F(CliTest, HelpDocumentsThreads) {
  RunResult r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--threads N"), std::string::npos);
  EXPECT_NE(r.out.find("identical"), std::string::npos);
  // The limit in the help text must agree with the one that parseCli enforces and names in its
  // error.
  EXPECT_NE(r.out.find("at most 100000 frames per command"), std::string::npos);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
