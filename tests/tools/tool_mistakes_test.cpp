// The smaller tools answer a mistake as the film and scene tools do: one
// line saying what is wrong and pointing at --help, status 2, nothing on
// standard output; --help shows the usage on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

TEST(ToolMistakes, EachToolSaysWhatIsWrongInOneLine) {
  const auto dir = tooltest::freshFolder("vellora-tool-mistakes");
  const struct {
    const char* program;
    const char* name;
    std::vector<tooltest::Refusal> cases;
  } tools[] = {
      {VELLORA_BAKE_TOOL,
       "vellora-bake",
       {{{}, "FRAME.json is needed"},
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--threads", "0", "f.json"}, "--threads 0: a whole number from 1 to 256"},
        {{"--threads"}, "--threads needs a value"},
        {{"a.json", "b.json"}, "unexpected argument: b.json"}}},
      {VELLORA_FONTS_TOOL, "vellora-fonts", {{{"--bogus"}, "unknown option: --bogus"}, {{"--suite"}, "--suite needs a value"}}},
      {VELLORA_TEXTRIG_TOOL,
       "vellora-textrig",
       {{{"--bogus"}, "unknown option: --bogus"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "0x0"}, "--size wants WxH up to 16384x16384"}}},
      {VELLORA_PICTURE_TOOL, "vellora-picture", {{{}, "no picture named"}, {{"shape", "star", "--bogus", "1"}, "unknown option --bogus"}}},
      {VELLORA_SHEET_TOOL, "vellora-sheet", {{{"--bogus"}, "unknown argument --bogus"}, {{"--type", "9"}, "--type is 0..7"}}},
  };
  for (const auto& tool : tools) tooltest::expectUsageMistakes(tool.program, tool.name, tool.cases, dir);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  for (const char* program :
       {VELLORA_BAKE_TOOL, VELLORA_FONTS_TOOL, VELLORA_TEXTRIG_TOOL, VELLORA_PICTURE_TOOL, VELLORA_SHEET_TOOL}) {
    SCOPED_TRACE(program);
    const auto run = runTool(program, {"--help"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
