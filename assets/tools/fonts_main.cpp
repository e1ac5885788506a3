// vellora-fonts: prints the font list, suite faces first, one face a line:
// family, style, face index and path, separated by tabs.
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/font_list.h"
#include "platform/command_line.h"
#include "platform/printable.h"

namespace {
const char* const kUsage = "usage: vellora-fonts [--suite FOLDER]\n";
}

int main(int argc, char** argv) {
  if (platform::cli::helpAsked(argc, argv, kUsage)) return 0;
  std::string folder = VELLORA_SUITE_FONTS_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--suite") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else {
      return platform::cli::unknownOption("vellora-fonts", argv[i], i + 1 < argc, kUsage);
    }
  }
  if (const std::string why = platform::cli::inputFolderMistake(folder); !why.empty())
    return platform::cli::failed("vellora-fonts", why);
  assets::setSuiteFontFolder(folder);
  const auto& list = assets::fontList();
  // Names come from the font files: a tab or newline in one is written out.
  for (const assets::FontEntry& e : list)
    std::printf("%s%s\t%s\t%d\t%s\n", e.suiteFont ? "* " : "  ", platform::printable(e.family).c_str(),
                platform::printable(e.style).c_str(), e.faceIndex, platform::printable(e.path).c_str());
  std::fprintf(stderr, "%zu faces\n", list.size());
  return 0;
}
