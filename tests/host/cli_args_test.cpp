// Command-line parsing: accepted forms and one-line errors.

#include <gtest/gtest.h>

#include "vellora_host/cli.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Args = std::vector<std::string>;

// Parameters, button presses and drags share one list, edits, in the order they were typed,
// because a later edit may override an earlier one. Clips are kept in a list of their own.
TEST(ParseCli, RenderOptionsKeepTheirOrder) {
  vh::CliOptions o;
  std::string err;
  // Both spellings of an option are mixed here, "--press=go" and "--param a=1". The drag's value
  // starts with a minus sign and must still be read as a value, not as the next option.
  ASSERT_TRUE(vh::parseCli({"render", "B.ofx.bundle", "com.x", "--param", "a=1", "--press=go", "--param=b=x=y",
                            "--clip", "Source=in.png", "--frames", "3-5", "--size", "64x32", "--threads", "4",
                            "--answer", "no", "--context", "filter", "--drag", "-1.5,2:3e1,4", "--out", "f#.png"},
                           o, err))
      << err;
  EXPECT_EQ(o.command, vh::CliOptions::Render);
  EXPECT_EQ(o.bundle, "B.ofx.bundle");
  EXPECT_EQ(o.effect, "com.x");
  ASSERT_EQ(o.edits.size(), 4u);
  EXPECT_EQ(o.edits[1], (std::pair<std::string, std::string>("press", "go")));
  // Only the equals sign after the option's name ends that name, so the value keeps its own two.
  // It is stored whole, not yet split into parameter name and value.
  EXPECT_EQ(o.edits[2].second, "b=x=y");
  // The drag stays as typed: its numbers are checked while parsing, but 3e1 is not rewritten as
  // 30.
  EXPECT_EQ(o.edits[3], (std::pair<std::string, std::string>("drag", "-1.5,2:3e1,4")));
  EXPECT_EQ(o.clips[0], (std::pair<std::string, std::string>("Source", "in.png")));
  EXPECT_EQ(o.frames, (std::pair<int, int>(3, 5)));
  EXPECT_EQ(o.width, 64);
  EXPECT_EQ(o.height, 32);
  EXPECT_EQ(o.threads, 4);
  EXPECT_FALSE(o.answerYes);
  EXPECT_EQ(vh::frameFileName(o.out, 12), "f12.png");
}

TEST(ParseCli, ErrorsSayWhatIsWrong) {
  // Each error is a fragment to be found in the message, so a row may give only its telling part.
  // Ranges count both ends: 0-100000 is 100001 frames, and the full int range is 4294967296, a
  // count that needs more than 32 bits. 4294967296 as an end would become 0 if narrowed to int. An
  // end of twenty nines does not fit 64 bits either and gets the form error instead of the limits.
  struct {
    Args args;
    const char* error;
  } cases[] = {
      {{}, "no command given"},
      {{"draw"}, "unknown command 'draw'"},
      {{"list"}, "list needs BUNDLE"},
      {{"list", "a", "b"}, "unexpected argument 'b'"},
      {{"describe", "a"}, "describe needs BUNDLE and EFFECT"},
      {{"list", "a", "--context", "filter"}, "--context is not an option of list"},
      {{"describe", "a", "e", "--out", "x.png"}, "--out is not an option of describe"},
      {{"describe", "a", "e", "--context", "painting"}, "unknown context 'painting'"},
      {{"render", "a", "e"}, "render needs --out FILE.png"},
      {{"render", "a", "e", "--out"}, "--out needs a value"},
      {{"render", "a", "e", "--bogus", "--out", "o.png"}, "unknown option --bogus"},
      {{"render", "a", "e", "--time", "soon", "--out", "o.png"}, "--time: expected a number, got 'soon'"},
      {{"render", "a", "e", "--frames", "5-2", "--out", "o#.png"}, "--frames: expected A-B"},
      // Numbers past int were once narrowed, and the widest int range overflowed the count.
      {{"render", "a", "e", "--frames", "0-4294967296", "--out", "o#.png"}, "must lie between -2147483648 and"},
      {{"render", "a", "e", "--frames", "-2147483649-0", "--out", "o#.png"}, "must lie between"},
      {{"render", "a", "e", "--frames", "0-99999999999999999999", "--out", "o#.png"}, "--frames: expected A-B"},
      {{"render", "a", "e", "--frames", "-2147483648-2147483647", "--out", "o#.png"},
       "at most 100000 frames per command, got 4294967296"},
      {{"render", "a", "e", "--frames", "0-100000", "--out", "o#.png"}, "got 100001"},
      {{"render", "a", "e", "--time", "1", "--frames", "1-2", "--out", "o#.png"}, "cannot be used together"},
      {{"render", "a", "e", "--frames", "1-3", "--out", "o.png"}, "--out needs a # for the frame number"},
      {{"render", "a", "e", "--frames", "1-3", "--out", "o#.png", "--overlay", "v.png"},
       "--overlay needs a # for the frame number"},
      {{"render", "a", "e", "--out", "o.png", "--overlay", "v.tiff"}, "--overlay: the file name must end in"},
      {{"describe", "a", "e", "--overlay", "v.png"}, "--overlay is not an option of describe"},
      {{"render", "a", "e", "--size", "100", "--out", "o.png"}, "--size: expected WxH"},
      {{"render", "a", "e", "--size", "0x10", "--out", "o.png"}, "--size: expected WxH"},
      {{"render", "a", "e", "--param", "noequals", "--out", "o.png"}, "--param: expected NAME=VALUE"},
      {{"render", "a", "e", "--drag", "1,2", "--out", "o.png"}, "--drag: expected X0,Y0:X1,Y1 with four numbers"},
      {{"render", "a", "e", "--drag", "1,2:3", "--out", "o.png"}, "--drag: expected X0,Y0:X1,Y1"},
      {{"render", "a", "e", "--drag", "1,2:3,nan", "--out", "o.png"}, "--drag: expected X0,Y0:X1,Y1"},
      {{"render", "a", "e", "--drag", "1,2:3,4,5", "--out", "o.png"}, "--drag: expected X0,Y0:X1,Y1"},
      {{"describe", "a", "e", "--drag", "1,2:3,4"}, "--drag is not an option of describe"},
      {{"render", "a", "e", "--clip", "Source=", "--out", "o.png"}, "--clip: expected NAME=FILE"},
      {{"render", "a", "e", "--threads", "0", "--out", "o.png"}, "--threads: expected a whole number from 1 to 64"},
      {{"render", "a", "e", "--answer", "maybe", "--out", "o.png"}, "--answer: expected yes or no"},
      {{"describe", "a", "e", "--cuda"}, "--cuda is not an option of describe"},
      {{"render", "a", "e", "--cuda-stream=1", "--out", "o.png"}, "--cuda-stream takes no value"},
      // Only names the writers know; refused before anything is loaded.
      {{"render", "a", "e", "--out", "o.tif"}, "--out: the file name must end in .png, .jpg or .jpeg, got 'o.tif'"},
      {{"render", "a", "e", "--out", "frame"}, "--out: the file name must end in .png, .jpg or .jpeg"},
      {{"render", "a", "e", "--out", "shots.png/f"}, "--out: the file name must end in .png, .jpg or .jpeg"},
      {{"render", "a", "e", "--out", "o.png.gz"}, "--out: the file name must end in .png, .jpg or .jpeg"},
  };
  for (auto& c : cases) {
    // Options and error text are fresh for each row, so nothing left by the row before can satisfy
    // the checks.
    vh::CliOptions o;
    std::string err;
    EXPECT_FALSE(vh::parseCli(c.args, o, err)) << c.error;
    EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err;
    // The text must hold no line break at all, not even at its end: the caller adds that when
    // printing.
    EXPECT_EQ(err.find('\n'), std::string::npos);
  }
}

TEST(ParseCli, CudaFlags) {
  const struct {
    Args args;
    bool cuda, stream;
  } cases[] = {
      {{"render", "a", "e", "--out", "o.png"}, false, false},
      {{"render", "a", "e", "--cuda", "--out", "o.png"}, true, false},
      {{"render", "a", "e", "--cuda-stream", "--out", "o.png"}, true, true},  // a stream implies CUDA render
      {{"render", "a", "e", "--cuda", "--cuda-stream", "--out", "o.png"}, true, true},
  };
  // The stream flag alone must switch on both fields, so code that reads only cuda still sees a
  // CUDA render.
  for (const auto& c : cases) {
    vh::CliOptions o;
    std::string err;
    ASSERT_TRUE(vh::parseCli(c.args, o, err)) << err;
    EXPECT_EQ(o.cuda, c.cuda);
    EXPECT_EQ(o.cudaStream, c.stream);
  }
  EXPECT_NE(vh::cliHelp().find("--cuda-stream"), std::string::npos);
}

TEST(ParseCli, FrameRangesUpToTheBoundAreTaken) {
  // Apart from the short negative range, each row holds exactly 100000 frames, the most allowed:
  // 2147483647 - 2147383648 + 1. In "-5--1" the first and third dashes are signs and the second
  // separates the ends. The lowest int is written as -2147483647 - 1 because 2147483648 itself
  // does not fit an int.
  const std::pair<std::string, std::pair<int, int>> cases[] = {
      {"0-99999", {0, 99999}},
      {"-5--1", {-5, -1}},
      {"2147383648-2147483647", {2147383648, 2147483647}},
      {"-2147483648--2147383649", {-2147483647 - 1, -2147383649}},
  };
  for (const auto& [text, range] : cases) {
    vh::CliOptions o;
    std::string err;
    ASSERT_TRUE(vh::parseCli({"render", "a", "e", "--frames", text, "--out", "o#.png"}, o, err)) << text << ": " << err;
    EXPECT_EQ(o.frames, range) << text;
  }
}

TEST(ParseCli, OutputNamesOfEveryPictureKindAreTaken) {
  // The extension is compared without regard to case and taken from the file name alone, so the
  // dot in "dir.x" does not count.
  for (const char* out : {"o.png", "o.jpg", "o.jpeg", "O.PNG", "o.JPG", "dir.x/o.Jpeg"}) {
    vh::CliOptions o;
    std::string err;
    EXPECT_TRUE(vh::parseCli({"render", "a", "e", "--out", out}, o, err)) << out << ": " << err;
  }
}

// A run of '#' is the frame number padded with zeros to the run's length.
TEST(FrameFileName, HashRunsAreZeroPaddedFrameNumbers) {
  // The run's length is a least width, never a cut: 12345 in four places stays whole. A minus sign
  // takes one of the places, so -7 in four becomes -007. Each run is replaced by itself, in folder
  // names too, and a pattern without # comes back unchanged.
  const struct {
    const char* pattern;
    int frame;
    const char* name;
  } cases[] = {
      {"f####.png", 7, "f0007.png"},     {"f####.png", 12345, "f12345.png"}, {"f#.png", 12, "f12.png"},
      {"f##.png", 3, "f03.png"},         {"a#b###.png", 5, "a5b005.png"},    {"f####.png", -7, "f-007.png"},
      {"f####.png", 0, "f0000.png"},     {"still.png", 4, "still.png"},      {"##/f##.jpg", 9, "09/f09.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(vh::frameFileName(c.pattern, c.frame), c.name) << c.pattern << " " << c.frame;
}

TEST(ParseCli, HelpWinsAnywhere) {
  vh::CliOptions o;
  std::string err;
  // This line lacks the bundle, the effect and --out, and would be refused for that without
  // --help.
  ASSERT_TRUE(vh::parseCli({"render", "--help"}, o, err));
  EXPECT_EQ(o.command, vh::CliOptions::Help);
  ASSERT_TRUE(vh::parseCli({"--help"}, o, err));
  EXPECT_EQ(o.command, vh::CliOptions::Help);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
