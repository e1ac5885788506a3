/*
 * Turns argument text into checked values, and problems into printed lines with an exit status.
 * The checks ending in Mistake return an empty string when the value is good, so a caller tests
 * for a non-empty one and picks usageMistake or commandFailed to report it. Numbers are parsed
 * here or by the frame readers, while printing and file checks go on to platform::cli.
 */
#include "command_line.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_args.h"
#include "platform/command_line.h"

namespace sl {

int commandFailed(const std::string& message) { return platform::cli::failed("vellora-film", message); }

void sayLine(std::string_view prefix, const std::string& message) {
  platform::cli::printLine(stderr, prefix, message);
}

void sayLines(std::string_view prefix, const std::vector<std::string>& messages) {
  for (const std::string& m : messages) sayLine(prefix, m);
}

int usageMistake(const std::string& what, const char* usage) {
  return platform::cli::usageMistake("vellora-film", what, usage);
}

bool isHelp(const char* arg) { return platform::cli::isHelp(arg); }

int unknownOption(const char* arg, bool hasValue, const char* usage) {
  return platform::cli::unknownOption("vellora-film", arg, hasValue, usage);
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
  // A lone whole number such as "12" gets a message of its own that offers 12-12. The tests on end
  // keep "12x" and "" out of it, since neither was read as a whole number.
  if (end != text && *end == '\0' && one >= 0)
    return std::string("--frames ") + text + ": a range A-B is needed (" + text + "-" + text + " for one frame)";
  return std::string("--frames ") + text + ": A-B, whole numbers 0 <= A <= B, at most " + std::to_string(maxFrames) +
         " frames";
}

std::string countMistake(const char* option, const char* text, int most, int& n) {
  char* end = nullptr;
  const long x = std::strtol(text, &end, 10);
  // strtol stops at the first character it can't use: "4x" leaves end on the x and "" leaves it at
  // text. The range is tested on the long, before the narrowing to int, and n stays as it was on a
  // mistake.
  if (end == text || *end || x < 1 || x > most)
    return std::string(option) + " " + text + ": a whole number from 1 to " + std::to_string(most);
  n = int(x);
  return {};
}

std::string timeMistake(const char* text, double& seconds) {
  char* end = nullptr;
  // strtod sets errno on a range error such as "1e999" but doesn't clear it on success, so an
  // older value would fail a good number.
  errno = 0;
  const double x = std::strtod(text, &end);
  // "nan" and "inf" are numbers to strtod and are read to the end, so isfinite has to turn them
  // away.
  if (end == text || *end || errno || !std::isfinite(x) || x > 1e7)
    return std::string("--time ") + text + ": a number of seconds";
  if (x < 0) return std::string("--time ") + text + ": the time is from 0 seconds on";
  seconds = x;
  return {};
}

std::string pngOutMistake(const std::string& path, const char* option) {
  return platform::cli::pngOutMistake(path, option);
}

std::string folderMistake(const std::string& path) { return platform::cli::outputMistake(path); }

std::string inputFolderMistake(const std::string& path) { return platform::cli::inputFolderMistake(path); }

int pngOutStatus(const std::string& path, const char* usage, const char* option) {
  if (const std::string mistake = pngOutMistake(path, option); !mistake.empty()) return usageMistake(mistake, usage);
  if (const std::string mistake = folderMistake(path); !mistake.empty()) return commandFailed(mistake);
  return -1;
}

std::string inputMistake(const std::string& path) { return platform::cli::inputFileMistake(path); }

}  // namespace sl
