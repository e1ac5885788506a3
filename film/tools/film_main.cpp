// vellora-film json FILE [--out FILE]: reads a film (or any JSON the film
// engine reads) and prints its first fault with line and column, or writes
// it in the pretty layout to FILE (standard output without --out).
// vellora-film path DATA --svg FILE: reads SVG path data as films and
// drawings do and draws it, curves and flattened polylines, as an SVG.
// vellora-film draw LIST.json --size WxH [--threads N] --out FILE.png:
// draws a display list (see docs/film.md) with the vector engine.
// All take --resources DIR as the other tools do. Exit 1 on a bad input,
// 2 on a usage mistake.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "draw_command.h"
#include "film/vector/path_data.h"
#include "path_svg.h"
#include "platform/files.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vellora-film json FILE [--out FILE] [--resources DIR]\n"
               "       vellora-film path DATA --svg FILE [--resources DIR]\n"
               "       vellora-film draw LIST.json --size WxH [--threads N] --out FILE.png\n");
  return 2;
}

bool writeOut(const std::string& path, const std::string& text) {
  std::string error;
  if (platform::writeFileAtomically(path, text, &error)) return true;
  std::fprintf(stderr, "vellora-film: %s\n", error.c_str());
  return false;
}

// The options after the command's argument: --out/--svg FILE, --resources DIR.
bool readOptions(int argc, char** argv, const char* fileOption, std::string& file) {
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    if (std::strcmp(argv[i], fileOption) == 0) {
      file = argv[i + 1];
    } else if (std::strcmp(argv[i], "--resources") != 0) {
      return false;
    }
  }
  return true;
}

int json(int argc, char** argv) {
  std::string out;
  if (!readOptions(argc, argv, "--out", out)) return usage();
  sl::Json value;
  std::string error;
  if (!sl::readJsonFile(argv[2], value, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string text = sl::jsonText(value);
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  return writeOut(out, text) ? 0 : 1;
}

int path(int argc, char** argv) {
  std::string svg;
  if (!readOptions(argc, argv, "--svg", svg) || svg.empty()) return usage();
  sl::Path p;
  std::string error;
  if (!sl::parsePathData(argv[2], p, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return writeOut(svg, sl::pathSvg(p)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  if (std::strcmp(argv[1], "json") == 0) return json(argc, argv);
  if (std::strcmp(argv[1], "path") == 0) return path(argc, argv);
  if (std::strcmp(argv[1], "draw") == 0) return sl::drawCommand(argc, argv);
  return usage();
}
