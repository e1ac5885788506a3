#pragma once
// The text macro's expressions on an embedded LuaJIT state, in a sandbox:
// only math, string, table and bit with a few helpers, no files, no
// modules, no loading of code. Expressions run in the order their
// references need; a failing one keeps its input's old value and is
// counted. One bridge per text rig, used only under the rig's mutex.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "macro/scanner.h"

struct lua_State;

namespace macro {

struct LuaBridge {
  lua_State* state = nullptr;
  std::vector<int32_t> orderLength;
  int32_t compiledCount = 0;
  int32_t linkCount = 0;
  std::vector<std::string> errors;
  // (family, style, path): the only files the sandbox may read, by exact path.
  std::vector<std::array<std::string, 3>> fonts;
  // Reads a listed font file (the path is on `fonts`); none: read it here,
  // bounded by kMaxFontBytes. The text rig hands in the font list's reader.
  std::function<bool(const std::string& path, std::string& bytes)> fontReader;
  // Lua instructions one expression may run before it is stopped.
  int64_t instructionLimit = 20000000;
  // Instruction budget left for the expression running now (hook state).
  int64_t budgetLeft = 0;
  bool budgetArmed = false;  // only while an expression runs

  LuaBridge() = default;
  ~LuaBridge();
  LuaBridge(const LuaBridge&) = delete;
  LuaBridge& operator=(const LuaBridge&) = delete;
};

// Font files the sandbox's io.open may read are bounded to this size.
inline constexpr int64_t kMaxFontBytes = 64ll << 20;

bool loadMacroExpressions(LuaBridge& bridge, const std::string& path, std::string& error);
// Same, from a scan already made (path names the macro in messages).
bool loadMacroExpressionsFrom(LuaBridge& bridge, const MacroTools& tools, std::string& error);
// Runs every expression and link once; the failure count, or -1.
int32_t runExpressions(LuaBridge& bridge);
void setExpressionPrefs(LuaBridge& bridge, double width, double height, double rate, double time,
                        double renderEnd);
bool readExprValue(LuaBridge& bridge, const std::string& tool, const std::string& input, LuaValue& out);
double exprNumber(LuaBridge& bridge, const std::string& tool, const std::string& input, double fallback);
double exprNumber(LuaBridge& bridge, const char* tool, const char* input, double fallback);
bool exprPoint(LuaBridge& bridge, const std::string& tool, const std::string& input, double& x, double& y);
std::string exprText(LuaBridge& bridge, const std::string& tool, const std::string& input);
// The published controls: inputs of the macro's top tool "VT".
void setToolNumber(LuaBridge& bridge, const std::string& input, double value);
void setToolPoint(LuaBridge& bridge, const std::string& input, double x, double y);
void setToolText(LuaBridge& bridge, const std::string& input, const std::string& text);
void setExpressionFonts(LuaBridge& bridge, const std::vector<std::array<std::string, 3>>& entries);
void pushLuaValue(lua_State* L, const LuaValue& value);

}  // namespace macro
