// vellora-fonts: prints the font list, suite faces first, one face a line:
// family, style, face index and path, separated by tabs.
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/font_list.h"
#include "platform/command_line.h"

namespace {
const char* const kUsage = "usage: vellora-fonts [--suite FOLDER]\n";
}

int main(int argc, char** argv) {
  std::string folder = VELLORA_SUITE_FONTS_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--suite") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else {
      return platform::cli::unknownOption("vellora-fonts", argv[i], i + 1 < argc, kUsage);
    }
  }
  assets::setSuiteFontFolder(folder);
  const auto& list = assets::fontList();
  for (const assets::FontEntry& e : list)
    std::printf("%s%s\t%s\t%d\t%s\n", e.suiteFont ? "* " : "  ", e.family.c_str(), e.style.c_str(), e.faceIndex,
                e.path.c_str());
  std::fprintf(stderr, "%zu faces\n", list.size());
  return 0;
}
