// vellora-scene check FILE: reads a scene file as the World effect would and
// prints its errors and warnings and a summary of what was read.
// vellora-scene check --stage-json FILE: the scene's stage as the stage
// reader reads it, with its pop-up book expanded, as JSON.
// vellora-scene view FILE --times A:B:STEP: prints the camera's view, the
// depth in focus and the stage shown at each of those times.
// vellora-scene shots FILE --times A:B:STEP: the stage's shots as timed and,
// at each of those times, the shot on screen, its camera, the light and
// every card's pose.
// vellora-scene frame FILE [--time T] [--size WxH] [--resources DIR]: the
// flat frame the World effect draws at host frame T (at the scene's fps) for
// a W x H output, as JSON; fonts and tape come from the bundle's Resources.
// vellora-scene drawing FILE [NAME] --out FILE.png: the scene's drawings (or
// the one named) drawn whole, in their places, to look at.
// vellora-scene system FILE NAME: the drawing description the working model
// of the piece called NAME expands to, with the mappings of its generated
// key paths back to the file and its parts' places, bounds and ports.
// vellora-scene stage-demo [--size WxH] --out FILE.png: renders the hand-built
// demo stage (tiles from the bundle's Resources) into a PNG.
// vellora-scene card FILE CARD [--time T] --out DIR: the stage card's sticker,
// the card as its layers bake it, its sticker layers and every piece's
// backing and face, as PNGs in DIR.
// All exit 1 when the scene has errors or a file or folder can't be used, 2 on
// a usage mistake (a name in the command line that names nothing among them).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "deduv/asset_root.h"
#include "deduv/worker_pool.h"
#include "card_pictures.h"
#include "command_line.h"
#include "drawing_picture.h"
#include "platform/command_line.h"
#include "platform/kept_files.h"
#include "platform/picture_codec.h"
#include "platform/printable.h"
#include "scene/fields.h"
#include "scene/json.h"
#include "scene/scene.h"
#include "scene/shot_report.h"
#include "scene/stage_book.h"
#include "scene/stage_demo.h"
#include "scene/summary.h"
#include "scene/system.h"
#include "scene/view_report.h"
#include "scene/world_frame.h"
#include "scene_reads.h"

namespace {

using vellora_scene_tool::unknownOption;
using vellora_scene_tool::usageMistake;

int failed(const std::string& what) { return platform::cli::failed("vellora-scene", what); }

// The scene file, said in one line when it can't be read: the scene's own
// message speaks of the World effect's Scene File box.
bool readable(const char* path) {
  const std::string mistake = platform::cli::inputFileMistake(path);
  if (!mistake.empty()) failed(mistake);
  return mistake.empty();
}

// The scene reader writes out the control bytes of the names it quotes; a
// line that still holds one is written out whole, so it stays one line.
void sayErrors(const deduv::World& world) {
  for (const auto& e : world.errors) std::fprintf(stderr, "error: %s\n", platform::printableMessage(e).c_str());
}

// The scene as the engine reads it, its errors printed; null when it could
// not be read at all.
std::shared_ptr<deduv::World> loadOrSayWhy(const char* path) {
  if (!readable(path)) return nullptr;
  auto world = deduv::loadWorld(path);
  sayErrors(*world);
  return world->unread ? nullptr : world;
}

// --time for frame is a host frame, not seconds.
constexpr double kMaxHostFrame = 1e9;

int frame(int argc, char** argv) {
  double time = 0;
  int width = 1920, height = 1080;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false);
    std::string mistake;
    if (std::strcmp(argv[i], "--time") == 0) {
      mistake = vellora_scene_tool::timeMistake(argv[i + 1], kMaxHostFrame, time);
    } else if (std::strcmp(argv[i], "--size") == 0) {
      mistake = vellora_scene_tool::sizeMistake(argv[i + 1], width, height);
    } else if (std::strcmp(argv[i], "--resources") == 0) {
      resources = argv[i + 1];
    } else {
      return unknownOption(argv[i], true);
    }
    if (!mistake.empty()) return usageMistake(mistake);
  }
  if (!readable(argv[2])) return 1;
  if (const std::string mistake = platform::cli::inputFolderMistake(resources); !mistake.empty()) return failed(mistake);
  deduv::setAssetRoot(resources + "/tiles");
  const auto world = deduv::loadWorld(argv[2]);
  sayErrors(*world);
  if (!world->errors.empty()) return 1;
  const deduv::FlatFrame f = deduv::buildWorldFrame(*world, time, world->fps, width, height, true);
  const std::string json = deduv::flatFrameJson(f, width, height);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}

// The scene as the engine reads it (its errors printed) and its file's JSON
// tree; false when either cannot be read.
bool loadWithRoot(const char* path, std::shared_ptr<deduv::World>& world, deduv::JsonValue& root) {
  if (!readable(path)) return false;
  world = deduv::loadWorld(path);
  sayErrors(*world);
  if (world->unread) return false;
  std::string text;
  if (deduv::readFileChecked(path, text).fault != deduv::FileFault::none) return false;
  deduv::JsonReader reader(text);
  return reader.readValue(root, 0);
}

// The stage object with its book expanded; the scene's own problems go to
// standard error, and they decide the exit status.
int stageJson(const char* path) {
  std::shared_ptr<deduv::World> world;
  deduv::JsonValue root;
  if (!loadWithRoot(path, world, root)) return 1;
  const deduv::JsonValue* stage = root.find("stage");
  if (!stage) return failed(std::string(path) + " has no \"stage\"");
  // The book adds its pieces to the World it reads into: a copy, so its
  // messages (already printed) are not said twice.
  deduv::World copy = *world;
  std::vector<std::string> spreads;
  const std::string json = deduv::jsonValueText(deduv::readBook(copy, copy, *stage, spreads));
  std::fwrite(json.data(), 1, json.size(), stdout);
  return world->errors.empty() ? 0 : 1;
}

// The scene's problems (the system's among them) go to standard error and
// make the exit status 1; the system is read again on a copy of the World
// for its lettering and data numbers.
int systemPiece(const char* path, const std::string& name) {
  std::shared_ptr<deduv::World> world;
  deduv::JsonValue root;
  if (!loadWithRoot(path, world, root)) return 1;
  const deduv::JsonValue* pieces = root.find("pieces");
  for (std::size_t i = 0; pieces && pieces->kind == deduv::JsonList && i < pieces->items.size(); ++i) {
    const deduv::JsonValue& piece = pieces->items[i];
    const deduv::JsonValue* n = piece.find("name");
    if (!n || n->kind != deduv::JsonText || n->text != name || !piece.find("system")) continue;
    deduv::World copy = *world;
    copy.errors.clear();
    copy.warnings.clear();
    const std::string out =
        deduv::systemPieceText(copy, piece, deduv::namedPath("pieces[" + std::to_string(i) + "]", name));
    std::fwrite(out.data(), 1, out.size(), stdout);
    return world->errors.empty() ? 0 : 1;
  }
  // NAME is the command line's: one that names no working model is its mistake.
  return usageMistake(std::string(path) + " has no piece called \"" + name + "\" with a \"system\"");
}

int stageDemo(int argc, char** argv) {
  int width = 1280, height = 720;
  std::string out;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false);
    if (std::strcmp(argv[i], "--size") == 0) {
      const std::string mistake = vellora_scene_tool::sizeMistake(argv[i + 1], width, height);
      if (!mistake.empty()) return usageMistake(mistake);
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else {
      return unknownOption(argv[i], true);
    }
  }
  const std::string mistake = vellora_scene_tool::pngOutMistake(out);
  if (!mistake.empty()) return usageMistake(mistake);
  if (const std::string folder = platform::cli::outputMistake(out); !folder.empty()) return failed(folder);
  deduv::StagePlan plan = deduv::stageDemoPlan(width, height);
  std::vector<float> image(size_t(width) * height * 4, 0.0f);
  deduv::ImageWindow win;
  win.pixels = image.data();
  win.x1 = width, win.y1 = height, win.stride = width * 4;
  plan.draw(win, deduv::RenderRect{0, 0, width, height}, deduv::workerPool());
  // The image's row 0 is the bottom row; the file's the top.
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const float* row = image.data() + size_t(height - 1 - y) * width * 4;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = row[x * 4 + c];
        rgb[(size_t(y) * width + x) * 3 + c] = (unsigned char)(int((v > 0 ? (v < 1 ? v : 1) : 0) * 255.0f + 0.5f));
      }
  }
  std::string error;
  if (!codec::writePngFile(out, rgb.data(), width, height, 3, 8, &error)) return failed(error);
  return 0;
}

int card(int argc, char** argv) {
  if (argc < 4) return usageMistake("missing arguments to card");
  double time = 0;
  std::string out;
  for (int i = 4; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false);
    if (std::strcmp(argv[i], "--time") == 0) {
      const std::string mistake = vellora_scene_tool::timeMistake(argv[i + 1], deduv::kMaxSceneSeconds, time);
      if (!mistake.empty()) return usageMistake(mistake);
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else {
      return unknownOption(argv[i], true);
    }
  }
  if (out.empty()) return usageMistake("--out DIR is needed");
  const auto world = loadOrSayWhy(argv[2]);
  if (!world) return 1;
  // No card picture goes over a file the scene reads, nor over one an
  // earlier card didn't write: each name it may write that stands in the
  // folder now is looked at first.
  const platform::KeptFiles kept = vellora_scene_tool::sceneReads(*world);
  std::vector<std::string> names = {"sticker.png", "card.png"};
  std::error_code listed;
  for (std::filesystem::directory_iterator it(out, listed), end; !listed && it != end; it.increment(listed))
    if (const std::string name = it->path().filename().string(); vellora_scene_tool::isCardPictureName(name))
      names.push_back(name);
  for (const std::string& name : names) {
    const std::string path = (std::filesystem::path(out) / name).string();
    if (const std::string mistake = platform::cli::keptFileMistake(kept, path); !mistake.empty()) return failed(mistake);
    // A folder not there yet holds nothing; the card makes it.
    if (listed) continue;
    if (const std::string mistake =
            platform::cli::ownFileMistake(path, vellora_scene_tool::kCardWriter, "give --out another folder");
        !mistake.empty())
      return failed(mistake);
  }
  const int written = vellora_scene_tool::writeCardPictures(*world, argv[3], time, out);
  if (written != 0) return written;
  return world->errors.empty() ? 0 : 1;
}

// check [--stage-json] FILE: the scene's summary, or its stage as JSON.
int check(int argc, char** argv) {
  const char* file = nullptr;
  bool stage = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stage-json") == 0 && !stage)
      stage = true;
    else if (argv[i][0] == '-' || file)
      return unknownOption(argv[i], true);
    else
      file = argv[i];
  }
  if (!file) return usageMistake(stage ? "--stage-json needs a value" : "missing arguments to check");
  if (!readable(file)) return 1;
  if (stage) return stageJson(file);
  const auto world = deduv::loadWorld(file);
  const std::string report = deduv::checkReport(*world);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return world->errors.empty() ? 0 : 1;
}

// view|shots FILE --times FROM:TO:STEP.
int viewOrShots(int argc, char** argv, bool shots) {
  if (argc < 3) return usageMistake(std::string("missing arguments to ") + argv[1]);
  const char* times = nullptr;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 < argc && std::strcmp(argv[i], "--times") == 0)
      times = argv[i + 1];
    else
      return unknownOption(argv[i], i + 1 < argc);
  }
  if (!times) return usageMistake("--times FROM:TO:STEP is needed");
  double from = 0, to = 0, step = 0;
  std::string error;
  if (!deduv::parseViewTimes(times, from, to, step, error))
    return usageMistake(std::string("--times ") + times + ": " + error);
  const auto world = loadOrSayWhy(argv[2]);
  if (!world) return 1;
  const std::string report =
      shots ? deduv::stageShotsReport(*world, from, to, step) : deduv::cameraViewReport(*world, from, to, step);
  std::fwrite(report.data(), 1, report.size(), stdout);
  return world->errors.empty() ? 0 : 1;
}

// drawing FILE [NAME] --out FILE.png.
int drawing(int argc, char** argv) {
  if (argc < 3) return usageMistake("missing arguments to drawing");
  const char* name = nullptr;
  std::string out;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out = argv[++i];
    else if (argv[i][0] == '-' || name)
      return unknownOption(argv[i], i + 1 < argc);
    else
      name = argv[i];
  }
  const std::string mistake = vellora_scene_tool::pngOutMistake(out);
  if (!mistake.empty()) return usageMistake(mistake);
  if (const std::string folder = platform::cli::outputMistake(out); !folder.empty()) return failed(folder);
  const auto world = loadOrSayWhy(argv[2]);
  if (!world) return 1;
  if (const std::string mistake = platform::cli::keptFileMistake(vellora_scene_tool::sceneReads(*world), out);
      !mistake.empty())
    return failed(mistake);
  return vellora_scene_tool::writeDrawingPicture(*world, name ? name : "", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usageMistake("no command given");
  for (int i = 1; i < argc; ++i)
    if (vellora_scene_tool::isHelp(argv[i])) return vellora_scene_tool::usageHelp();
  const std::string command = argv[1];
  // The kits (shapes, emoji) lie in the bundle's Resources; "frame" may name another.
  if (command != "frame") deduv::setAssetRoot(std::string(VELLORA_DEFAULT_RESOURCES) + "/tiles");
  if (command == "check") return check(argc, argv);
  if (command == "view" || command == "shots") return viewOrShots(argc, argv, command == "shots");
  if (command == "frame") return argc < 3 ? usageMistake("missing arguments to frame") : frame(argc, argv);
  if (command == "drawing") return drawing(argc, argv);
  if (command == "system") {
    if (argc < 4) return usageMistake("missing arguments to system");
    if (argc > 4) return unknownOption(argv[4], true);
    return systemPiece(argv[2], argv[3]);
  }
  if (command == "stage-demo") return stageDemo(argc, argv);
  if (command == "card") return card(argc, argv);
  return usageMistake("unknown command: " + command);
}
