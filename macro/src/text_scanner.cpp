// The text macro's line scanner and spline keyframes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "macro/scanner.h"
#include "platform/file_read.h"

namespace macro {

namespace {

// Turns the tab-indented text of a macro file into a table of tools and their inputs, and reads
// the keyframes of five named splines from the same kind of text. scanSettingTools loads the file
// and hands it to scanSettingText, which finds tool and input headers by their tab depth and gives
// each input's body to readInputFields. Literals stay raw text there until parseLiteral makes a
// number, point or string of one. The splines take a separate path: scanMacroSplines fills the key
// lists and splineValue interpolates in them.
bool identChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads the whole of a regular file, bounded, and no more than its size when
// opened; false when it cannot be read or is too big.
bool readBounded(const std::string& path, std::string& out, bool& tooLarge) {
  const platform::FileRead read = platform::readRegularFile(path, uint64_t(kMaxMacroBytes), out);
  tooLarge = read.fault == platform::ReadFault::tooLarge;
  return bool(read);
}

// The header's parts; the position of its opening brace, or npos.
size_t headerBrace(const std::string& line, size_t column, std::string& name, std::string& type) {
  size_t i = column;
  while (i < line.size() && identChar(line[i])) ++i;
  // Both separators are compared as fixed text, so the spacing must match exactly. With column 0,
  // "Blur1 = Input {" gives the name "Blur1", the type "Input" and the result 14, the index of the
  // brace. The name and type are written only on a full match.
  if (i == column || line.compare(i, 3, " = ") != 0) return std::string::npos;
  const size_t typeStart = i + 3;
  size_t j = typeStart;
  while (j < line.size() && (identChar(line[j]) || line[j] == '.')) ++j;
  if (j == typeStart || line.compare(j, 2, " {") != 0) return std::string::npos;
  name = line.substr(column, i - column);
  type = line.substr(typeStart, j - typeStart);
  return j + 1;
}

// The literal after "Value = ": up to a comma or closing brace at depth 0;
// a brace closing depth 1 is kept and ends it.
std::string literalAt(const std::string& text, size_t start) {
  int depth = 0;
  size_t i = start;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Braces and commas inside a quoted string must not count, so the whole string is stepped
      // over, along with the character after each backslash.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (i >= text.size()) break;
      continue;
    }
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) break;
      if (--depth == 0) {
        ++i;
        break;
      }
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  // An escape at the very end can push i past the text, hence the min. From "{ 0.5, 0.25 }, Next"
  // the result is "{ 0.5, 0.25 }", because the inner comma sits at depth 1.
  return text.substr(start, std::min(i, text.size()) - start);
}

}  // namespace

bool parseSettingHeader(const std::string& line, size_t column, std::string& name, std::string& type) {
  return headerBrace(line, column, name, type) != std::string::npos;
}

// Finds the first place where the key stands outside quotes and does not continue a longer name:
// "Value = " is not found within "MinValue = ".
std::optional<size_t> findSettingKey(const std::string& line, const std::string& key) {
  if (key.empty()) return std::nullopt;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    // Tested before the quote state changes, so a key that itself starts with a quote can still
    // match.
    if (line.compare(i, key.size(), key) == 0 && (i == 0 || !identChar(line[i - 1]))) return i;
    if (c == '"') quoted = true;
  }
  return std::nullopt;
}

// Decodes from the character after the opening quote: \n and \t become control characters, and any
// other escaped character stands for itself. closeQuote receives the index of the closing quote,
// or the text's size when there is none.
std::string unquoteSetting(const std::string& text, size_t openQuote, size_t* closeQuote) {
  std::string out;
  size_t i = openQuote + 1;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char n = text[++i];
      out += n == 'n' ? '\n' : (n == 't' ? '\t' : n);
    } else {
      out += text[i];
    }
  }
  if (closeQuote) *closeQuote = i;
  return out;
}

void readInputFields(const std::string& text, MacroInput& input) {
  auto quotedAfter = [&](const char* key, std::string& field) {
    const auto at = findSettingKey(text, key);
    if (!at) return false;
    const size_t q = *at + std::strlen(key);
    if (q >= text.size() || text[q] != '"') return false;
    field = unquoteSetting(text, q);
    return true;
  };
  if (quotedAfter("Expression = ", input.expression)) input.hasExpression = true;
  quotedAfter("SourceOp = ", input.sourceTool);
  quotedAfter("Source = ", input.sourceOutput);
  // The 8 is the length of "Value = ", so the literal starts right after the key.
  if (const auto at = findSettingKey(text, "Value = ")) input.literal = literalAt(text, *at + 8);
}

bool scanSettingText(const std::string& text, const std::string& path, MacroTools& tools, std::string& error) {
  tools.clear();
  std::string tool, input, gathered;
  bool inInput = false, inTool = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    if (inInput) {
      // Only a closing brace at the header's own depth of six tabs ends the input; deeper braces
      // belong to its nested tables and are gathered with the rest.
      if (tabs == 6 && line.size() > 6 && line[6] == '}') {
        readInputFields(gathered, tools[tool].inputs[input]);
        inInput = false;
      } else {
        // Tabs are dropped and lines joined by a space, so readInputFields sees a multi-line body
        // in the same form as a one-line one.
        gathered.append(line, tabs, std::string::npos);
        gathered += ' ';
      }
      continue;
    }
    std::string name, type;
    if (tabs == 4 && parseSettingHeader(line, 4, name, type)) {
      // Later inputs are filed under this tool until the next header at four tabs. A repeated name
      // adds to the entry already there.
      tool = name;
      inTool = true;
      tools[name].type = type;
      continue;
    }
    if (!inTool || tabs != 6) continue;
    const size_t brace = headerBrace(line, 6, name, type);
    if (brace == std::string::npos || type != "Input") continue;
    MacroInput& record = tools[tool].inputs[name];
    // A header that ends in its brace opens a body on the following lines; otherwise the body is
    // on this line, starting two characters after the brace's index.
    if (line.back() == '{') {
      input = name;
      inInput = true;
      gathered.clear();
    } else {
      readInputFields(brace + 2 <= line.size() ? line.substr(brace + 2) : std::string(), record);
    }
  }
  if (tools.empty()) {
    error = "no tools in " + path;
    return false;
  }
  return true;
}

bool scanSettingTools(const std::string& path, MacroTools& tools, std::string& error) {
  std::string text;
  bool tooLarge = false;
  if (!readBounded(path, text, tooLarge)) {
    error = tooLarge ? path + " is larger than 16 MiB" : "can't read " + path;
    return false;
  }
  return scanSettingText(text, path, tools, error);
}

bool parseLiteral(const std::string& literal, LuaValue& out) {
  if (literal.empty()) return false;
  const char c = literal[0];
  if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
    char* end = nullptr;
    const double v = std::strtod(literal.c_str(), &end);
    if (end == literal.c_str()) return false;
    out = LuaValue{1, v, 0.0, {}};
    return true;
  }
  if (c == '{') {
    double x = 0, y = 0;
    // The spaces in the format match any run of white space, even none, so "{0.5,0.25}" and "{
    // 0.5, 0.25 }" both give the point (0.5, 0.25). What follows the second number is not checked.
    if (std::sscanf(literal.c_str(), "{ %lf , %lf", &x, &y) != 2) return false;
    out = LuaValue{3, x, y, {}};
    return true;
  }
  const size_t q = literal.find('"');
  if (q == std::string::npos) return false;
  // A string may stand bare or inside a wrapper whose name starts with "Text"; any other text
  // before the quote is refused.
  if (q != 0 && literal.compare(0, 4, "Text") != 0) return false;
  out = LuaValue{2, 0.0, 0.0, unquoteSetting(literal, q)};
  return true;
}

bool readMacroLiterals(const std::string& path, ToolLiterals& out, std::string& error) {
  MacroTools tools;
  if (!scanSettingTools(path, tools, error)) return false;
  // Only the expression text is dropped. hasExpression keeps its value, so a caller can still tell
  // which inputs had one.
  for (auto& [name, tool] : tools)
    for (auto& [inputName, input] : tool.inputs) input.expression.clear();
  out = std::move(tools);
  return true;
}

void scanMacroSplineText(const std::string& text, SplineKeys& keys) {
  for (const char* name : {"JitX", "JitY", "PalR", "PalG", "PalB"}) {
    const size_t at = text.find(std::string(name) + " = BezierSpline {");
    if (at == std::string::npos) continue;
    const size_t kf = text.find("KeyFrames = {", at);
    if (kf == std::string::npos) continue;
    size_t lineEnd = text.find('\n', kf);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::vector<SplineKey> list;
    // 13 is the length of "KeyFrames = {". The search for keys ends with that line, so each
    // spline's list must be on one line.
    size_t p = kf + 13;
    while (true) {
      const size_t open = text.find('[', p);
      if (open == std::string::npos || open >= lineEnd) break;
      const size_t brace = text.find('{', open);
      if (brace == std::string::npos || brace >= lineEnd) break;
      SplineKey k;
      // strtod stops at the first character that is no part of a number, so "[12] = { 0.75, ..."
      // gives time 12 and value 0.75.
      k.time = std::strtod(text.c_str() + open + 1, nullptr);
      k.value = std::strtod(text.c_str() + brace + 1, nullptr);
      list.push_back(k);
      p = brace + 1;
    }
    keys[name] = std::move(list);
  }
}

void scanMacroSplines(const std::string& path, SplineKeys& keys) {
  std::string text;
  bool tooLarge = false;
  if (!readBounded(path, text, tooLarge)) return;
  scanMacroSplineText(text, keys);
}

// Holds the first and last values outside the keys and is linear between them: keys (0, 10) and
// (10, 20) give 14 at time 4. The search relies on keys in ascending time.
double splineValue(const SplineKeys& keys, const std::string& name, double time, double fallback) {
  const auto it = keys.find(name);
  if (it == keys.end() || it->second.empty()) return fallback;
  const auto& k = it->second;
  if (time <= k.front().time) return k.front().value;
  if (time >= k.back().time) return k.back().value;
  for (size_t i = 1; i < k.size(); ++i) {
    if (time <= k[i].time) {
      // The floor keeps the divisor above zero.
      const double span = std::max(k[i].time - k[i - 1].time, 1e-9);
      return k[i - 1].value + (k[i].value - k[i - 1].value) * (time - k[i - 1].time) / span;
    }
  }
  // Reached when no comparison holds, as with a NaN time.
  return k.back().value;
}

}  // namespace macro
