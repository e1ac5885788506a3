// vellora-textrig refuses a control the text macro does not publish, before
// loading anything, instead of setting or printing a name nothing reads.
#include <gtest/gtest.h>

#include "run_tool.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using tooltest::runTool;

// Every case must be refused with nothing on standard output, so a valid --dump beside a bad name
// prints nothing either.
TEST(TextrigTool, RefusesUnknownControls) {
  const auto dir = tooltest::freshFolder("vellora-textrig-tool");
  // Names are case-sensitive: "line1" is unknown though "Line1" is published. A "VT." in front is
  // dropped before the name is reported, so "VT.Typo" is answered as "Typo".
  const std::vector<tooltest::Refusal> cases = {
      {{"--set", "Colour=1"}, "unknown control \"Colour\""},
      {{"--set", "line1=Hi"}, "unknown control \"line1\""},
      {{"--set", "Line1=Hi", "--set", "Nope=2", "--dump", "Line1"}, "unknown control \"Nope\""},
      {{"--dump", "Line1,Typo"}, "unknown control \"Typo\""},
      {{"--dump", "VT.Typo"}, "unknown control \"Typo\""},
      {{"--set", "=1"}, "--set wants CONTROL=VALUE"},
      {{"--set", "Line1"}, "--set wants CONTROL=VALUE"},
      {{"--size", "0x10"}, "--size wants WxH"},
  };
  tooltest::expectRefusals(VELLORA_TEXTRIG_TOOL, "vellora-textrig", cases, dir, [&](const tooltest::ToolRun& run) {
    EXPECT_TRUE(run.out.empty()) << run.out;
  });
  std::filesystem::remove_all(dir);
}

// The accepted side of the same options, without which a tool refusing everything would pass.
TEST(TextrigTool, SetsAndPrintsAPublishedControl) {
  const auto dir = tooltest::freshFolder("vellora-textrig-tool-ok");
  const auto run = runTool(VELLORA_TEXTRIG_TOOL, {"--set", "Line1=Hello there", "--dump", "Line1,VT.Alignment"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // Printed names carry "VT." whether or not the request did: Line1 was asked for bare. Alignment
  // was not set here, so its value is left open.
  EXPECT_NE(run.out.find("VT.Line1 = \"Hello there\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("VT.Alignment = "), std::string::npos) << run.out;
  std::filesystem::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
