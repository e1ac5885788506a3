// vellora-film json FILE [--out FILE]: reads a film (or any JSON the film
// engine reads) and prints its first fault with line and column, or writes
// it in the pretty layout to FILE (standard output without --out).
// vellora-film path DATA --svg FILE.svg: reads SVG path data as films and
// drawings do and draws it, curves and flattened polylines, as an SVG.
// vellora-film kit FILE.kit.json [--swatch FILE]: reads a kit as a film
// would, prints its problems and every field of the resolved kit as JSON,
// and paints its colours into a PNG.
// vellora-film kit list: the built-in kit names in the order of the World
// effect's kit choice.
// vellora-film kit NAME [--folder DIR] [--swatch FILE]: the kit a film in
// DIR naming NAME gets (DIR/NAME.kit.json, the kit folder, or built in),
// shown the same way.
// vellora-film texture DEDUV AMOUNT CREASE --out PREFIX: the deduv and crease
// layers a film's look asks for, as PREFIX-deduv.png and PREFIX-crease.png.
// vellora-film look --kit NAME [--look JSON] [--options JSON] [--folder DIR]:
// the look a film with that kit and "meta.look" settles on, and the
// recoloured kit colours.
// vellora-film draw LIST.json --size WxH [--threads N] --out FILE.png:
// draws a display list (see docs/film.md) with the vector engine.
// vellora-film drawing FILE.json [--view V] --out FILE.png: reads one drawing
// as a film would, prints its problems and numbered parts tree, draws every
// part (a rigged figure in view V).
// vellora-film picture PATH --out FILE.png: traces a picture's die-cut
// outline and draws it over the picture.
// vellora-film check FILM [--kit NAME] [--look key=value ...]: loads a film
// as the World effect would and prints its errors ("E: "), warnings ("W: ")
// and a summary of what was read; exit 1 when it has errors.
// vellora-film render FILM (--time T | --frames A-B) [--size WxH] --out
// FILE.png [--look key=value ...] [--ops FILE] [--boxes]: composes film
// frames as the World effect does and draws them (see render_command.cpp).
// vellora-film sound export FILM [--out DIR], sound info FILE, sound render
// NAME|bed:NAME|loop:NAME [SECONDS] --out FILE, sound list, open FILM:
// see sound_command.cpp.
// vellora-film text TEXT [--kind K] [--size S] --out FILE.png: the text in a
// built-in lettering kind.
// vellora-film titles FILM [--kit NAME]: every layer, link and flow id with
// the title the World effect's viewer gives it.
// vellora-film pose FILM LAYER --frames A-B --out DIR [--size WxH]: a rigged
// figure's poses as stick figures and its face states as JSON lines (see
// pose_command.cpp).
// vellora-film library [--sheet DIR]: the built-in drawings listed, and
// drawn on contact sheets (see library_command.cpp).
// All but kit list, sound and open take --resources DIR as the other tools
// do. Exit 1 on a bad input, 2 on a usage mistake.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "draw_command.h"
#include "film_check.h"
#include "drawing_command.h"
#include "deduv/asset_root.h"
#include "film/document/drawing_budget.h"
#include "film/document/film_cache.h"
#include "film/document/film_file.h"
#include "film/document/film_sounds.h"
#include "film/document/json.h"
#include "film/document/kit.h"
#include "film/document/kit_lookup.h"
#include "film/sound/sound_export.h"
#include "film/vector/path_data.h"
#include "kit_report.h"
#include "library_command.h"
#include "look_commands.h"
#include "path_svg.h"
#include "pose_command.h"
#include "render_command.h"
#include "sound_command.h"
#include "text_command.h"
#include "titles_command.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/kept_files.h"

namespace {

const char* const kFilmUsage =
               "usage: vellora-film json FILE [--out FILE]\n"
               "       vellora-film path DATA --svg FILE.svg\n"
               "       vellora-film kit FILE.kit.json [--swatch FILE]\n"
               "       vellora-film kit list\n"
               "       vellora-film kit NAME [--folder DIR] [--swatch FILE]\n"
               "       vellora-film draw LIST.json --size WxH [--threads N] --out FILE.png\n"
               "       vellora-film texture DEDUV AMOUNT CREASE --out PREFIX\n"
               "       vellora-film look --kit NAME [--look JSON] [--options JSON] [--folder DIR]\n"
               "       vellora-film drawing FILE.json [--view front|three-quarter|side|back] --out FILE.png\n"
               "       vellora-film picture PATH --out FILE.png\n"
               "       vellora-film check FILM [--kit NAME] [--look key=value ...]\n"
               "       vellora-film render FILM [--time T | --frames A-B] [--size WxH] --out FILE.png\n"
               "                          [--look key=value ...] [--ops FILE] [--boxes] [--jobs N]\n"
               "       vellora-film sound export FILM [--out DIR]\n"
               "       vellora-film sound info FILE\n"
               "       vellora-film sound render NAME|bed:NAME|loop:NAME [SECONDS] --out FILE.wav\n"
               "                          (SECONDS: a bed's length, four bars without; a loop's, 10 without)\n"
               "       vellora-film sound list\n"
               "       vellora-film open FILM\n"
               "       vellora-film text TEXT [--kind 0|1|2|3] [--size S] [--align left|centre|right] --out FILE.png\n"
               "       vellora-film titles FILM [--kit NAME]\n"
               "       vellora-film pose FILM LAYER --frames A-B --out DIR [--size WxH]\n"
               "       vellora-film library [--sheet DIR]\n"
    "All but kit list, sound and open also take --resources DIR.\n";

int filmUsage(const std::string& what) { return sl::usageMistake(what, kFilmUsage); }

// The usage lines of "vellora-film WORDS ...", with the lines continuing
// them; "" when none starts so.
std::string usageLines(const std::string& words) {
  const std::string start = "vellora-film " + words + " ";
  std::string lines, text = kFilmUsage;
  bool mine = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    const std::string line = text.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(' ', line.rfind("usage: ", 0) == 0 ? 7 : 0);
    if (line.compare(first, 13, "vellora-film ") == 0) mine = line.compare(first, start.size(), start) == 0;
    // The first line shown says "usage:"; "usage: " is as wide as the indent.
    if (mine) lines += lines.empty() ? "usage: " + line.substr(7) : line;
    at = end;
  }
  return lines;
}

// --help or -h anywhere: the usage of the command (and of its subcommand,
// "sound export", "kit list") on standard output, 0; the whole usage when no
// command comes before it.
int help(int argc, char** argv) {
  if (argc < 2 || sl::isHelp(argv[1])) {
    std::fputs(kFilmUsage, stdout);
    return 0;
  }
  std::string lines;
  if (argc > 2 && !sl::isHelp(argv[2])) lines = usageLines(std::string(argv[1]) + " " + argv[2]);
  if (lines.empty()) lines = usageLines(argv[1]);
  if (lines.empty()) return filmUsage(std::string("unknown command: ") + argv[1]);
  std::fputs(lines.c_str(), stdout);
  return 0;
}

bool writeOut(const std::string& path, const std::string& text) {
  std::string error;
  if (platform::writeFileAtomically(path, text, &error)) return true;
  sl::commandFailed(error);
  return false;
}

// A JSON file to read: a missing one is said in one line, as everywhere; a
// bad one is the reader's "FILE: line L, column C: what".
bool readJsonInput(const std::string& path, sl::Json& value) {
  if (const std::string mistake = sl::inputMistake(path); !mistake.empty()) {
    sl::commandFailed(mistake);
    return false;
  }
  std::string error;
  if (sl::readJsonFile(path, value, error)) return true;
  sl::sayLine("", error);
  return false;
}

// The options after the command's argument: --out/--svg FILE, --resources
// DIR; -1 when they are good, else the exit status.
int readFileOption(int argc, char** argv, const char* fileOption, std::string& file) {
  for (int i = 3; i < argc; i += 2) {
    if (std::strcmp(argv[i], fileOption) == 0 && i + 1 < argc) {
      file = argv[i + 1];
    } else if (std::strcmp(argv[i], "--resources") != 0 || i + 1 >= argc) {
      return sl::unknownOption(argv[i], i + 1 < argc, kFilmUsage);
    }
  }
  return -1;
}

// The files a JSON file given to json or kit leads to: a film reads its
// words, script, kit file, pictures and sounds, found as render finds them;
// other JSON only itself. what: the file itself to the command.
platform::KeptFiles readsOf(const std::string& path, const std::string& what, const std::string& resources) {
  std::vector<platform::ReadFile> files = {{path, what}};
  if (sl::isFilmFile(path)) {
    deduv::setAssetRoot(resources + "/tiles");
    const auto film = sl::loadWorldCached(path, "", nullptr);
    for (platform::ReadFile& f : sl::filmReadFiles(sl::filmSound(*film))) files.push_back(std::move(f));
  }
  return platform::KeptFiles(files);
}

// --resources DIR among the options, else the build's.
std::string resourcesOf(int argc, char** argv) {
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 3; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--resources") == 0) resources = argv[++i];
  return resources;
}

int json(int argc, char** argv) {
  std::string out;
  if (const int status = readFileOption(argc, argv, "--out", out); status >= 0) return status;
  if (const std::string mistake = sl::folderMistake(out); !mistake.empty()) return sl::commandFailed(mistake);
  // Written again, a film would lose its comment lines; nor may the copy
  // take the place of anything the film reads.
  if (!out.empty() && sl::inputMistake(argv[2]).empty())
    if (const std::string mistake =
            platform::cli::keptFileMistake(readsOf(argv[2], "the file it reads", resourcesOf(argc, argv)), out);
        !mistake.empty())
      return sl::commandFailed(mistake);
  sl::Json value;
  if (!readJsonInput(argv[2], value)) return 1;
  const std::string text = sl::jsonText(value);
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  return writeOut(out, text) ? 0 : 1;
}

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

int path(int argc, char** argv) {
  std::string svg;
  if (const int status = readFileOption(argc, argv, "--svg", svg); status >= 0) return status;
  if (const std::string mistake = platform::cli::endingMistake(svg, "--svg", ".svg", "picture is an SVG");
      !mistake.empty())
    return filmUsage(mistake);
  if (const std::string mistake = sl::folderMistake(svg); !mistake.empty()) return sl::commandFailed(mistake);
  sl::Path p;
  std::string error;
  // Path data is an argument: what is wrong with it is a usage mistake.
  if (!sl::parsePathData(argv[2], p, &error)) return filmUsage("DATA: " + error);
  // Counted before the outline is flattened: a few bytes of curves can ask
  // for millions of points.
  if (const std::uint64_t points = sl::pathSvgPoints(p); points > sl::kMaxPathPoints) {
    return sl::commandFailed(sl::pathPointsMessage(points));
  }
  return writeOut(svg, sl::pathSvg(p)) ? 0 : 1;
}

// The name a film would ask for: the file name without ".kit.json".
std::string kitName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  const std::string ending = ".kit.json";
  if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  return name;
}

// The report and the swatch of a read kit; exit 1 when it had problems, as a
// film would refuse it. The swatch is written first: a swatch that can't be
// written is the one line said, with no report after it.
int showKit(const sl::Kit& kit, const std::vector<std::string>& problems, const std::string& swatch) {
  if (!swatch.empty()) {
    std::string error;
    if (!sl::writeKitSwatch(kit, swatch, error)) return sl::commandFailed(error);
    if (kit.roles.size() > sl::kSwatchMaxRoles)
      std::fprintf(stderr, "vellora-film: the swatch shows the first %zu of %zu roles\n", sl::kSwatchMaxRoles,
                   kit.roles.size());
  }
  sl::Json report = sl::Json::object();
  sl::Json list = sl::Json::array();
  for (const std::string& p : problems) list.items.emplace_back(p);
  report.set("problems", list);
  report.set("kit", sl::kitJson(kit));
  const std::string text = sl::jsonText(report);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return problems.empty() ? 0 : 1;
}

// The kit finder's answer for a name that names no kit anywhere, as against
// a kit file found but unreadable.
bool namesNoKit(const std::string& error) { return error.rfind("there's no kit called", 0) == 0; }

int kitList(int argc, char** argv) {
  if (argc != 3) return sl::unknownOption(argv[3], true, kFilmUsage);
  for (const std::string& name : sl::builtinKitNames()) std::printf("%s\n", name.c_str());
  return 0;
}

// A kit by name, found as a film in the folder would find it.
int kitByName(int argc, char** argv) {
  std::string swatch, folder;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 < argc && std::strcmp(argv[i], "--swatch") == 0)
      swatch = argv[i + 1];
    else if (i + 1 < argc && std::strcmp(argv[i], "--folder") == 0)
      folder = argv[i + 1];
    else if (i + 1 >= argc || std::strcmp(argv[i], "--resources") != 0)
      return sl::unknownOption(argv[i], i + 1 < argc, kFilmUsage);
  }
  if (!swatch.empty())
    if (const int status = sl::pngOutStatus(swatch, kFilmUsage, "--swatch"); status >= 0) return status;
  if (!folder.empty())
    if (const std::string mistake = sl::inputFolderMistake(folder); !mistake.empty()) return sl::commandFailed(mistake);
  if (const std::string file = sl::kitFilePath(argv[2], folder); !file.empty() && !swatch.empty())
    if (const std::string mistake =
            platform::cli::keptFileMistake(platform::KeptFiles({{file, "the kit it reads"}}), swatch, "--swatch");
        !mistake.empty())
      return sl::commandFailed(mistake);
  // As the kit loader reads it, with every problem shown.
  sl::Json object;
  std::string error;
  if (!sl::findKitObject(argv[2], folder, object, error))
    return namesNoKit(error) ? filmUsage(error) : sl::commandFailed(error);
  sl::Kit kit;
  kit.name = argv[2];
  std::vector<std::string> problems;
  sl::readKit(object, kit, problems);
  return showKit(kit, problems, swatch);
}

int kit(int argc, char** argv) {
  const std::string path = argv[2];
  if (path == "list") return kitList(argc, argv);
  // A path that leads somewhere is a file the user meant to read, not a name.
  if (!endsWith(path, ".json") && (path.find('/') == std::string::npos || !std::filesystem::exists(path)))
    return kitByName(argc, argv);
  std::string swatch;
  if (const int status = readFileOption(argc, argv, "--swatch", swatch); status >= 0) return status;
  if (!swatch.empty())
    if (const int status = sl::pngOutStatus(swatch, kFilmUsage, "--swatch"); status >= 0) return status;
  // A film given as the kit keeps what it reads too.
  if (!swatch.empty() && sl::inputMistake(path).empty())
    if (const std::string mistake = platform::cli::keptFileMistake(
            readsOf(path, "the kit it reads", resourcesOf(argc, argv)), swatch, "--swatch");
        !mistake.empty())
      return sl::commandFailed(mistake);
  sl::Json value;
  if (!readJsonInput(path, value)) return 1;
  if (!value.isObject()) {
    sl::sayLine("", path + ": a kit is one JSON object");
    return 1;
  }
  // As the kit loader does: defaults, the asked-for name, then the file.
  sl::Kit kit;
  kit.name = kitName(path);
  std::vector<std::string> problems;
  sl::readKit(value, kit, problems);
  return showKit(kit, problems, swatch);
}

// --resources DIR names a folder the command reads from: one that isn't
// there is said before anything is read. -1 when it is good or not given.
int resourcesStatus(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "sound") == 0 || std::strcmp(argv[1], "open") == 0) return -1;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--resources") == 0)
      if (const std::string mistake = sl::inputFolderMistake(argv[i + 1]); !mistake.empty())
        return sl::commandFailed(mistake);
  return -1;
}

int run(int argc, char** argv) {
  // Asked for wherever it stands, before any argument is taken for a file.
  for (int i = 1; i < argc; ++i)
    if (sl::isHelp(argv[i])) return help(argc, argv);
  if (const int status = resourcesStatus(argc, argv); status >= 0) return status;
  if (argc >= 2 && std::strcmp(argv[1], "library") == 0) return sl::libraryCommand(argc, argv);
  if (argc < 2) return filmUsage("no command given");
  if (argc < 3) {
    // Commands that need no argument come before this; the rest need one.
    const std::string start = std::string("vellora-film ") + argv[1] + " ";
    if (std::strstr(kFilmUsage, start.c_str())) return filmUsage(std::string("missing arguments to ") + argv[1]);
    return filmUsage(std::string("unknown command: ") + argv[1]);
  }
  if (std::strcmp(argv[1], "json") == 0) return json(argc, argv);
  if (std::strcmp(argv[1], "path") == 0) return path(argc, argv);
  if (std::strcmp(argv[1], "kit") == 0) return kit(argc, argv);
  if (std::strcmp(argv[1], "draw") == 0) return sl::drawCommand(argc, argv);
  if (std::strcmp(argv[1], "check") == 0) return sl::checkCommand(argc, argv);
  if (std::strcmp(argv[1], "render") == 0) return sl::renderCommand(argc, argv);
  if (std::strcmp(argv[1], "texture") == 0) return sl::textureCommand(argc, argv);
  if (std::strcmp(argv[1], "look") == 0) return sl::lookCommand(argc, argv);
  if (std::strcmp(argv[1], "drawing") == 0) return sl::drawingCommand(argc, argv);
  if (std::strcmp(argv[1], "picture") == 0) return sl::pictureCommand(argc, argv);
  if (std::strcmp(argv[1], "sound") == 0) return sl::soundCommand(argc, argv);
  if (std::strcmp(argv[1], "open") == 0) return sl::openCommand(argc, argv);
  if (std::strcmp(argv[1], "text") == 0) return sl::textCommand(argc, argv);
  if (std::strcmp(argv[1], "titles") == 0) return sl::titlesCommand(argc, argv);
  if (std::strcmp(argv[1], "pose") == 0) return sl::poseCommand(argc, argv);
  return filmUsage(std::string("unknown command: ") + argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The commands say what was too large where they can; this names at
    // least the command and what it was given.
    return sl::commandFailed(std::string(argc > 1 ? argv[1] : "") + (argc > 2 ? " " : "") + (argc > 2 ? argv[2] : "") +
                             " ran out of memory: it is too large to handle here");
  }
}
