// vellora-picture refuses what it cannot draw with one line and the usage
// status, and writes no picture; what it can draw still gets written.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;


// Rows cover names, numbers and options. Several sit next to a value the other test accepts: mark
// kind 5 is refused where 4 is drawn, and scribble is refused at scale 0.5 but drawn at 10.
TEST(PictureTool, RefusesNonsenseWithOneLine) {
  const auto dir = tooltest::freshFolder("vellora-picture-tool");
  // A positive scale can still be refused, with a message that names the strokes, while zero,
  // negative and non-numeric scales share another. The nan row matters because nan compares false
  // with everything, so a plain "not above 0" test written as scale <= 0 would let it through.
  const std::vector<tooltest::Refusal> cases = {
      {{"mark", "blob", "0"}, "unknown mark kind \"blob\""},
      {{"mark", "5", "0"}, "unknown mark kind \"5\""},
      {{"mark", "-1", "0"}, "unknown mark kind \"-1\""},
      {{"mark", "dot", "3"}, "unknown mark variant \"3\""},
      {{"mark", "dot", "-1"}, "unknown mark variant \"-1\""},
      {{"mark", "arrow", "one"}, "unknown mark variant \"one\""},
      {{"mark", "dot"}, "mark wants KIND VARIANT"},
      {{"strokes", "scribble", "--scale", "0.5"}, "--scale 0.5 draws scribble"},
      {{"strokes", "dots", "--scale", "0.01"}, "--scale 0.01 draws dots"},
      {{"strokes", "spiral", "--scale", "0"}, "--scale wants pixels per unit above 0"},
      {{"strokes", "spiral", "--scale", "-200"}, "--scale wants pixels per unit above 0"},
      {{"strokes", "spiral", "--scale", "big"}, "--scale wants pixels per unit above 0"},
      {{"strokes", "spiral", "--scale", "nan"}, "--scale wants pixels per unit above 0"},
      {{"strokes", "zigzag"}, "unknown strokes \"zigzag\""},
      {{"shape", "blob"}, "unknown shape \"blob\""},
      {{"shape", "star", "--size", "2"}, "--size wants a whole number of pixels"},
      {{"shape", "star", "--size", "64.5"}, "--size wants a whole number of pixels"},
      {{"shape", "star", "--size", "100000"}, "--size wants a whole number of pixels"},
      {{"hand", "middle"}, "hand is left or right"},
      {{"glow", "1", "half", "0"}, "glow wants numbers, not \"half\""},
      {{"glow", "1"}, "glow wants three numbers"},
      {{"tape", "duct"}, "tape is clear or masking"},
      {{"hand", "--back", "grey"}, "--back is dark or light"},
      {{"hand", "--colour", "red"}, "unknown option --colour"},
      {{"hand", "--out"}, "--out wants a value"},
      {{"portrait"}, "unknown picture \"portrait\""},
  };
  // The extra check looks at the folder and not at the run's result, so its parameter stays
  // unnamed.
  tooltest::expectRefusals(VELLORA_PICTURE_TOOL, "vellora-picture", cases, dir, [&](const tooltest::ToolRun&) {
    EXPECT_FALSE(std::filesystem::exists(dir / "picture.png"));
  });
  std::filesystem::remove_all(dir);
}

TEST(PictureTool, DrawsWhatItKnows) {
  const auto dir = tooltest::freshFolder("vellora-picture-tool-ok");
  // Marks are asked for both by name and by number, and options follow the plain arguments, as
  // they do in the refused rows.
  const std::vector<std::string> cases[] = {
      {"mark", "foot-mirrored", "2"}, {"mark", "4", "1"},           {"mark", "dash", "0"},
      {"shape", "star", "--size", "16"}, {"strokes", "scribble", "--scale", "10"}, {"hand", "left"},
      {"glow", "1", "0.5", "0.25", "--back", "light"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += " " + a;
    SCOPED_TRACE("vellora-picture" + shown);
    // The table rows are const, so the output option goes onto a copy.
    std::vector<std::string> withOut = args;
    withOut.insert(withOut.end(), {"--out", "made.png"});
    const auto run = runTool(VELLORA_PICTURE_TOOL, withOut, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    // Asking for the size of a missing file would throw, so a missing picture counts as 0 bytes
    // and fails the same comparison as an empty one.
    EXPECT_GT(std::filesystem::exists(dir / "made.png") ? std::filesystem::file_size(dir / "made.png") : 0u, 0u);
    // Every row writes the same name, so a picture left here would let the next row pass without
    // drawing anything.
    std::filesystem::remove(dir / "made.png");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
