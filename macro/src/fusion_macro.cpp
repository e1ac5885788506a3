#include "macro/fusion_macro.h"
#include "word_chars.h"

#include "platform/file_read.h"

namespace deduv {

namespace {

size_t wordEnd(const std::string& s, size_t at) {
  while (at < s.size() && isWordChar(s[at])) ++at;
  return at;
}

size_t leadingTabs(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && line[n] == '\t') ++n;
  return n;
}

void readInputLine(FusionTool& tool, const std::string& name, const std::string& line, std::string& currentInput) {
  FusionInput& input = tool.inputs[name];
  if (!line.empty() && line.back() == '{') {
    currentInput = name;  // a block follows
    return;
  }
  input.value = valueField(line);
  input.expression = quotedField(line, "Expression");
  input.source = quotedField(line, "SourceOp");
  currentInput.clear();
}

}  // namespace

std::optional<std::pair<std::string, std::string>> parseAssignLine(const std::string& line, size_t column) {
  if (column > line.size()) return std::nullopt;
  const size_t nameEnd = wordEnd(line, column);
  if (nameEnd == column || line.compare(nameEnd, 3, " = ") != 0) return std::nullopt;
  const size_t typeStart = nameEnd + 3;
  const size_t typeEnd = wordEnd(line, typeStart);
  if (typeEnd == typeStart || line.compare(typeEnd, 2, " {") != 0) return std::nullopt;
  return std::make_pair(line.substr(column, nameEnd - column), line.substr(typeStart, typeEnd - typeStart));
}

std::string quotedField(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + " = \"");
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size() + 4;
  const size_t end = line.find('"', start);
  if (end == std::string::npos) return std::string();
  return line.substr(start, end - start);
}

std::string valueField(const std::string& line) {
  const size_t at = line.find("Value = ");
  if (at == std::string::npos) return std::string();
  const size_t start = at + 8;
  size_t i = start;
  int depth = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  size_t end = i;
  while (end > start && line[end - 1] == ' ') --end;
  return line.substr(start, end - start);
}

std::string normaliseMacroFileName(const std::string& name) {
  std::string in = name.compare(0, 8, "setting:") == 0 ? name.substr(8) : name;
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    if (c == '\\') {
      if (!out.empty() && out.back() == '/') continue;
      out.push_back('/');
    } else {
      out.push_back(c);
    }
  }
  size_t lead = 0;
  while (lead < out.size() && out[lead] == '/') ++lead;
  return out.substr(lead);
}

bool readSettingText(const std::string& text, const std::string& path, FusionMacro& macro) {
  std::string currentTool, currentInput;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t depth = leadingTabs(line);

    if (depth == 4) {
      if (auto tool = parseAssignLine(line, 4)) {
        currentTool = tool->first;
        macro.tools[currentTool].type = tool->second;
        currentInput.clear();
        continue;
      }
    }
    if (currentTool.empty()) continue;
    if (depth == 6) {
      auto input = parseAssignLine(line, 6);
      if (input && input->second == "Input") {
        readInputLine(macro.tools[currentTool], input->first, line, currentInput);
        continue;
      }
      if (!currentInput.empty() && line.find('}') != std::string::npos) {
        currentInput.clear();
        continue;
      }
    }
    if (depth == 7 && !currentInput.empty()) {
      const std::string source = quotedField(line, "SourceOp");
      if (!source.empty()) macro.tools[currentTool].inputs[currentInput].source = source;
      continue;
    }
    const std::string file = quotedField(line, "Filename");
    if (!file.empty()) macro.tools[currentTool].files.push_back(normaliseMacroFileName(file));
  }
  if (macro.tools.empty()) {
    macro.error = "no tools in " + path;
    return false;
  }
  return true;
}

bool readSettingFile(const std::string& path, FusionMacro& macro) {
  std::string text;
  if (!platform::readRegularFile(path, kMaxSettingFileBytes, text)) {
    macro.error = "can't read " + path;
    return false;
  }
  return readSettingText(text, path, macro);
}

const FusionTool* findTool(const FusionMacro& macro, const std::string& tool) {
  auto it = macro.tools.find(tool);
  return it == macro.tools.end() ? nullptr : &it->second;
}

const FusionInput* findInputText(const FusionMacro& macro, const std::string& tool, const std::string& input) {
  const FusionTool* t = findTool(macro, tool);
  if (!t) return nullptr;
  auto it = t->inputs.find(input);
  return it == t->inputs.end() ? nullptr : &it->second;
}

std::string inputSource(const FusionMacro& macro, const std::string& tool, const std::string& input) {
  const FusionInput* in = findInputText(macro, tool, input);
  return in ? in->source : std::string();
}

}  // namespace deduv
