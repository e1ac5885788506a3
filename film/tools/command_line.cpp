#include "command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_args.h"

namespace sl {

int usageMistake(const std::string& what, const char* usage) {
  std::fprintf(stderr, "vellora-film: %s\n%s", what.c_str(), usage);
  return 2;
}

bool isHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

int unknownOption(const char* arg, bool hasValue, const char* usage) {
  if (isHelp(arg)) {
    std::fputs(usage, stdout);
    return 0;
  }
  // An option the usage names came here for want of its value.
  if (!hasValue && std::strncmp(arg, "--", 2) == 0 && std::strstr(usage, (std::string(arg) + " ").c_str()))
    return usageMistake(std::string(arg) + " needs a value", usage);
  return usageMistake(std::string(arg[0] == '-' ? "unknown option: " : "unexpected argument: ") + arg, usage);
}

std::string sizeMistake(const char* text, int minSide, int maxSide, int& w, int& h) {
  if (readFrameSize(text, minSide, maxSide, w, h)) return {};
  return std::string("--size ") + text + ": WxH, each side " + std::to_string(minSide) + " to " +
         std::to_string(maxSide);
}

std::string framesMistake(const char* text, long maxFrames, long& a, long& b) {
  if (readFrameRange(text, maxFrames, a, b)) return {};
  char* end = nullptr;
  const long one = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && one >= 0)
    return std::string("--frames ") + text + ": a range A-B is needed (" + text + "-" + text + " for one frame)";
  return std::string("--frames ") + text + ": A-B, whole numbers 0 <= A <= B, at most " + std::to_string(maxFrames) +
         " frames";
}

std::string timeMistake(const char* text, double& seconds) {
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(text, &end);
  if (end == text || *end || errno || !std::isfinite(x) || x > 1e7)
    return std::string("--time ") + text + ": a number of seconds";
  if (x < 0) return std::string("--time ") + text + ": the time is from 0 seconds on";
  seconds = x;
  return {};
}

std::string folderMistake(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return "no such folder: " + folder;
}

std::string pngOutMistake(const std::string& path, const char* option) {
  if (path.empty()) return std::string(option) + " FILE.png is needed";
  const std::string name = path.substr(path.find_last_of('/') + 1);
  std::string ending = name.size() > 4 ? name.substr(name.size() - 4) : "";
  for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ending != ".png") return std::string(option) + " " + path + ": the picture is a PNG; name it FILE.png";
  return folderMistake(path);
}

}  // namespace sl
