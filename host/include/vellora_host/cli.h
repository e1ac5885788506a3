#pragma once
// The vellora-host command line: parsing (testable on its own) and running.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vh {

// One render command draws at most this many frames (--frames A-B).
inline constexpr long long kMaxFramesPerCommand = 100000;
static_assert(kMaxFramesPerCommand <= 2147483647);

struct CliOptions {
  enum Command { None, Help, List, Describe, Render } command = None;
  std::string bundle, effect, context;
  std::optional<double> time;
  std::optional<std::pair<int, int>> frames;
  int width = 1920, height = 1080;
  // ("param", "NAME=VALUE"), ("press", "NAME") or ("drag", "X0,Y0:X1,Y1") in order
  std::vector<std::pair<std::string, std::string>> edits;
  std::vector<std::pair<std::string, std::string>> clips;  // clip name, file
  int threads = 1;
  bool answerYes = true;
  std::string out;
  std::string overlay;  // also the frame with the effect's overlay drawn on it
  bool verbose = false;
  bool strictHost = false;  // --host strict
  bool cuda = false;        // render with CUDA enabled, as a GPU host asks
  bool cudaStream = false;  // and hand the effect a stream
};

// Parses argv (without the program name). False with one-line reason.
bool parseCli(const std::vector<std::string>& args, CliOptions& out, std::string& error);

// The output name for a frame: every run of '#' becomes the frame number,
// padded with zeros to the run's length as printf's %0Nd (f####.png: f0007.png).
std::string frameFileName(const std::string& pattern, int frame);

// "X0,Y0:X1,Y1": four finite numbers.
bool parseDragPoints(const std::string& text, double points[4]);

std::string cliHelp();

// Runs the command; errors go to stderr as one line. Returns the exit code.
int runCli(const std::vector<std::string>& args);

}  // namespace vh
