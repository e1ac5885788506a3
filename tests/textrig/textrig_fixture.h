#pragma once
// Temp files for the text rig tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace textrig_test {

class TempFile {
 public:
  explicit TempFile(const std::string& text, const std::string& name = "macro.setting") {
    dir_ = std::filesystem::temp_directory_path() / ("textrig_" + std::to_string(::getpid()) + "_" +
                                                    std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }
  std::filesystem::path dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// A tool block at four tabs with inputs at six, as Fusion lays them out.
inline std::string tool(const std::string& name, const std::string& type, const std::string& inputs) {
  return "\t\t\t\t" + name + " = " + type + " {\n\t\t\t\t\tInputs = {\n" + inputs + "\t\t\t\t\t},\n\t\t\t\t},\n";
}
inline std::string valueInput(const std::string& name, const std::string& value) {
  return "\t\t\t\t\t\t" + name + " = Input { Value = " + value + ", },\n";
}
inline std::string exprInput(const std::string& name, const std::string& expr) {
  std::string q;
  for (char c : expr) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    q += c;
  }
  return "\t\t\t\t\t\t" + name + " = Input {\n\t\t\t\t\t\t\tValue = 0,\n\t\t\t\t\t\t\tExpression = \"" + q +
         "\",\n\t\t\t\t\t\t},\n";
}
inline std::string linkInput(const std::string& name, const std::string& op, const std::string& source) {
  return "\t\t\t\t\t\t" + name + " = Input {\n\t\t\t\t\t\t\tSourceOp = \"" + op + "\",\n\t\t\t\t\t\t\tSource = \"" +
         source + "\",\n\t\t\t\t\t\t},\n";
}
inline std::string macroText(const std::string& tools) {
  return "{\n\tTools = ordered() {\n\t\tVT = MacroOperator {\n\t\t\tTools = ordered() {\n" + tools +
         "\t\t\t},\n\t\t},\n\t},\n}\n";
}

}  // namespace textrig_test
