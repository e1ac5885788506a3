// The LuaJIT sandbox of the text macro's expressions.
#include <lua.hpp>
#include <luajit.h>

#include <cstring>
#include <functional>
#include <map>

#include "macro/lua_bridge.h"
#include "platform/file_read.h"

namespace macro {

namespace {

// Builds the sandbox. E is the environment every expression runs in; only
// the names below reach it. io.open reads listed font files only, through
// __fontbytes; string.rep is bounded so one call cannot take the memory.
const char kSandbox[] = R"lua(
local E = {}
for _, k in ipairs({"math", "string", "table", "tonumber", "tostring", "pairs", "ipairs", "type", "pcall",
    "select", "unpack", "next", "error", "assert", "rawget", "rawset", "rawequal", "setmetatable",
    "getmetatable", "bit"}) do
  E[k] = _G[k]
end
for _, k in ipairs({"floor", "ceil", "sin", "cos", "exp", "abs", "sqrt", "min", "max", "fmod"}) do
  E[k] = math[k]
end
local rep = string.rep
string.rep = function(s, n, sep)
  if type(n) == "number" and n > 0 and (#tostring(s) + #tostring(sep or "")) * n > 16777216 then
    error("string.rep: result too large", 2)
  end
  return rep(s, n, sep)
end
E.iif = function(c, a, b) if c and c ~= 0 then return a end return b end
E.Point = function(x, y) return {X = x, Y = y} end
E.Text = function(s) return s end
local prefs = {}
E.comp = {RenderStart = 0, RenderEnd = 0, GetPrefs = function(self, k) return prefs[k] end}
E.time = 0
local fontbytes = __fontbytes
E.io = {open = function(path, mode)
  if type(path) ~= "string" and type(path) ~= "number" then return nil end
  local bytes = fontbytes(path)
  if bytes == nil then return nil end
  local pos = 0
  local f = {}
  function f:seek(whence, offset)
    offset = tonumber(offset) or 0
    if whence == "set" then pos = offset
    elseif whence == "end" then pos = #bytes + offset
    else pos = pos + offset end
    return pos
  end
  function f:read(n)
    if type(n) ~= "number" then
      local s = bytes:sub(pos + 1)
      pos = #bytes
      return s
    end
    local s = bytes:sub(pos + 1, pos + n)
    pos = pos + #s
    if #s == 0 and n > 0 then return nil end
    return s
  end
  function f:close() return true end
  return f
end}
local fonts = {}
E.FontManager = {GetFontList = function(self) return fonts end}
__E = E
__prefs = prefs
__setfonts = function(t) fonts = t end
__tool = function(n)
  local t = E[n]
  if t == nil then t = {}; E[n] = t end
  return t
end
local function pub(T, k, v)
  local kind = type(v)
  if kind == "number" then T[k] = v
  elseif kind == "string" then T[k] = {Value = v}
  elseif kind == "boolean" then T[k] = v and 1 or 0
  elseif kind == "table" then T[k] = v end
end
__pub = pub
__order = {}
__names = {}
local budget, tool = __budget, __tool
__run = function()
  local errs, fails = nil, 0
  local order = __order
  for i = 1, #order do
    local e = order[i]
    local T = tool(e[2])
    if e[1] then
      budget(true)
      local ok, v = pcall(e[1])
      budget(false)
      if ok then pub(T, e[3], v)
      else
        fails = fails + 1
        errs = errs or {}
        errs[#errs + 1] = e[2] .. "." .. e[3] .. ": " .. tostring(v)
      end
    else
      local S = E[e[4]]
      if type(S) == "table" and S[e[5]] ~= nil then T[e[3]] = S[e[5]] end
    end
  end
  __errs = errs
  return fails
end
)lua";

// The budget falls in steps of this size, so a limit is rounded up to the next step: with 2500
// left the third hook call brings it to -500 and raises.
constexpr int kHookEvery = 1000;
// The address is the key and the value is not read, so the registry slot cannot collide with a
// string key.
const char kRunKey = 0;  // registry key of __run

// Gives null when the registry slot is unset, so callers test the result. The registry is used
// because a lua_CFunction or hook receives nothing but the state.
LuaBridge* bridgeOf(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "vt.bridge");
  auto* b = static_cast<LuaBridge*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return b;
}

// Stops a runaway expression: once its budget is spent every later count
// raises again (a pcall inside the expression cannot swallow it for good);
// the run function itself is never interrupted.
void countHook(lua_State* L, lua_Debug* ar) {
  LuaBridge* b = bridgeOf(L);
  if (!b || !b->budgetArmed) return;
  b->budgetLeft -= kHookEvery;
  if (b->budgetLeft > 0) return;
  // The "f" option pushes the function being executed, which is compared with the stored __run. An
  // error raised in __run itself would fall outside its pcall around one expression and abort the
  // whole pass.
  if (lua_getinfo(L, "f", ar)) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRunKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool inRun = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (inRun) return;
  }
  // From now on every instruction checks, so the code around a pcall that
  // caught the error fails at once too.
  lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
  lua_pushstring(L, "instruction limit exceeded");
  lua_error(L);
}

// Called by __run right before and after each expression. Both calls refill the budget and restore
// the normal hook interval, so an expression that ran out, and left the interval at 1, does not
// slow or starve the next one.
int luaBudget(lua_State* L) {
  if (LuaBridge* b = bridgeOf(L)) {
    b->budgetArmed = lua_toboolean(L, 1) != 0;
    b->budgetLeft = b->instructionLimit;
    lua_sethook(L, countHook, LUA_MASKCOUNT, kHookEvery);
  }
  return 0;
}

// __fontbytes(path): the bytes of a listed font file, else nil.
int vtFontBytes(lua_State* L) {
  LuaBridge* b = bridgeOf(L);
  if (!b || (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)) {
    lua_pushnil(L);
    return 1;
  }
  size_t len = 0;
  // Converts a number argument to a string in place. The explicit length keeps zero bytes in the
  // path, so the comparison below sees the whole string.
  const char* s = lua_tolstring(L, 1, &len);
  const std::string path(s, len);
  bool listed = false;
  // The path must match the third field of a font entry byte for byte; another spelling of the
  // same file is not found.
  for (const auto& f : b->fonts)
    if (!path.empty() && f[2] == path) listed = true;
  std::string bytes;
  // A reader set on the bridge takes the place of the disk read. Its result overwrites the flag,
  // so a listed font that cannot be read ends as nil, just like an unlisted one.
  if (listed && b->fontReader) {
    listed = b->fontReader(path, bytes);
  } else if (listed) {
    listed = bool(platform::readRegularFile(path, uint64_t(kMaxFontBytes), bytes));
  }
  if (!listed) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// Clears the pointer after closing, so a reload followed by the destructor does not close the same
// state twice.
void closeState(LuaBridge& b) {
  if (b.state) lua_close(b.state);
  b.state = nullptr;
}

// Lua can raise a value that is not a string, such as a table; lua_tostring then gives null, which
// must not reach std::string. The value stays on the stack for the caller to pop.
std::string topError(lua_State* L) {
  const char* m = lua_tostring(L, -1);
  return m ? m : "unknown Lua error";
}

// Calls __tool(name) protected; leaves the table on the stack and returns
// true, or leaves nothing and returns false.
bool pushToolTable(lua_State* L, const std::string& name) {
  lua_getglobal(L, "__tool");
  lua_pushlstring(L, name.data(), name.size());
  if (lua_pcall(L, 1, 1, 0) != 0) {
    lua_pop(L, 1);
    return false;
  }
  // __tool returns whatever the environment already holds under that name. A tool called "floor"
  // finds the math function there, so it is refused here instead of being indexed as a table.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

// Digits count as well, so one test serves for the first and the later characters of a name, and a
// tool name that begins with a digit is matched whole.
bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9'); }

// One input that __run has to compute: a compiled expression, or a link that copies another tool's
// value. The in pointer refers into the caller's MacroTools, so entries must not outlive it; deps
// holds indices into the same entries vector.
struct Entry {
  std::string tool, input;
  const MacroInput* in;
  bool expression;
  std::vector<size_t> deps;
};

// Depth-first walk that appends an entry after its dependencies. If 0 needs 2 and 2 needs 1, the
// result is 1, 2, 0. In a cycle the edge back to an entry in progress is skipped, so every entry
// still appears once, but one of them runs before a value it reads has been refreshed.
std::vector<size_t> orderEntries(std::vector<Entry>& entries) {
  std::vector<int> mark(entries.size(), 0);  // 0 new, 1 in progress, 2 done
  std::vector<size_t> order;
  std::function<void(size_t)> visit = [&](size_t i) {
    mark[i] = 1;
    for (size_t d : entries[i].deps)
      if (mark[d] == 0) visit(d);
    mark[i] = 2;
    order.push_back(i);
  };
  for (size_t i = 0; i < entries.size(); ++i)
    if (mark[i] == 0) visit(i);
  return order;
}

}  // namespace

LuaBridge::~LuaBridge() { closeState(*this); }

// Pushes exactly one value for each kind, nil for an unknown one. Text is wrapped as {Value = ...}
// and a point as {X = ..., Y = ...}, the same shapes that pub stores and readExprValue recognizes;
// change them together.
void pushLuaValue(lua_State* L, const LuaValue& v) {
  if (v.kind == 1) {
    lua_pushnumber(L, v.x);
  } else if (v.kind == 2) {
    lua_createtable(L, 0, 1);
    lua_pushlstring(L, v.text.data(), v.text.size());
    lua_setfield(L, -2, "Value");
  } else if (v.kind == 3) {
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "X");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "Y");
  } else {
    lua_pushnil(L);
  }
}

bool loadMacroExpressions(LuaBridge& bridge, const std::string& path, std::string& error) {
  MacroTools tools;
  // A failed scan returns before the bridge is touched, so the expressions loaded earlier stay
  // usable.
  if (!scanSettingTools(path, tools, error)) return false;
  return loadMacroExpressionsFrom(bridge, tools, error);
}

// Builds a new state, stores literals, sorts the computed inputs by dependency and compiles them
// into __order. It fails when the sandbox cannot be set up; an expression that does not compile is
// reported in bridge.errors and left out, and the load still succeeds. The new state starts with
// empty prefs, font list and controls, so the setters must be called again after each load.
bool loadMacroExpressionsFrom(LuaBridge& bridge, const MacroTools& tools, std::string& error) {
  closeState(bridge);
  bridge.errors.clear();
  bridge.orderLength.clear();
  lua_State* L = luaL_newstate();
  if (!L) {
    error = "luaL_newstate failed";
    return false;
  }
  // The state keeps the bridge's address for the hook and the C functions, so the bridge must not
  // be moved or copied elsewhere while the state is in use.
  lua_pushlightuserdata(L, &bridge);
  lua_setfield(L, LUA_REGISTRYINDEX, "vt.bridge");
  const std::pair<const char*, lua_CFunction> libs[] = {{"", luaopen_base},          {LUA_MATHLIBNAME, luaopen_math},
                                                        {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
                                                        {LUA_BITLIBNAME, luaopen_bit},    {LUA_JITLIBNAME, luaopen_jit}};
  // Takes the message before closing, because the string belongs to the state. bridge.state is
  // still null on this path.
  auto fail = [&]() {
    error = topError(L);
    lua_close(L);
    return false;
  };
  for (const auto& [name, open] : libs) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 0, 0) != 0) return fail();
  }
  // Interpreter only (after the jit library, which turns the compiler on):
  // count hooks do not fire inside compiled traces, and the hook is what
  // stops a runaway expression.
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  // Nothing in the base library that reaches files or loads code.
  for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module", "collectgarbage",
                           "getfenv", "setfenv", "newproxy", "print"}) {
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  // Both functions must be globals before the sandbox chunk runs: it captures them in locals at
  // that moment and would otherwise keep nil.
  lua_pushcfunction(L, vtFontBytes);
  lua_setglobal(L, "__fontbytes");
  lua_pushcfunction(L, luaBudget);
  lua_setglobal(L, "__budget");
  if (luaL_loadbuffer(L, kSandbox, sizeof kSandbox - 1, "=vtlua") != 0 || lua_pcall(L, 0, 0, 0) != 0)
    return fail();
  // Records the run function under the private key, where countHook looks it up to tell it from
  // expression code.
  lua_pushlightuserdata(L, const_cast<char*>(&kRunKey));
  lua_getglobal(L, "__run");
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_sethook(L, countHook, LUA_MASKCOUNT, kHookEvery);
  // Handed over after the last step that can fail, so from here on the bridge owns the state and
  // closeState ends it.
  bridge.state = L;

  // Literal values of inputs with neither an expression nor a source.
  for (const auto& [toolName, tool] : tools) {
    if (!pushToolTable(L, toolName)) continue;
    for (const auto& [inputName, in] : tool.inputs) {
      // Inputs with an expression or a link get their value when __run executes. A literal that
      // does not parse leaves the field nil.
      if (in.hasExpression || !in.sourceTool.empty()) continue;
      LuaValue v;
      if (!parseLiteral(in.literal, v)) continue;
      pushLuaValue(L, v);
      lua_setfield(L, -2, inputName.c_str());
    }
    lua_pop(L, 1);
  }

  std::vector<Entry> entries;
  std::map<std::string, size_t> byKey;
  for (const auto& [toolName, tool] : tools)
    for (const auto& [inputName, in] : tool.inputs) {
      // A source with an output other than "Value" is neither a link nor a literal here, so that
      // input stays unset.
      const bool link = !in.sourceTool.empty() && in.sourceOutput == "Value";
      if (!in.hasExpression && !link) continue;
      // The size before push_back is the index the new entry is about to get.
      byKey[toolName + "." + inputName] = entries.size();
      entries.push_back(Entry{toolName, inputName, &in, in.hasExpression, {}});
    }
  for (Entry& e : entries) {
    if (!e.expression) {
      // A link waits for its source's Value only if that is computed too; a literal one is already
      // in the table.
      const auto it = byKey.find(e.in->sourceTool + ".Value");
      if (it != byKey.end()) e.deps.push_back(it->second);
      continue;
    }
    const std::string& t = e.in->expression;
    size_t i = 0;
    while (i < t.size()) {
      // A name starts where the previous character is neither part of a name nor a dot. With a
      // tool Text1, "Text1.Size + a.Text1.X" yields the key "Text1.Size" once; the second Text1 is
      // a field of a and is passed over. The scan is purely textual: Text1["Size"] adds no
      // dependency, while a match inside a string literal does, which affects the order alone.
      if (!identStart(t[i]) || (i > 0 && (identStart(t[i - 1]) || t[i - 1] == '.'))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < t.size() && identStart(t[j])) ++j;
      const std::string id = t.substr(i, j - i);
      if (j < t.size() && t[j] == '.' && tools.count(id)) {
        size_t k = j + 1;
        while (k < t.size() && identStart(t[k])) ++k;
        const auto it = byKey.find(id + "." + t.substr(j + 1, k - j - 1));
        if (it != byKey.end()) e.deps.push_back(it->second);
      }
      i = j;
    }
  }

  bridge.compiledCount = 0;
  bridge.linkCount = 0;
  // __order stays on the stack through the loop, under the record being built, which is why the
  // last rawseti of each round addresses it at -2.
  lua_getglobal(L, "__order");
  int32_t appended = 0;
  for (size_t idx : orderEntries(entries)) {
    const Entry& e = entries[idx];
    // Record layout read by __run: 1 is the function or false, 2 the tool, 3 the input, and for
    // links 4 the source tool and 5 the source field.
    lua_createtable(L, 5, 0);
    if (e.expression) {
      const std::string& text = e.in->expression;
      size_t p = text.find_first_not_of(" \t\r\n");
      // A leading colon marks a body with its own return: ":local a = 2 return a" loses the colon,
      // while "Size / 2" becomes "return Size / 2". Blank text compiles to a bare return, whose
      // nil result pub ignores.
      const std::string chunk =
          (p != std::string::npos && text[p] == ':') ? text.substr(p + 1) : "return " + text;
      const std::string chunkName = "=" + e.tool + "." + e.input;
      if (luaL_loadbuffer(L, chunk.data(), chunk.size(), chunkName.c_str()) != 0) {
        bridge.errors.push_back(e.tool + "." + e.input + ": compile: " + topError(L));
        // Drops the message and the unfinished record. The counter has not moved, so __order keeps
        // no hole that would make its length unreliable in __run.
        lua_pop(L, 2);
        continue;
      }
      // A loaded chunk starts with the real globals as its environment; this swaps in E, so the
      // expression sees the sandbox names and the tool tables.
      lua_getglobal(L, "__E");
      lua_setfenv(L, -2);
      lua_rawseti(L, -2, 1);
      ++bridge.compiledCount;
    } else {
      // False instead of a function sends __run into its copy branch.
      lua_pushboolean(L, 0);
      lua_rawseti(L, -2, 1);
      lua_pushlstring(L, e.in->sourceTool.data(), e.in->sourceTool.size());
      lua_rawseti(L, -2, 4);
      lua_pushstring(L, "Value");
      lua_rawseti(L, -2, 5);
      ++bridge.linkCount;
    }
    lua_pushlstring(L, e.tool.data(), e.tool.size());
    lua_rawseti(L, -2, 2);
    lua_pushlstring(L, e.input.data(), e.input.size());
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, -2, ++appended);
  }
  lua_pop(L, 1);
  // Holds the number of records appended, so an expression that failed to compile is not counted:
  // five entries with one failure give 4.
  bridge.orderLength.assign(1, appended);
  return true;
}

// Returns the number of expressions that failed, or -1 when there is no state or __run itself
// raised. One failing expression does not stop the others, and its input keeps its former value.
// The error list is cleared first, so compile errors from the load must be read before the first
// run.
int32_t runExpressions(LuaBridge& bridge) {
  bridge.errors.clear();
  lua_State* L = bridge.state;
  if (!L) return -1;
  lua_getglobal(L, "__run");
  const int status = lua_pcall(L, 0, 1, 0);
  // If __run raised midway, its own disarming call may have been skipped; later Lua calls must not
  // be charged to that budget.
  bridge.budgetArmed = false;
  if (status != 0) {
    bridge.errors.push_back("run: " + topError(L));
    lua_pop(L, 1);
    return -1;
  }
  const int32_t fails = int32_t(lua_tointeger(L, -1));
  lua_pop(L, 1);
  if (fails > 0) {
    lua_getglobal(L, "__errs");
    if (lua_istable(L, -1)) {
      const int n = int(lua_objlen(L, -1));
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, -1, i);
        if (const char* s = lua_tostring(L, -1)) bridge.errors.emplace_back(s);
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  return fails;
}

// Takes effect at the next runExpressions; nothing is evaluated here. Needs a loaded state,
// otherwise the values are dropped.
void setExpressionPrefs(LuaBridge& bridge, double width, double height, double rate, double time,
                        double renderEnd) {
  lua_State* L = bridge.state;
  if (!L) return;
  lua_getglobal(L, "__prefs");
  if (lua_istable(L, -1)) {
    lua_pushnumber(L, width);
    // The dotted name is one flat key, not a path: GetPrefs looks up the whole string in this
    // table.
    lua_setfield(L, -2, "Comp.FrameFormat.Width");
    lua_pushnumber(L, height);
    lua_setfield(L, -2, "Comp.FrameFormat.Height");
    lua_pushnumber(L, rate);
    lua_setfield(L, -2, "Comp.FrameFormat.Rate");
  }
  lua_pop(L, 1);
  lua_getglobal(L, "__E");
  if (lua_istable(L, -1)) {
    lua_pushnumber(L, time);
    lua_setfield(L, -2, "time");
    lua_getfield(L, -1, "comp");
    if (lua_istable(L, -1)) {
      lua_pushnumber(L, 0);
      lua_setfield(L, -2, "RenderStart");
      lua_pushnumber(L, renderEnd);
      lua_setfield(L, -2, "RenderEnd");
    }
    lua_pop(L, 1);
    // Looked up without creating it, so a macro that has no Blank tool is left as it is.
    lua_getfield(L, -1, "Blank");
    if (lua_istable(L, -1)) {
      lua_pushnumber(L, width);
      lua_setfield(L, -2, "Width");
      lua_pushnumber(L, height);
      lua_setfield(L, -2, "Height");
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// Reads the value left by the literals, the setters or the last run; it does not evaluate
// anything. Returns false for a missing tool or input and for a value of another shape.
bool readExprValue(LuaBridge& bridge, const std::string& tool, const std::string& input, LuaValue& out) {
  out = LuaValue{};
  lua_State* L = bridge.state;
  if (!L) return false;
  // The nested lookups leave different depths behind, so the stack is cut back to this height at
  // the end.
  const int top = lua_gettop(L);
  bool ok = false;
  lua_getglobal(L, "__E");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, tool.c_str());
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, input.c_str());
      // Tests the exact type, since lua_isnumber would also accept a string such as "12".
      if (lua_type(L, -1) == LUA_TNUMBER) {
        out.kind = 1;
        out.x = lua_tonumber(L, -1);
        ok = true;
      } else if (lua_istable(L, -1)) {
        // Value is tried before X and Y, so a table that has a string Value and coordinates reads
        // as text.
        lua_getfield(L, -1, "Value");
        if (lua_type(L, -1) == LUA_TSTRING) {
          size_t n = 0;
          const char* s = lua_tolstring(L, -1, &n);
          out.kind = 2;
          out.text.assign(s, n);
          ok = true;
        }
        lua_pop(L, 1);
        if (!ok) {
          lua_getfield(L, -1, "X");
          lua_getfield(L, -2, "Y");
          if (lua_isnumber(L, -2) && lua_isnumber(L, -1)) {
            out.kind = 3;
            out.x = lua_tonumber(L, -2);
            out.y = lua_tonumber(L, -1);
            ok = true;
          }
        }
      }
    }
  }
  lua_settop(L, top);
  return ok;
}

// The fallback also covers an input that exists but holds text or a point.
double exprNumber(LuaBridge& bridge, const std::string& tool, const std::string& input, double fallback) {
  LuaValue v;
  return readExprValue(bridge, tool, input, v) && v.kind == 1 ? v.x : fallback;
}

double exprNumber(LuaBridge& bridge, const char* tool, const char* input, double fallback) {
  return exprNumber(bridge, std::string(tool), std::string(input), fallback);
}

// Leaves x and y untouched on failure, so callers can preset defaults.
bool exprPoint(LuaBridge& bridge, const std::string& tool, const std::string& input, double& x, double& y) {
  LuaValue v;
  if (!readExprValue(bridge, tool, input, v) || v.kind != 3) return false;
  x = v.x;
  y = v.y;
  return true;
}

// An absent input and an empty text both give an empty string; use readExprValue to tell them
// apart.
std::string exprText(LuaBridge& bridge, const std::string& tool, const std::string& input) {
  LuaValue v;
  return readExprValue(bridge, tool, input, v) && v.kind == 2 ? v.text : std::string();
}

namespace {
// Writes one field of the VT tool, which __tool creates if the macro has none. The value persists
// across runs until the next load, but an expression or link on the same input overwrites it
// during a run.
void setControl(LuaBridge& bridge, const std::string& input, const LuaValue& v) {
  lua_State* L = bridge.state;
  if (!L) return;
  if (!pushToolTable(L, "VT")) return;
  pushLuaValue(L, v);
  lua_setfield(L, -2, input.c_str());
  lua_pop(L, 1);
}
}  // namespace

void setToolNumber(LuaBridge& bridge, const std::string& input, double value) {
  setControl(bridge, input, LuaValue{1, value, 0.0, {}});
}
void setToolPoint(LuaBridge& bridge, const std::string& input, double x, double y) {
  setControl(bridge, input, LuaValue{3, x, y, {}});
}
void setToolText(LuaBridge& bridge, const std::string& input, const std::string& text) {
  setControl(bridge, input, LuaValue{2, 0.0, 0.0, text});
}

// Updates two views of the list: bridge.fonts, which vtFontBytes checks, and the Lua table that
// GetFontList returns. An entry {"A", "Bold", "a.ttf"} becomes fonts.A.Bold = "a.ttf"; for a
// repeated pair the last path wins. Without a state only the first view is set.
void setExpressionFonts(LuaBridge& bridge, const std::vector<std::array<std::string, 3>>& entries) {
  bridge.fonts = entries;
  lua_State* L = bridge.state;
  if (!L) return;
  const int top = lua_gettop(L);
  lua_getglobal(L, "__setfonts");
  lua_newtable(L);
  for (const auto& e : entries) {
    lua_getfield(L, -1, e[0].c_str());
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      // lua_setfield pops what it stores, so a second reference is pushed to keep the new subtable
      // on the stack for the write below.
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, e[0].c_str());
    }
    lua_pushlstring(L, e[2].data(), e[2].size());
    lua_setfield(L, -2, e[1].c_str());
    lua_pop(L, 1);
  }
  // __setfonts replaces the whole list, so fonts from an earlier call do not linger.
  if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  lua_settop(L, top);
}

}  // namespace macro
