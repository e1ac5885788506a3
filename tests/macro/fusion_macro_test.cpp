// The .setting reader: line shapes, depths, repeated tools, file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "macro/fusion_macro.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

// Nesting depth in a .setting file is the number of leading tabs, so the samples below spell out
// depth with this.
std::string tabs(int n) { return std::string(size_t(n), '\t'); }

// The number passed to parseAssignLine is the depth in tabs. The shape is strict: a name, one
// space either side of the equals sign, a one-word type, a space and the brace. A quoted field
// needs its closing quote and stops at the first one; a value may be a whole braced pair, or run
// to the line's end with trailing blanks cut.
TEST(FusionMacroReader, LineShapes) {
  EXPECT_EQ(parseAssignLine("\t\t\t\tLoader1 = Loader {", 4)->second, "Loader");
  EXPECT_EQ(parseAssignLine("Size = Input { Value = 1.2, },", 0)->first, "Size");
  EXPECT_FALSE(parseAssignLine("Inputs = ordered() {", 0));
  EXPECT_FALSE(parseAssignLine("A =B {", 0));
  EXPECT_FALSE(parseAssignLine(" = Input {", 0));
  EXPECT_FALSE(parseAssignLine("A = Input{", 0));
  EXPECT_EQ(quotedField("x = Input { Expression = \"iif(time > 5, 1, 0)\", },", "Expression"), "iif(time > 5, 1, 0)");
  EXPECT_EQ(quotedField("Expression = \"a", "Expression"), "");
  EXPECT_EQ(quotedField("Expression = \"a\"b\"", "Expression"), "a");
  EXPECT_EQ(valueField("Size = Input { Value = 1.2, },"), "1.2");
  EXPECT_EQ(valueField("Center = Input { Value = { 0.5, 0.5 }, },"), "{ 0.5, 0.5 }");
  EXPECT_EQ(valueField("Center = Input { Value = 3   "), "3");
  EXPECT_EQ(valueField("no value here"), "");
}

// A lower-case "setting:" prefix goes, backslashes turn into slashes and leading slashes are
// dropped. Doubled forward slashes further in stay, and "Setting:" with a capital is left as part
// of the name.
TEST(FusionMacroReader, FileNames) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"setting:..\\\\poses\\\\a.png", "../poses/a.png"},
      {"/poses/a.png", "poses/a.png"},
      {"\\\\\\poses//a.png", "poses//a.png"},
      {"Setting:x.png", "Setting:x.png"},
      {"plain.png", "plain.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseMacroFileName(c.in), c.out) << c.in;
}

// One macro exercising each row of the reader's table.
std::string sampleMacro(const char* eol) {
  // Tools sit at 4 tabs, their inputs at 6 and an input's body at 7; lines at other depths probe
  // what the reader ignores. The four backslashes in the first Loader's file name must come out as
  // a single slash.
  const std::string lines[] = {
      "{",
      tabs(1) + "Tools = ordered() {",
      tabs(2) + "Filename = \"early.png\",",  // before any tool: ignored
      tabs(4) + "Load = Loader {",
      tabs(5) + "Clips = {",
      tabs(7) + "Filename = \"setting:poses\\\\\\\\p01.png\",",
      tabs(5) + "},",
      tabs(6) + "Blend = Input { Value = 0.25, Expression = \"time / 2\", },",
      tabs(6) + "Blend = Input { Value = 0.5, },",
      tabs(6) + "Center = Input { Value = { 0.2, 0.8 }, },",
      tabs(6) + "Image = Input {",
      tabs(7) + "SourceOp = \"Other\",",
      tabs(8) + "SourceOp = \"Deeper\",",
      tabs(7) + "}",
      tabs(7) + "Value = 9,",
      tabs(6) + "},",
      tabs(6) + "After = Input { Value = 1, },",
      tabs(4) + "Sw = Switch {",
      tabs(6) + "Input10 = Input { SourceOp = \"Load\", },",
      tabs(6) + "Input2 = Input { SourceOp = \"Load\", },",
      tabs(4) + "Load = Merge {",
      tabs(6) + "Extra = Input { Value = 3, },",
      tabs(6) + "Filename = \"/second.png\",",
      "}",
  };
  // The same lines are joined with either ending, so both runs must give identical results.
  std::string text;
  for (const std::string& l : lines) text += l + eol;
  return text;
}

TEST(FusionMacroReader, ReadsToolsInputsAndFiles) {
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
    FusionMacro m;
    ASSERT_TRUE(readSettingText(sampleMacro(eol), "mem", m)) << m.error;
    // Three tool lines but two tools, since Load appears twice and the second adds to the first.
    ASSERT_EQ(m.tools.size(), 2u);
    const FusionTool* load = findTool(m, "Load");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->type, "Merge");  // the later type wins, inputs and files accumulate
    // The depth-6 Filename line matched no row above it, so it is taken too.
    EXPECT_EQ(load->files, (std::vector<std::string>{"poses/p01.png", "second.png"}));
    const FusionInput* blend = findInputText(m, "Load", "Blend");
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend->value, "0.5");
    EXPECT_EQ(blend->expression, "");  // a later one-line input clears the expression
    EXPECT_EQ(findInputText(m, "Load", "Center")->value, "{ 0.2, 0.8 }");
    EXPECT_EQ(inputSource(m, "Load", "Image"), "Other");  // depth 8 ignored
    EXPECT_EQ(findInputText(m, "Load", "Image")->value, "");  // body values ignored
    // Shows that the brace at depth 6 closed the Image block: an input after it is read as an
    // input again.
    EXPECT_TRUE(findInputText(m, "Load", "After"));
    // Stands under the second Load line, yet is found beside the inputs of the first.
    EXPECT_TRUE(findInputText(m, "Load", "Extra"));
    EXPECT_EQ(inputSource(m, "Sw", "Input2"), "Load");
    // Names sort as text, '1' before '2', so Input10 comes ahead of Input2. Code that needs a
    // Switch's inputs in number order can't rely on walking this map.
    EXPECT_EQ(m.tools.at("Sw").inputs.begin()->first, "Input10");  // byte order
    EXPECT_EQ(inputSource(m, "Nope", "Input2"), "");
    EXPECT_FALSE(findInputText(m, "Sw", "Input3"));
  }
}

// The second file name is at depth 3, shallower than the tool's own line, and still goes to L.
// Files keep the order in which they were read.
TEST(FusionMacroReader, SecondFilenameLineAtDepthSix) {
  FusionMacro m;
  ASSERT_TRUE(readSettingText(tabs(4) + "L = Loader {\n" + tabs(6) + "Filename = \"/b.png\",\n" + tabs(3) +
                                  "Filename = \"c\\\\d.png\",\n",
                              "mem", m));
  EXPECT_EQ(m.tools.at("L").files, (std::vector<std::string>{"b.png", "c/d.png"}));
}

TEST(FusionMacroReader, BlockEndsOnlyAtDepthSix) {
  FusionMacro m;
  // The brace at depth 7 must leave the block open, so "Kept" is read; the one at depth 6 closes
  // it, so the last SourceOp belongs to no input.
  const std::string text = tabs(4) + "T = Merge {\n" + tabs(6) + "A = Input {\n" + tabs(7) + "}\n" + tabs(7) +
                           "SourceOp = \"Kept\",\n" + tabs(6) + "}\n" + tabs(7) + "SourceOp = \"Dropped\",\n";
  ASSERT_TRUE(readSettingText(text, "mem", m));
  EXPECT_EQ(inputSource(m, "T", "A"), "Kept");
}

TEST(FusionMacroReader, Failures) {
  FusionMacro spaces;
  // Four spaces are not four tabs, so this line opens no tool, and a text without tools is a
  // failure that names its source.
  EXPECT_FALSE(readSettingText("    L = Loader {\n", "x.setting", spaces));
  EXPECT_EQ(spaces.error, "no tools in x.setting");
  FusionMacro lone;  // a lone carriage return stays in the line: no tool shape
  EXPECT_FALSE(readSettingText(tabs(4) + "L = Loader\r{\n", "y", lone));

  const auto dir = std::filesystem::temp_directory_path();
  const std::string empty = (dir / "vellora-empty.setting").string();
  // Opening for writing and closing at once leaves a file of zero bytes: readable, but with no
  // tools in it.
  std::ofstream(empty).close();
  FusionMacro e;
  EXPECT_FALSE(readSettingFile(empty, e));
  EXPECT_EQ(e.error, "no tools in " + empty);
  // With the file gone, the same path must now give the other message, which tells an unreadable
  // file from an empty one.
  std::remove(empty.c_str());
  FusionMacro missing;
  EXPECT_FALSE(readSettingFile(empty, missing));
  EXPECT_EQ(missing.error, "can't read " + empty);
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
