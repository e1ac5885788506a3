#pragma once
// The text macro's own line scanner: tools with their types and inputs from
// a Fusion .setting file laid out with tab indentation (tools at four tabs,
// inputs at six), and the keyframes of the animation splines. Bad lines are
// skipped, never fatal; failures come back as a text with a false result.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace macro {

// A value crossing between the rig and the Lua sandbox.
struct LuaValue {
  int32_t kind = 0;  // 0 none, 1 number, 2 text, 3 point
  double x = 0.0;    // the number, or the point's X
  double y = 0.0;    // the point's Y
  std::string text;
};

struct MacroInput {
  std::string expression;
  std::string sourceTool;    // SourceOp
  std::string sourceOutput;  // Source
  std::string literal;       // what follows "Value = "
  bool hasExpression = false;
};

struct MacroTool {
  std::string type;
  std::map<std::string, MacroInput> inputs;
};

using MacroTools = std::map<std::string, MacroTool>;
// Tool types and literal inputs (expression texts dropped).
using ToolLiterals = MacroTools;

struct SplineKey {
  double time = 0.0;
  double value = 0.0;
};
using SplineKeys = std::map<std::string, std::vector<SplineKey>>;

// Files above this size are refused rather than read.
inline constexpr int64_t kMaxMacroBytes = 16ll << 20;

bool scanSettingTools(const std::string& path, MacroTools& tools, std::string& error);
// Scans text already in memory the same way (path names it in errors).
bool scanSettingText(const std::string& text, const std::string& path, MacroTools& tools, std::string& error);
void readInputFields(const std::string& text, MacroInput& input);
bool parseSettingHeader(const std::string& line, size_t column, std::string& name, std::string& type);
std::optional<size_t> findSettingKey(const std::string& line, const std::string& key);
std::string unquoteSetting(const std::string& text, size_t openQuote, size_t* closeQuote = nullptr);
bool parseLiteral(const std::string& literal, LuaValue& out);
bool readMacroLiterals(const std::string& path, ToolLiterals& out, std::string& error);
void scanMacroSplines(const std::string& path, SplineKeys& keys);
void scanMacroSplineText(const std::string& text, SplineKeys& keys);
// A spline at a time: held before the first key and after the last, linear
// between; the fallback when the list is missing or empty.
double splineValue(const SplineKeys& keys, const std::string& name, double time, double fallback);

}  // namespace macro
