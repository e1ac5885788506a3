// vellora-sheet refuses a sheet it has no such setting for with one line and
// the usage status, instead of drawing some other sheet.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

TEST(SheetTool, RefusesNonsenseWithOneLine) {
  const auto dir = tooltest::freshFolder("vellora-sheet-tool");
  const std::vector<tooltest::Refusal> cases = {
      {{"--type", "8"}, "--type is 0..7, not \"8\""},
      {{"--type", "-1"}, "--type is 0..7, not \"-1\""},
      {{"--type", "kraft"}, "--type is 0..7, not \"kraft\""},
      {{"--overlay", "3"}, "--overlay is 0..2, not \"3\""},
      {{"--texture", "-0.5"}, "--texture is an amount from 0 to 2"},
      {{"--texture", "nan"}, "--texture is an amount from 0 to 2"},
      {{"--style", "ruledd"}, "unknown style \"ruledd\""},
      {{"--size", "0x10"}, "--size wants WxH"},
      {{"--colour", "red"}, "unknown argument --colour"},
      {{"--out"}, "--out wants a value"},
  };
  tooltest::expectRefusals(VELLORA_SHEET_TOOL, "vellora-sheet", cases, dir, [&](const tooltest::ToolRun&) {
    EXPECT_FALSE(std::filesystem::exists(dir / "sheet.png"));
  });
  // What it knows it draws.
  const auto run = runTool(VELLORA_SHEET_TOOL, {"--style", "grid", "--type", "7", "--overlay", "2", "--texture", "2",
                                                "--size", "64x36"},
                           dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "sheet.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
