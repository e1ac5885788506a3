// The expression sandbox: order, cycles, failures, the sandbox's reach.
#include <gtest/gtest.h>

#include "macro/lua_bridge.h"
#include "textrig_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace macro;
using namespace textrig_test;

// Compiles small macros and checks the order their expressions run in, what a failure leaves
// behind and what a script can reach. Loaded writes the tools to a temporary file and loads it
// into its own bridge, failing the test if that load fails. A test then sets controls, fonts or
// the time, runs the expressions and reads results back by tool and input name. Results stay in
// the bridge from run to run, so several tests run twice and compare. The last argument of
// exprNumber comes back when no number is stored, which is how the tests see that an input has no
// value.
struct Loaded {
  explicit Loaded(const std::string& tools) : file(macroText(tools)) {
    std::string error;
    ok = loadMacroExpressions(bridge, file.path(), error);
    EXPECT_TRUE(ok) << error;
  }
  TempFile file;
  LuaBridge bridge;
  bool ok = false;
};

TEST(TextLuaBridge, OrderFollowsReferences) {
  // A (by name first) needs B.Size; B.Size needs time. A link follows Src.Value.
  Loaded m(tool("A", "Merge", exprInput("Blend", "B.Size * 2 + Missing.Size") + linkInput("Link", "C", "Value") +
                                  linkInput("Other", "C", "Output")) +
           tool("B", "Merge", exprInput("Size", "time + 1") + valueInput("Gain", "0.5")) +
           tool("C", "Merge", exprInput("Value", "B.Size * 10")) +
           tool("D", "Merge", exprInput("Stmt", "  :local a = 3\nreturn a * B.Size")));
  // Four expressions compile: A.Blend, B.Size, C.Value and D.Stmt. A.Link is the one link counted,
  // as A.Other points at an Output. The order then holds 4 + 1 = 5 steps, and the literal B.Gain
  // takes no step.
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.bridge.compiledCount, 4);
  EXPECT_EQ(m.bridge.linkCount, 1);
  ASSERT_EQ(m.bridge.orderLength.size(), 1u);
  EXPECT_EQ(m.bridge.orderLength[0], 5);
  // Time 4 gives B.Size = 5, so C.Value = 5 * 10 = 50 and D.Stmt = 3 * 5 = 15. Running in file
  // order instead would have A read B and C before they hold anything. The leading colon in D.Stmt
  // marks a body of statements with its own return.
  setExpressionPrefs(m.bridge, 1920, 1080, 25, 4, 100);
  // Missing.Size fails (no such tool): counted, A.Blend keeps nothing.
  EXPECT_EQ(runExpressions(m.bridge), 1);
  ASSERT_EQ(m.bridge.errors.size(), 1u);
  EXPECT_NE(m.bridge.errors[0].find("A.Blend: "), std::string::npos);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "B", "Size", -1), 5);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "C", "Value", -1), 50);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Link", -1), 50);  // after C.Value
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "D", "Stmt", -1), 15);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "B", "Gain", -1), 0.5);  // seeded literal
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Other", -1), -1);  // not a Value link: nothing
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Blend", -1), -1);
}

TEST(TextLuaBridge, CyclesRunAndFirstNumberedRunsLast) {
  // P and Q read each other and S reads itself. An input not yet computed reads as nil, so each
  // `or` supplies the first value. Without it the arithmetic on nil would fail and be counted.
  Loaded m(tool("P", "Merge", exprInput("X", "(Q.X or 0) + 1")) + tool("Q", "Merge", exprInput("X", "(P.X or 0) * 10")) +
           tool("S", "Merge", exprInput("X", "(S.X or 1) * 2")));
  EXPECT_EQ(runExpressions(m.bridge), 0);
  // Q runs first (P's dependency), then P sees Q's result.
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "Q", "X", -1), 0);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "P", "X", -1), 1);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "S", "X", -1), 2);
  // The second run starts from the first one's results: Q = 1 * 10 = 10, then P = 10 + 1 = 11, and
  // S = 2 * 2 = 4.
  EXPECT_EQ(runExpressions(m.bridge), 0);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "Q", "X", -1), 10);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "P", "X", -1), 11);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "S", "X", -1), 4);
}

TEST(TextLuaBridge, FailuresKeepTheOldValueAndAreCounted) {
  Loaded m(tool("A", "Merge",
                exprInput("N", "iif(time < 5, time * 2, nil)") + exprInput("E", "(time < 5 and 7) or error('boom')") +
                    exprInput("P", "Point(time, 2)") + exprInput("T", "Text('t' .. time)") +
                    exprInput("B", "time > 1") + exprInput("Bad", "1 +")));
  // Five of the six inputs compile. A.Bad is reported once, at load, and takes no part in the
  // runs, so it isn't counted again below.
  EXPECT_EQ(m.bridge.compiledCount, 5);
  ASSERT_EQ(m.bridge.errors.size(), 1u);
  EXPECT_EQ(m.bridge.errors[0].rfind("A.Bad: compile: ", 0), 0u);
  // At time 2 everything succeeds, leaving N = 4 and E = 7 as the old values for the next run. The
  // run also clears the error left by the load.
  setExpressionPrefs(m.bridge, 100, 100, 25, 2, 10);
  EXPECT_EQ(runExpressions(m.bridge), 0);
  EXPECT_TRUE(m.bridge.errors.empty());
  // At time 9 N yields nil, which isn't an error, while E raises one. Both keep what time 2
  // stored, but E alone is counted.
  setExpressionPrefs(m.bridge, 100, 100, 25, 9, 10);
  EXPECT_EQ(runExpressions(m.bridge), 1);
  ASSERT_EQ(m.bridge.errors.size(), 1u);
  EXPECT_NE(m.bridge.errors[0].find("A.E: "), std::string::npos);
  EXPECT_NE(m.bridge.errors[0].find("boom"), std::string::npos);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "N", -1), 4);  // nil keeps the old value
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "E", -1), 7);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "B", -1), 1);
  double x = 0, y = 0;
  EXPECT_TRUE(exprPoint(m.bridge, "A", "P", x, y));
  EXPECT_DOUBLE_EQ(x, 9);
  // The readers don't convert between kinds: a number read as text gives an empty string, and a
  // text read as a number gives the fallback.
  EXPECT_EQ(exprText(m.bridge, "A", "T"), "t9");
  EXPECT_EQ(exprText(m.bridge, "A", "N"), "");
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "T", -3), -3);
}

TEST(TextLuaBridge, SandboxReachesNoFilesAndStopsRunaways) {
  // Naming a global that doesn't exist gives nil in Lua and raises nothing, so Os, Req and the
  // like aren't failures. Caught wraps its inner loop in pcall and starts again, so the limit has
  // to end the whole expression and not just the protected call. Rep is a single library call,
  // which a count of script instructions can't interrupt midway.
  Loaded m(tool("A", "Merge",
                exprInput("Io", "io.open('/etc/passwd', 'r') == nil and io.read == nil and io.popen == nil") +
                    exprInput("Os", "os") + exprInput("Req", "require") + exprInput("Load", "loadstring") +
                    exprInput("G", "_G") + exprInput("Dbg", "debug") + exprInput("Jit", "jit") +
                    exprInput("Loop", "  :local n = 0 while true do n = n + 1 end") +
                    exprInput("Caught", "  :while true do pcall(function() while true do end end) end") +
                    exprInput("Rep", "#string.rep('x', 1e9)") + exprInput("After", "time + 0.5")));
  m.bridge.instructionLimit = 200000;
  setExpressionPrefs(m.bridge, 100, 100, 25, 1, 10);
  // Loop, Caught and Rep fail; the others run.
  EXPECT_EQ(runExpressions(m.bridge), 3);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Io", -1), 1);
  for (const char* name : {"Os", "Req", "Load", "G", "Dbg", "Jit", "Loop", "Caught", "Rep"})
    EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", name, -1), -1) << name;
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "After", -1), 1.5);
  bool sawLimit = false;
  for (const auto& e : m.bridge.errors)
    if (e.find("instruction limit exceeded") != std::string::npos) sawLimit = true;
  EXPECT_TRUE(sawLimit);
  // The state stays usable after a runaway.
  setExpressionPrefs(m.bridge, 100, 100, 25, 2, 10);
  EXPECT_EQ(runExpressions(m.bridge), 3);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "After", -1), 2.5);
}

TEST(TextLuaBridge, FontFilesOnlyWhenListed) {
  TempFile font("FONTBYTES", "f.ttf");
  TempFile other("SECRET", "s.ttf");
  // FONTBYTES has 9 bytes. After the seek to 4, read(3) takes BYT and the rest is ES, so Len = 3 *
  // 100 + 2 = 302.
  Loaded m(tool("A", "Merge",
                exprInput("Len", "  :local f = io.open(FontManager:GetFontList().Fam.Bold, 'rb') "
                                 "if not f then return -1 end f:seek('set', 4) local s = f:read(3) "
                                 "local rest = f:read('*a') f:close() return #s * 100 + #rest") +
                    exprInput("Other", "io.open('" + other.path() + "') == nil")));
  // Family and style are listed twice, and the 302 shows that the later path is the one handed
  // out. The second temporary file exists but isn't listed, so opening it gives nil.
  setExpressionFonts(m.bridge, {{"Fam", "Bold", "/nowhere.ttf"}, {"Fam", "Bold", font.path()}});
  EXPECT_EQ(runExpressions(m.bridge), 0);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Len", 0), 302);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Other", 0), 1);
}

TEST(TextLuaBridge, ControlsAndNoState) {
  LuaBridge none;
  // With no macro loaded, setting a control does nothing and a run returns -1, which can't be
  // mistaken for a run with 0 failures.
  setToolNumber(none, "X", 1);
  EXPECT_EQ(runExpressions(none), -1);
  EXPECT_DOUBLE_EQ(exprNumber(none, "VT", "X", -2), -2);
  Loaded m(tool("A", "Merge", exprInput("Sum", "VT.Wiggle + #VT.Line2.Value + VT.Position.X")));
  // Controls appear to expressions as inputs of VT. Sum = 2 + 0 + 0.25, where the 0 is the length
  // of the empty Line2.
  setToolNumber(m.bridge, "Wiggle", 2);
  setToolText(m.bridge, "Line2", "");
  setToolPoint(m.bridge, "Position", 0.25, 0.75);
  EXPECT_EQ(runExpressions(m.bridge), 0);
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Sum", 0), 2.25);
  LuaValue v;
  // An empty text is stored as a text and not as a missing value. Otherwise taking the length of
  // VT.Line2.Value would fail.
  ASSERT_TRUE(readExprValue(m.bridge, "VT", "Line2", v));
  EXPECT_EQ(v.kind, 2);
  EXPECT_EQ(v.text, "");
  std::string error;
  EXPECT_FALSE(loadMacroExpressions(m.bridge, "/nonexistent.setting", error));
  EXPECT_EQ(error, "can't read /nonexistent.setting");
  EXPECT_DOUBLE_EQ(exprNumber(m.bridge, "A", "Sum", 0), 2.25);  // the old state stays
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
