#pragma once
// Temp files, macro text and test pictures for the text rig tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// A w x h premultiplied RGBA picture that varies in every channel, with
// clear pixels along every `clearEvery`-th diagonal; `seed` shifts it.
inline std::vector<float> pattern(int w, int h, int seed, int clearEvery) {
  std::vector<float> v(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = &v[(size_t(y) * w + x) * 4];
      const float a = float((x * 7 + y * 13 + seed * 5) % 11) / 10.0f;
      p[3] = (x + y + seed) % clearEvery == 0 ? 0.0f : a;
      for (int c = 0; c < 3; ++c) p[c] = p[3] * float((x * (c + 3) + y * (c + 1) + seed) % 17) / 16.0f;
    }
  return v;
}

}  // namespace textrig_test
