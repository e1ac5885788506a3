// Reads a draw list, prepares and rasterises it and writes the frame as PNG.
#include "draw_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_line.h"
#include "draw_list.h"
#include "frame_png.h"
#include "platform/command_line.h"
#include "platform/kept_files.h"
#include "platform/picture_codec.h"
#include "platform/printable.h"

namespace sl {
namespace {

// The limit load gives the decoder for each picture: 16 * 1024 * 1024 = 16777216 pixels, as many
// as 4096x4096 holds.
constexpr long long kMaxPicturePixels = 16LL * 1024 * 1024;

const char* const kDrawUsage = "usage: vellora-film draw LIST.json --size WxH [--threads N] --out FILE.png [--resources DIR]\n";

int drawUsage(const std::string& what) { return usageMistake(what, kDrawUsage); }

// "a/b.json" gives "a" and "b.json" gives ".". "/b.json" gives "", which still works because the
// caller adds "/" before the name.
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Checks the options first, then the output name and folder, then the list, so a mistake in the
// arguments is told before anything is read. The PNG is written last, after the list and its
// pictures have loaded.
int drawCommand(int argc, char** argv) {
  std::string out;
  int width = 0, height = 0, threads = 0;
  // Options come in pairs after the list in argv[2]. A last argument without a partner goes to
  // unknownOption as one with no value, which also answers a closing --help.
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kDrawUsage);
    if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else if (std::strcmp(argv[i], "--size") == 0) {
      if (const std::string mistake = sizeMistake(argv[i + 1], 1, kMaxFrameSide, width, height); !mistake.empty())
        return drawUsage(mistake);
    } else if (std::strcmp(argv[i], "--threads") == 0) {
      if (const std::string mistake = countMistake("--threads", argv[i + 1], 256, threads); !mistake.empty())
        return drawUsage(mistake);
    } else if (std::strcmp(argv[i], "--resources") != 0) {
      return unknownOption(argv[i], true, kDrawUsage);
    }
  }
  // sizeMistake lets no side below 1 through, so 0 means --size wasn't given. Passing this test
  // also means argv[2] exists, as options start behind it.
  if (width == 0) return drawUsage("--size WxH is needed");
  if (const int status = pngOutStatus(out, kDrawUsage); status >= 0) return status;
  const std::string listPath = argv[2];
  if (const std::string mistake = inputMistake(listPath); !mistake.empty()) return commandFailed(mistake);
  Json doc;
  std::string error;
  if (!readJsonFile(listPath, doc, error)) {
    sayLine("", error);
    return 1;
  }
  const std::string folder = folderOf(listPath);
  // The frame goes over neither the list nor a picture it draws.
  platform::KeptFiles kept({{listPath, "the list it draws"}});
  auto load = [&folder, &kept](const std::string& name, ImageRGBA& image, std::string& e) {
    const std::string path = folder + "/" + name;
    // Noted before the file is checked or decoded, so kept knows each path the list asks for by
    // the time the output is compared with it.
    kept.add({path, "the picture \"" + platform::printable(name) + "\""});
    struct stat st {};
    // lstat looks at the name itself and doesn't follow a link, so a symbolic link is refused like
    // a folder or a pipe.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      e = "not a regular file: " + name;
      return false;
    }
    codec::DecodeOptions options;
    options.channels = 4;
    options.maxPixels = kMaxPicturePixels;
    codec::Decoded decoded;
    if (!codec::decodeFile(path, options, &decoded, &e)) return false;
    image.width = decoded.width;
    image.height = decoded.height;
    image.pixels = std::move(decoded.pixels);
    return true;
  };
  DrawListFile list;
  if (!readDrawList(doc, load, list, error)) {
    sayLine("", listPath + ": " + error);
    return 1;
  }
  // Has to come after readDrawList, whose calls to load fill kept, and before drawListToPng, which
  // writes to out.
  if (const std::string mistake = platform::cli::keptFileMistake(kept, out); !mistake.empty())
    return commandFailed(mistake);
  FramePngStats stats;
  if (!drawListToPng(list.list, list.view, width, height, threads, out, error, &stats)) return commandFailed(error);
  std::fprintf(stderr, "draw: %d commands, prep %.1f ms\n", stats.commands, stats.prepMs);
  return 0;
}

}  // namespace sl
