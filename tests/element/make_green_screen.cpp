// Writes the shapes-made green-screen picture: make_green_screen OUT.png [WxH]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "green_screen.h"
#include "platform/command_line.h"
#include "vellora_host/image_io.h"

namespace {

// Turns the command line into one PNG: it collects an output path and an optional size, checks
// both, draws the picture with greenscreen::make and writes it out. Wrong arguments are reported
// together with the usage text, while trouble with the destination or the write goes through
// failed without it. Whichever helper reports the problem also supplies the exit code.
const char* const kUsage =
    "usage: make_green_screen OUT.png [WIDTHxHEIGHT]\n"
    "  a test subject made from shapes on a green field, 1920x1080 unless given (each side 1 to 8192)\n";

constexpr int kMaxSide = 8192;

// "WxH", each side 1..kMaxSide, and nothing after it.
bool readSize(const std::string& text, int& w, int& h) {
  // end tells where strtol stopped: still at the start means no digits were read. 640x360 stops
  // first at the x, then at the terminator.
  char* end = nullptr;
  const long a = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != 'x') return false;
  const char* second = end + 1;
  const long b = std::strtol(second, &end, 10);
  // strtol saturates on overflow, so the range test on long also refuses endless digits before the
  // narrowing to int.
  if (end == second || *end != '\0' || a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) return false;
  w = int(a);
  h = int(b);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = "make_green_screen";
  if (platform::cli::helpAsked(argc, argv, kUsage)) return 0;
  std::string out, size;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (platform::cli::isHelp(argv[i]) || (a.size() > 1 && a[0] == '-') || !size.empty())
      return platform::cli::unknownOption(program, argv[i], true, kUsage);
    (out.empty() ? out : size) = a;
  }
  if (out.empty()) return platform::cli::usageMistake(program, "OUT.png is needed", kUsage);
  if (const std::string mistake = platform::cli::pngOutMistake(out, "OUT.png"); !mistake.empty())
    return platform::cli::usageMistake(program, mistake, kUsage);
  int w = 1920, h = 1080;
  if (!size.empty() && !readSize(size, w, h))
    return platform::cli::usageMistake(program, size + ": WIDTHxHEIGHT, each side 1 to 8192", kUsage);
  if (const std::string mistake = platform::cli::outputMistake(out); !mistake.empty())
    return platform::cli::failed(program, mistake);
  std::string error;
  if (!vh::writePng(out, greenscreen::make(w, h), error)) return platform::cli::failed(program, error);
  return 0;
}
