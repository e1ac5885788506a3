/*
 * Turns bad arguments into messages and exit statuses for the vellora-scene commands. The value
 * checks return an empty string when the text is good and set the caller's variable only then, so
 * a default survives a mistake. They print nothing themselves: the caller hands their message to
 * the usage mistake, whose status it returns. The general work is left to platform::cli, which
 * gets the program's name and usage text from here.
 */
#include "command_line.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/command_line.h"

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

int usageMistake(const std::string& what) { return platform::cli::usageMistake("vellora-scene", what, kUsage); }

int usageHelp() {
  std::fputs(kUsage, stdout);
  return 0;
}

bool isHelp(const char* arg) { return platform::cli::isHelp(arg); }

int unknownOption(const char* arg, bool hasValue) {
  return platform::cli::unknownOption("vellora-scene", arg, hasValue, kUsage);
}

std::string sizeMistake(const char* text, int& width, int& height) {
  char tail = 0;
  int w = 0, h = 0;
  // The extra %c catches trailing text: "640x480" converts two items, "640x480p" three, and only
  // two is accepted.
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
  // end == text means no number was found, *end that something follows it, as in "1.5s"; strtod
  // also reads "inf" and "nan", which isfinite turns away.
  if (end == text || *end || !std::isfinite(t)) return std::string("--time ") + text + ": a number";
  if (t < 0) return std::string("--time ") + text + ": the time is from 0 on";
  if (t > most) return std::string("--time ") + text + ": at most " + std::to_string(long(most));
  time = t;
  return {};
}

std::string pngOutMistake(const std::string& path) { return platform::cli::pngOutMistake(path); }

}  // namespace vellora_scene_tool
