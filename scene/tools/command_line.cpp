#include "command_line.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellora_scene_tool {
namespace {

const char* const kUsage =
    "usage: vellora-scene check FILE\n"
    "       vellora-scene check --stage-json FILE\n"
    "       vellora-scene view FILE --times FROM:TO:STEP\n"
    "       vellora-scene shots FILE --times FROM:TO:STEP\n"
    "       vellora-scene frame FILE [--time T] [--size WxH] [--resources DIR]\n"
    "       vellora-scene drawing FILE [NAME] --out FILE.png\n"
    "       vellora-scene system FILE NAME\n"
    "       vellora-scene stage-demo [--size WxH] --out FILE.png\n"
    "       vellora-scene card FILE CARD [--time T] --out DIR\n";

}  // namespace

int usageMistake(const std::string& what) {
  std::fprintf(stderr, "vellora-scene: %s\n%s", what.c_str(), kUsage);
  return 2;
}

int usageHelp() {
  std::fputs(kUsage, stdout);
  return 0;
}

bool isHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

int unknownOption(const char* arg, bool hasValue) {
  if (isHelp(arg)) return usageHelp();
  // An option the usage names came here for want of its value.
  if (!hasValue && std::strncmp(arg, "--", 2) == 0 && std::strstr(kUsage, (std::string(arg) + " ").c_str()))
    return usageMistake(std::string(arg) + " needs a value");
  return usageMistake(std::string(arg[0] == '-' ? "unknown option: " : "unexpected argument: ") + arg);
}

std::string sizeMistake(const char* text, int& width, int& height) {
  char tail = 0;
  int w = 0, h = 0;
  if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide) {
    width = w;
    height = h;
    return {};
  }
  return std::string("--size ") + text + ": WxH, each side 1 to " + std::to_string(kMaxSide);
}

std::string timeMistake(const char* text, double most, double& time) {
  char* end = nullptr;
  const double t = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(t)) return std::string("--time ") + text + ": a number";
  if (t < 0) return std::string("--time ") + text + ": the time is from 0 on";
  if (t > most) return std::string("--time ") + text + ": at most " + std::to_string(long(most));
  time = t;
  return {};
}

std::string pngOutMistake(const std::string& path) {
  if (path.empty()) return "--out FILE.png is needed";
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string ending = name.size() > 4 ? name.substr(name.size() - 4) : "";
  for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ending != ".png") return "--out " + path + ": the picture is a PNG; name it FILE.png";
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return "no such folder: " + folder;
}

}  // namespace vellora_scene_tool
