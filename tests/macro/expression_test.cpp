// The expression evaluator: values, precedence, NaN rules, every error text.
#include <gtest/gtest.h>

#include <cmath>

#include "macro/expression.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

// The surroundings that eval and the macro test below compute in. Control i holds 100 + i, so a
// result tells which index was read: Controls.TintAmount giving 109 means index 9. Adding or
// reordering controls shifts those expected numbers.
ExprEnv sampleEnv() {
  ExprEnv env;
  env.time = 12;
  env.renderStart = 0;
  env.renderEnd = 29;
  env.width = 1920;
  env.height = 1080;
  for (int i = 0; i < kControlCount; ++i) env.controls[i] = 100 + i;
  return env;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and don't
// compile in a function that returns one. A text that fails to compile is therefore reported with
// its error and evaluation still goes on.
ExprValue eval(const std::string& text) {
  CompiledInput in;
  std::string error;
  EXPECT_TRUE(compileExpression(text, in, error)) << text << ": " << error;
  return evalInput(in, sampleEnv());
}

// The less obvious rows: % follows the divisor's sign, so -7 % 3 is -7 + 9 = 2 where fmod gives
// -1. Powers group from the right and bind tighter than minus, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512.
// Comparisons group from the left, so 3 < 2 < 1 is 0 < 1 = 1. NaN counts as true in iif, and, not;
// "and" and "or" give 1 or 0, not an operand.
TEST(Expression, Values) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1 + 2 * 3", 7},         {"(1 + 2) * 3", 9},     {"7 % 3", 1},          {"-7 % 3", 2},
      {"fmod(-7, 3)", -1},      {"7 % -3", -2},         {"- 2 ^ 2", -4},       {"2 ^ 3 ^ 2", 512},
      {"2 ^ -1", 0.5},          {"1 and 5", 1},         {"0 or 0", 0},         {"not 3", 0},
      {"not 0", 1},             {"0 or 7", 1},          {"3 ~= 3", 0},         {"3 != 3", 0},
      {"1 < 2 < 3", 1},         {"3 < 2 < 1", 1},       {"1 == 1", 1},         {"2 >= 3", 0},
      {"2 <= 2", 1},            {"5 > 4", 1},           {"0/0 == 0/0", 0},     {"0/0 < 1", 0},
      {"0/0 ~= 1", 1},          {"not (0/0)", 0},       {"iif(0/0, 1, 2)", 1}, {"iif(0, 1, 2)", 2},
      {"(0/0) and 4", 1},       {"floor(-1.5)", -2},    {"ceil(1.2)", 2},      {"min(3, 2)", 2},
      {"max(3, 2)", 3},         {"abs(-4)", 4},         {"sqrt(16)", 4},       {"exp(0)", 1},
      {"cos(0) + sin(0)", 1},   {"time", 12},           {"comp.RenderEnd - comp.RenderStart", 29},
      {"comp:GetPrefs('Comp.FrameFormat.Width') / comp:GetPrefs( 'Comp.FrameFormat.Height' )", 1920.0 / 1080.0},
      {"Controls.Style + Controls.RippleStepped", 100 + 116}, {"Controls.TintAmount", 109},
      {"1e2 + .5", 100.5},      {" \t3\n", 3},          {"Point(1, 2) + Point(3, 4)", 4},
      {"1 - -1", 2},            {"2 * 3 % 4", 2},       {"1 + 2 == 3 and 4 or 0", 1},
  };
  // Compares x alone: the sum of two points shows here as 1 + 3 = 4, and its y goes unchecked.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(eval(c.text).x, c.value) << c.text;
  // Kept out of the table because NaN equals nothing, itself included, so an equality check would
  // fail.
  EXPECT_TRUE(std::isnan(eval("sqrt(-1)").x));
  EXPECT_TRUE(std::isinf(eval("1 / 0").x));
}

TEST(Expression, Points) {
  const ExprValue p = eval("iif(1, Point(1, 2), 0)");
  EXPECT_TRUE(p.point);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  const ExprValue n = eval("-Point(1, 2)");
  EXPECT_TRUE(n.point);
  EXPECT_EQ(n.y, -2);
  // Mixing a point with a plain number gives a plain number: the point flag goes and y becomes 0,
  // not 2.
  const ExprValue sum = eval("Point(1, 2) + 0");
  EXPECT_FALSE(sum.point);
  EXPECT_EQ(sum.y, 0);
}

TEST(Expression, OnlyTheChosenBranchRuns) {
  // Both would be fine to evaluate; what matters is the value and no crash.
  EXPECT_EQ(eval("0 and (1/0)").x, 0);
  EXPECT_EQ(eval("1 or (1/0)").x, 1);
}

// Positions are offsets from 0. Blanks are skipped first, so in "min(1 2)" the missing comma is
// reported at 6, where the 2 stands. An unknown control or pref is reported after it has been
// read: Controls.Foo at 12, the end of the text.
TEST(Expression, ErrorsCarryTheirPosition) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"   ", "end of text at 3"},
      {"1 2", "trailing text at 2"},
      {"1 +", "end of text at 3"},
      {"(1", ") expected at 2"},
      {"min(1 2)", ", expected at 6"},
      {"min 1", "( expected at 4"},
      {"Controls.Foo", "control Foo at 12"},
      {"Controls.", "control  at 9"},
      {"comp:GetPrefs( \"Comp.FrameFormat.Width\")", "pref name at 15"},
      {"comp:GetPrefs(Comp)", "pref name at 14"},
      {"comp:GetPrefs('Comp.FrameFormat.Width", "pref name at 14"},
      {"comp:GetPrefs('Other')", "pref Other at 22"},
      {"comp:GetPrefs 'x'", "( expected at 14"},
      {"comp:GetPrefs('Comp.FrameFormat.Width' 1", ") expected at 39"},
      {".", "number at 0"},
      {"times", "unknown token at 0"},
      {"Time", "unknown token at 0"},
      {"+1", "unknown token at 0"},
      {"1 + $", "unknown token at 4"},
      {"iif(1, 2)", ", expected at 8"},
      {"floor(1, 2)", ") expected at 7"},
  };
  for (const auto& c : cases) {
    CompiledInput in;
    // A stale root, so that the -1 checked below must come from the failed compile and not from a
    // fresh object.
    in.root = 5;
    std::string error;
    EXPECT_FALSE(compileExpression(c.text, in, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(in.root, -1);
    EXPECT_TRUE(in.nodes.empty());
  }
}

// Deep nesting, long chains and long texts are refused, not recursed into.
TEST(Expression, DepthAndLengthCaps) {
  // Well past the cap, so the exact number of levels a bracket, sign or call uses doesn't matter.
  const int n = kMaxExprDepth + 50;
  const struct {
    std::string text;
    const char* prefix;
  } cases[] = {
      {std::string(size_t(n), '(') + "1" + std::string(size_t(n), ')'), "too deep at "},
      {std::string(size_t(n), '-') + "1", "too deep at "},
      {[&] {
         // No brackets here: a flat chain of additions counts towards the depth as well.
         std::string s = "1";
         for (int i = 0; i < n; ++i) s += "+1";
         return s;
       }(),
       "too deep at "},
      {[&] {
         std::string s;
         for (int i = 0; i < n; ++i) s += "abs(";
         return s + "1" + std::string(size_t(n), ')');
       }(),
       "too deep at "},
      {std::string(kMaxExprLength + 1, ' '), "too long at 16384"},
      {std::string(100000, '('), "too long at "},
  };
  for (const auto& c : cases) {
    CompiledInput in;
    std::string error;
    EXPECT_FALSE(compileExpression(c.text, in, error));
    // A search from the end limited to position 0 tests for a prefix. The 100000 brackets must say
    // "too long", not "too deep", so length is judged before nesting.
    EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
  }
  // Just inside the cap still works and evaluates.
  std::string ok = "1";
  // One term plus kMaxExprDepth - 2 additions of 1 makes kMaxExprDepth - 1; with a cap of 10 that
  // would be 8 additions and the value 9.
  for (int i = 0; i < kMaxExprDepth - 2; ++i) ok += "+1";
  EXPECT_EQ(eval(ok).x, kMaxExprDepth - 1);
}

TEST(Expression, CompileInputFromTheMacro) {
  FusionMacro m;
  auto& t = m.tools["T"];
  t.type = "Transform";
  t.inputs["Number"].value = "0.5";
  t.inputs["Point"].value = "{ 0.2 , 0.8 }";
  t.inputs["Words"].value = "abc";
  t.inputs["Both"].value = "3";
  t.inputs["Both"].expression = "time * 2";
  t.inputs["Bad"].expression = "1 +";
  // The bare lookup creates the entry, giving an input that exists with neither value nor
  // expression.
  t.inputs["Empty"];
  const ExprEnv env = sampleEnv();
  std::string error;
  // Reused by all the calls below, so each successful compile has to replace what the one before
  // left.
  CompiledInput in;

  ASSERT_TRUE(compileInput(in, m, "T", "Number", 0.5, error));
  EXPECT_EQ(evalInput(in, env).x, 0.5);
  EXPECT_EQ(evalInput(in, env).y, 0.5);  // y keeps the default
  EXPECT_FALSE(evalInput(in, env).point);
  ASSERT_TRUE(compileInput(in, m, "T", "Point", 0.5, error));
  EXPECT_TRUE(evalInput(in, env).point);
  EXPECT_EQ(evalInput(in, env).y, 0.8);
  // Text that is neither a number nor a point falls back to the default, without an error.
  ASSERT_TRUE(compileInput(in, m, "T", "Words", 7, error));
  EXPECT_EQ(evalInput(in, env).x, 7);
  // The expression wins over the stored value 3: time is 12, so 12 * 2 = 24.
  ASSERT_TRUE(compileInput(in, m, "T", "Both", 0, error));
  EXPECT_EQ(evalInput(in, env).x, 24);
  ASSERT_TRUE(compileInput(in, m, "T", "Empty", 4, error));
  EXPECT_EQ(evalInput(in, env).x, 4);
  // A tool the macro doesn't have is no error either; the default stands in.
  ASSERT_TRUE(compileInput(in, m, "Missing", "Number", 2, error));
  EXPECT_EQ(evalInput(in, env).x, 2);
  // A broken expression does fail instead of taking the default. The message gains the tool and
  // input names, while the position still counts within the expression.
  EXPECT_FALSE(compileInput(in, m, "T", "Bad", 0, error));
  EXPECT_EQ(error, "T.Bad: end of text at 3");
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
