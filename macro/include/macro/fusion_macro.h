#pragma once
// A Fusion .setting macro read line by line into plain text: tools, the
// inputs of each tool and the picture files a tool names. Values stay text;
// the expression compiler works on them. The reader only knows the shapes
// Fusion writes at four tabs (tools), six (inputs) and seven (the body of a
// connected input); every other line is skipped, never an error.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace deduv {

struct FusionInput {
  std::string value;       // raw text after "Value = " on a one-line input
  std::string expression;  // text between the quotes after "Expression = "
  std::string source;      // tool named by "SourceOp = "
};

struct FusionTool {
  std::string type;
  std::map<std::string, FusionInput> inputs;
  std::vector<std::string> files;  // normalised Filename texts, in file order
};

struct FusionMacro {
  std::map<std::string, FusionTool> tools;
  std::string error;  // empty unless the read failed
};

// Files above this size are refused ("can't read " + path): macros are small.
constexpr size_t kMaxSettingFileBytes = size_t(8) << 20;

// True when the file was read and holds a tool; else false with the error
// "can't read <path>" or "no tools in <path>".
bool readSettingFile(const std::string& path, FusionMacro& macro);
// The same over bytes already in memory; `path` only names them in errors.
bool readSettingText(const std::string& text, const std::string& path, FusionMacro& macro);

const FusionTool* findTool(const FusionMacro& macro, const std::string& tool);
const FusionInput* findInputText(const FusionMacro& macro, const std::string& tool, const std::string& input);
// Empty when the tool or input is absent.
std::string inputSource(const FusionMacro& macro, const std::string& tool, const std::string& input);

// (name, type) when the line reads `name = Type {` at `column`.
std::optional<std::pair<std::string, std::string>> parseAssignLine(const std::string& line, size_t column);
// Text between the quotes of `key = "..."`; empty when absent or unclosed.
std::string quotedField(const std::string& line, const std::string& key);
// The value of a one-line input, `Value = 1.2, }` -> "1.2".
std::string valueField(const std::string& line);
// "setting:" dropped, backslash runs made one slash, leading slashes dropped.
std::string normaliseMacroFileName(const std::string& name);

}  // namespace deduv
