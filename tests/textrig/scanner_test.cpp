// The text macro's line scanner, literals and spline keyframes.
#include <gtest/gtest.h>

#include "macro/scanner.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace macro;
using textrig_test::TempFile;

// Drives the text macro's scanner with hand-written setting text and compares the tools, inputs,
// literals and spline keys that come back. Tab depth carries meaning in these strings, so
// retabbing one changes what it tests. Raw literals from the scan are passed on to parseLiteral,
// which covers both halves of reading a value. The scan helper records a wrong verdict without
// stopping and still returns its tools, so callers assert that an entry exists before they depend
// on it.
MacroTools scan(const std::string& text, bool expectOk = true) {
  MacroTools tools;
  std::string error;
  EXPECT_EQ(scanSettingText(text, "m.setting", tools, error), expectOk) << error;
  return tools;
}

TEST(TextScanner, ToolsAndInputsByIndentation) {
  const std::string t =
      "{\n\tTools = ordered() {\n"
      "\t\t\t\tA = Background {\r\n"
      "\t\t\t\t\tInputs = {\r\n"
      "\t\t\t\t\t\tWidth = Input { Value = 0.5 },\r\n"           // one line, closing brace kept out
      "\t\t\t\t\t\tCenter = Input { Value = { 0.5, 0.25 }, },\n"  // braced pair
      "\t\t\t\t\t\tName = Input {\n"
      "\t\t\t\t\t\t\tValue = Text { Value = \"a\\\"{b},\\nc\" },\n"  // braces and escapes inside quotes
      "\t\t\t\t\t\t\tExpression = \"Other.Size * 2\",\n"
      "\t\t\t\t\t\t\t}\n"  // seven tabs: does not close
      "\t\t\t\t\t\t},\n"
      "\t\t\t\t\t\tFont = Input { Value = FuID { \"Sans\" }, },\n"
      "\t\t\t\t\t\tSrc = Input {\n"
      "\t\t\t\t\t\t\tSourceOp = \"B\",\n"
      "\t\t\t\t\t\t\tSource = \"Output\",\n"
      "\t\t\t\t\t\t},\n"
      "\t\t\t\t\t\t\tDeep = Input { Value = 1, },\n"  // seven tabs: not an input
      "\t\t\t\t\tShallow = Input { Value = 1, },\n"   // five tabs: not an input
      "\t\t\t\t},\n"
      "\t\t\tNotATool = Merge {\n"      // three tabs
      "\t\t\t\t\tAlsoNot = Merge {\n"   // five tabs
      "\t\t\t\tB = Merge {\n"
      "\t\t\t\t\t\tSize = Input { Value = -2, },\n"
      "\t}\n}\n";
  // Tools open at four tabs and inputs at six, and an input's closing brace counts only at six.
  // That leaves A and B, and B is kept although no four-tab brace closes it.
  const MacroTools tools = scan(t);
  ASSERT_EQ(tools.size(), 2u);
  const MacroTool& a = tools.at("A");
  EXPECT_EQ(a.type, "Background");
  // The five are Width, Center, Name, Font and Src. Deep at seven tabs and Shallow at five are
  // passed over.
  ASSERT_EQ(a.inputs.size(), 5u);
  // A one-line input is cut just before its closing brace, so the space in front of that brace
  // stays in the literal. Where a comma ends the value, as for Center, nothing trails.
  EXPECT_EQ(a.inputs.at("Width").literal, "0.5 ");
  EXPECT_EQ(a.inputs.at("Center").literal, "{ 0.5, 0.25 }");
  const MacroInput& name = a.inputs.at("Name");
  EXPECT_TRUE(name.hasExpression);
  EXPECT_EQ(name.expression, "Other.Size * 2");
  // The scanner hands the literal on with its escapes untouched. The braces, comma and escaped
  // quote inside the string must not end it early.
  EXPECT_EQ(name.literal, "Text { Value = \"a\\\"{b},\\nc\" }");
  EXPECT_EQ(a.inputs.at("Src").sourceTool, "B");
  EXPECT_EQ(a.inputs.at("Src").sourceOutput, "Output");
  EXPECT_EQ(tools.at("B").type, "Merge");
  EXPECT_EQ(tools.at("B").inputs.at("Size").literal, "-2");

  LuaValue v;
  ASSERT_TRUE(parseLiteral(a.inputs.at("Width").literal, v));
  // Kind 1 is a number in x, 2 is a string in text, and 3 is a pair in x and y.
  EXPECT_EQ(v.kind, 1);
  EXPECT_DOUBLE_EQ(v.x, 0.5);
  ASSERT_TRUE(parseLiteral(a.inputs.at("Center").literal, v));
  EXPECT_EQ(v.kind, 3);
  EXPECT_DOUBLE_EQ(v.y, 0.25);
  ASSERT_TRUE(parseLiteral(name.literal, v));
  EXPECT_EQ(v.kind, 2);
  // Only here are the escapes resolved: the escaped quote becomes a plain one and the n escape a
  // real line break.
  EXPECT_EQ(v.text, "a\"{b},\nc");
  // Font is still listed among the inputs; it is the literal parser that refuses a FuID value.
  EXPECT_FALSE(parseLiteral(a.inputs.at("Font").literal, v));
}

TEST(TextScanner, LiteralTable) {
  struct Case {
    const char* text;
    bool ok;
    int kind;
    double x, y;
    const char* str;
  };
  const Case cases[] = {
      {"", false, 0, 0, 0, ""},          {"-1.5e2", true, 1, -150, 0, ""}, {".25", true, 1, 0.25, 0, ""},
      {"{ 3 , 4 }", true, 3, 3, 4, ""},  {"{ 3 }", false, 0, 0, 0, ""},    {"\"a\\tb\"", true, 2, 0, 0, "a\tb"},
      {"Text { Value = \"x\" }", true, 2, 0, 0, "x"}, {"FuID { \"Over\" }", false, 0, 0, 0, ""},
      {"true", false, 0, 0, 0, ""},       {"-", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh value for each case, so the zeros and empty strings in the table also check that
    // fields foreign to the kind keep their defaults.
    LuaValue v;
    EXPECT_EQ(parseLiteral(c.text, v), c.ok) << c.text;
    // A refused literal promises nothing about v, so its fields are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(v.x, c.x) << c.text;
    EXPECT_DOUBLE_EQ(v.y, c.y) << c.text;
    EXPECT_EQ(v.text, c.str) << c.text;
  }
}

TEST(TextScanner, KeyAndHeaderRules) {
  std::string name, type;
  // The 2 is the number of leading tabs. A name may hold digits and underscores, and a type may
  // also hold a dot.
  EXPECT_TRUE(parseSettingHeader("\t\tAb_1 = Fuse.Thing {", 2, name, type));
  EXPECT_EQ(name, "Ab_1");
  EXPECT_EQ(type, "Fuse.Thing");
  // The spacing is strict: these fail for a missing space after the equals sign, a missing space
  // before the brace, and an empty name.
  EXPECT_FALSE(parseSettingHeader("\t\tAb =Merge {", 2, name, type));
  EXPECT_FALSE(parseSettingHeader("\t\tAb = Merge{", 2, name, type));
  EXPECT_FALSE(parseSettingHeader("\t\t = Merge {", 2, name, type));
  // Inside quotes and in the middle of a longer name the key is not found.
  EXPECT_EQ(findSettingKey("X = \"Value = 1\", MyValue = 2, Value = 3", "Value = "), 30u);
  // The escaped quote does not close the string, so the key after it still lies inside quotes.
  EXPECT_FALSE(findSettingKey("\"a\\\"Value = \"", "Value = "));
  size_t close = 0;
  // The input is six characters: a quote, a, b, two backslashes and c. The pair of backslashes
  // becomes one, and close ends up at 6, one past the last character.
  EXPECT_EQ(unquoteSetting("\"ab\\\\c", 0, &close), "ab\\c");
  EXPECT_EQ(close, 6u);  // unterminated: runs to the end
}

TEST(TextScanner, FileErrorsAndTruncation) {
  MacroTools tools;
  std::string error;
  EXPECT_FALSE(scanSettingTools("/nonexistent/x.setting", tools, error));
  EXPECT_EQ(error, "can't read /nonexistent/x.setting");
  // The block itself is well formed, so the error comes from the missing tools alone.
  TempFile empty("{\n\tTools = ordered() {\n\t}\n}\n");
  EXPECT_FALSE(scanSettingTools(empty.path(), tools, error));
  EXPECT_EQ(error, "no tools in " + empty.path());
  // A file cut inside an input block keeps what came before and never fails
  // for it; the open input is left unread.
  const std::string full = textrig_test::macroText(textrig_test::tool("A", "Merge", textrig_test::valueInput("S", "2") +
                                                   textrig_test::exprInput("T", "time * 2")));
  // Nothing is checked in the loop; every seventh cut, from the empty text on, only has to come
  // back without crashing.
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    MacroTools t;
    std::string e;
    scanSettingText(full.substr(0, cut), "m", t, e);
  }
  // The text stops right before T's Expression key, so S is complete and T's block is still open.
  const MacroTools cut = scan(full.substr(0, full.find("Expression")));
  ASSERT_TRUE(cut.count("A"));
  EXPECT_EQ(cut.at("A").inputs.at("S").literal, "2");
  // T stays listed as an input, since at() would throw otherwise, but has no expression.
  EXPECT_FALSE(cut.at("A").inputs.at("T").hasExpression);

  ToolLiterals literals;
  // A marker entry that shows whether a call left the map alone or replaced it.
  literals["Old"].type = "Keep";
  EXPECT_FALSE(readMacroLiterals("/nonexistent/x.setting", literals, error));
  EXPECT_TRUE(literals.count("Old"));
  TempFile good(full);
  ASSERT_TRUE(readMacroLiterals(good.path(), literals, error));
  EXPECT_FALSE(literals.count("Old"));
  EXPECT_TRUE(literals.at("A").inputs.at("T").hasExpression);
  // Literals record that an input has an expression but do not carry its text.
  EXPECT_TRUE(literals.at("A").inputs.at("T").expression.empty());
}

TEST(TextScanner, SplineKeyframes) {
  const std::string text =
      "\t\tMyJitX = BezierSpline {\n\t\t\tSplineColor = { Red = 1 },\n"
      "\t\t\tKeyFrames = { [0] = { 0.25, RH = { 666, 0.25 }, Flags = { Linear = true } }, [2000] = { -1 } }\n"
      "\t\t},\n"
      "\t\tJitY = BezierSpline {\n\t\t\tKeyFrames = {\n\t\t\t\t[0] = { 1 },\n\t\t\t}\n\t\t},\n"
      "\t\tPalR = BezierSpline {\n\t\t\tKeyFrames = { [10] = { 2 }, [20] }\n";
  SplineKeys keys;
  // Seeded keys, each a time and a value, tell a spline that was absent from one that was present
  // but gave no keys.
  keys["PalG"] = {{1, 5}};
  keys["JitY"] = {{1, 5}};
  scanMacroSplineText(text, keys);
  // The spline named MyJitX in the text is filed under JitX.
  ASSERT_EQ(keys["JitX"].size(), 2u);
  // A key's value is the first number in its braces; the RH handle and the Flags after it are
  // skipped.
  EXPECT_DOUBLE_EQ(keys["JitX"][0].value, 0.25);
  EXPECT_DOUBLE_EQ(keys["JitX"][1].time, 2000);
  EXPECT_DOUBLE_EQ(keys["JitX"][1].value, -1);
  EXPECT_TRUE(keys["JitY"].empty());       // one key a line: nothing read
  EXPECT_EQ(keys["PalR"].size(), 1u);      // a [ without { ends the list
  EXPECT_EQ(keys["PalG"].size(), 1u);      // absent: kept
  // Before the first key and after the last, the end values hold.
  EXPECT_DOUBLE_EQ(splineValue(keys, "JitX", -5, 9), 0.25);
  // Halfway from 0 to 2000 on a straight line: 0.25 + 0.5 * (-1 - 0.25) = -0.375. The last
  // argument, 9, is not used while there are keys.
  EXPECT_DOUBLE_EQ(splineValue(keys, "JitX", 1000, 9), -0.375);
  EXPECT_DOUBLE_EQ(splineValue(keys, "JitX", 5000, 9), -1);
  // With an empty key list, or no list at all as for PalB, the fallback argument comes back.
  EXPECT_DOUBLE_EQ(splineValue(keys, "JitY", 0, 9), 9);
  EXPECT_DOUBLE_EQ(splineValue(keys, "PalB", 0, 7), 7);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
