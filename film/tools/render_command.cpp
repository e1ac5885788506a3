// Renders film frames as the World effect composes them: the frame's draw
// list, prepared and rasterised by the vector engine, written as PNG; the
// list itself on request, and each layer's box drawn over the frame.
#include "render_command.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "deduv/asset_root.h"
#include "command_line.h"
#include "draw_list.h"
#include "film/document/film_cache.h"
#include "film/document/film_small.h"
#include "film/document/film_sounds.h"
#include "film/frames/compose_frame.h"
#include "film/frames/frame_builder.h"
#include "film/frames/layer_transform.h"
#include "film/frames/left_out.h"
#include "film/frames/problem_panel.h"
#include "film_check.h"
#include "frame_png.h"
#include "frames_in_flight.h"
#include "film/sound/sound_export.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/kept_files.h"
#include "platform/picture_codec.h"

namespace sl {

namespace {

constexpr int kMaxRenderSide = kMaxFrameSide;
constexpr long kMaxRenderFrames = 100000;
constexpr int kMaxJobs = 64;

const char* const kRenderUsage =
    "usage: vellora-film render FILM [--time T | --frames A-B] [--size WxH] --out FILE.png\n"
    "                          [--look key=value ...] [--ops FILE] [--boxes] [--jobs N] [--resources DIR]\n"
    "  --jobs N: frames drawn at once (default: one per core, at most 4)\n";

int renderUsage(const std::string& what) { return usageMistake(what, kRenderUsage); }

// The op lists' pictures carry the record that render wrote them: a later
// render replaces only those.
constexpr const char* kOpsWriter = "vellora-film render";

// A write error that does not say which file gets its name in front.
std::string naming(const std::string& path, const std::string& error) {
  return error.find(path) == std::string::npos ? path + ": " + error : error;
}

// One frame between its draw and its write.
struct FrameSlot {
  DrawList list;
  std::vector<std::uint8_t> rgba, png;
  bool drawn = false, encoded = false;
  std::string error;
};

// Each run of '#' becomes the frame number, zero-padded to the run's length.
std::string frameFileName(const std::string& pattern, long frame) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '#') {
      out += pattern[i++];
      continue;
    }
    std::size_t run = 0;
    while (i + run < pattern.size() && pattern[i + run] == '#') ++run;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", static_cast<int>(std::min<std::size_t>(run, 20)), frame);
    out += buf;
    i += run;
  }
  return out;
}

std::shared_ptr<const Path> quad(const Affine& m, const LocalBox& b) {
  auto p = std::make_shared<Path>();
  const V2 c[4] = {m.apply({b.x0, b.y0}), m.apply({b.x0 + b.w, b.y0}), m.apply({b.x0 + b.w, b.y0 + b.h}),
                   m.apply({b.x0, b.y0 + b.h})};
  p->moveTo(c[0].x, c[0].y);
  for (int i = 1; i < 4; ++i) p->lineTo(c[i].x, c[i].y);
  p->close();
  // A tick from the centre to the top edge shows which way the box is turned.
  const V2 mid = m.apply({b.x0 + b.w / 2, b.y0 + b.h / 2});
  const V2 top = m.apply({b.x0 + b.w / 2, b.y0});
  p->moveTo(mid.x, mid.y);
  p->lineTo(top.x, top.y);
  return p;
}

// Each shown layer's box as the frame places it (solid, turned with the
// layer) and its film box (dashed, upright), in a colour of its own.
void appendLayerBoxes(const World& world, double filmTime, int width, int height, DrawList& list) {
  const World& film = filmShownAt(world, filmTime);
  std::vector<LayerState> states;
  for (const Layer& l : film.layers)
    states.push_back(layerStateAt(film, l, filmTime, l.component.empty() ? nullptr : &l.dials));
  const int layout = list.stage ? 1 : 0;
  const std::vector<Affine> transforms =
      frameLayerTransforms(film, filmTime, width, height, list, layout, states);
  const double px = 1 / std::max(list.view.scaleFactor(), 1e-9);
  for (std::size_t i = 0; i < film.layers.size(); ++i) {
    const Layer& l = film.layers[i];
    if (l.hidden || !states[i].visible) continue;
    const RGBA c = hslToRgba(std::fmod(double(i) * 0.618034, 1.0), 0.8, 0.42, 1);
    DrawOp box;
    box.path = quad(transforms[i], layerBounds(film, l, &states[i]));
    box.stroke = true;
    box.width = 3 * px;
    box.color = c;
    box.tag = int(i);
    list.ops.push_back(box);
    const FilmBox f = layerWorldBoxAt(film, int(i), filmTime);
    if (!f.valid || !(f.maxX >= f.minX)) continue;
    auto rect = std::make_shared<Path>();
    rect->addRect(f.minX, f.minY, f.maxX - f.minX, f.maxY - f.minY);
    DrawOp outer = box;
    outer.path = rect;
    outer.width = 1.5 * px;
    outer.dashOn = 10 * px;
    outer.dashOff = 6 * px;
    outer.opacity = 0.8;
    list.ops.push_back(std::move(outer));
  }
}

// The folder of an op list ("" for the working folder, else ending in "/")
// and its name without the ending: its pictures are <folder><stem>-<n>.png.
std::pair<std::string, std::string> listFolderAndStem(const std::string& listPath) {
  const auto slash = listPath.find_last_of('/');
  std::string stem = listPath.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  return {slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1), stem};
}

// An op list written into a device or pipe (--ops /dev/null) is thrown away
// or read as it comes: its pictures have no folder of their own, and are
// thrown away too rather than made beside a device.
bool listInPlace(const std::string& listPath) {
  return platform::outputPlace(listPath).kind == platform::OutputPlace::inPlace;
}

// Pictures of the ops go beside the list as <list name>-<n>.png, none over
// a file the film reads; failure() is the first that wasn't written.
class PictureFiles {
 public:
  PictureFiles(std::string listPath, const platform::KeptFiles& kept)
      : listPath_(std::move(listPath)), kept_(kept), discard_(listInPlace(listPath_)) {}
  const std::string& failure() const { return failure_; }

  std::string operator()(const ImageRGBA& picture) {
    const auto known = names_.find(&picture);
    if (known != names_.end()) return known->second;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
      return {};
    const auto [folder, stem] = listFolderAndStem(listPath_);
    const std::string name = stem + "-" + std::to_string(names_.size()) + ".png";
    const std::string path = folder + name;
    if (!failure_.empty()) return {};
    if (discard_) return names_[&picture] = name;
    failure_ = platform::cli::keptFileMistake(kept_, path, "--ops");
    if (!failure_.empty() || !codec::writeOwnPngFile(kOpsWriter, path, picture.pixels.data(), picture.width,
                                                     picture.height, 4, 8, &failure_))
      return {};
    names_[&picture] = name;
    return name;
  }

 private:
  std::string listPath_;
  const platform::KeptFiles& kept_;
  bool discard_;
  std::map<const ImageRGBA*, std::string> names_;
  std::string failure_;
};

// Which of the files now beside the op lists an op list's pictures could
// replace (<stem>-<n>.png) is one the film reads, or one no earlier op list
// wrote: the first such mistake, or "". Each folder is listed once.
class ListPictures {
 public:
  explicit ListPictures(const platform::KeptFiles& kept) : kept_(kept) {}
  std::string mistake(const std::string& listPath) {
    if (listInPlace(listPath)) return {};
    const auto [folder, stem] = listFolderAndStem(listPath);
    auto listed = folders_.find(folder);
    if (listed == folders_.end()) listed = folders_.emplace(folder, numbered(folder)).first;
    const auto [from, to] = listed->second.equal_range(stem);
    for (auto it = from; it != to; ++it) {
      const std::string path = folder + it->second;
      if (std::string m = platform::cli::keptFileMistake(kept_, path, "--ops"); !m.empty()) return m;
      if (std::string m = platform::cli::ownFileMistake(path, kOpsWriter, "give --ops another name"); !m.empty())
        return m;
    }
    return {};
  }

 private:
  // The folder's <stem>-<digits>.png files, by stem.
  static std::multimap<std::string, std::string> numbered(const std::string& folder) {
    std::multimap<std::string, std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() < 6 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
      std::size_t digits = name.size() - 4;
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
      if (digits == name.size() - 4 || digits < 2 || name[digits - 1] != '-') continue;
      out.emplace(name.substr(0, digits - 1), name);
    }
    return out;
  }
  const platform::KeptFiles& kept_;
  std::map<std::string, std::multimap<std::string, std::string>> folders_;
};

// The last frame that starts inside the film.
long lastFrameOf(const World& film, double fps) {
  return std::max(0L, long(std::ceil(film.duration * fps - 1e-9)) - 1);
}

// Frames asked for past the film's end: all of them is a mistake, some a
// warning (they show the film as it stands after its end).
std::string pastTheEnd(const World& film, double fps, bool timeGiven, double time, long first, long last) {
  const long end = lastFrameOf(film, fps);
  // A time is past the end only beyond it: the film's last moment is its length.
  if (timeGiven ? !(time > film.duration + 1e-9) : last <= end) return {};
  char length[96];
  std::snprintf(length, sizeof length, "the film is %.3g s long (its last frame is %ld at %g fps)", film.duration, end,
                fps);
  char asked[64];
  if (timeGiven)
    std::snprintf(asked, sizeof asked, "--time %g", time);
  else
    std::snprintf(asked, sizeof asked, "--frames %ld-%ld", first, last);
  if (timeGiven || first > end) return std::string(asked) + ": " + length;
  return std::string(asked) + " runs past the end: " + length + "; the frames after it are drawn all the same";
}

}  // namespace

int renderCommand(int argc, char** argv) {
  if (argc < 3) return renderUsage("missing arguments to render");
  FilmLook look;
  bool lookGiven = false, boxes = false, timeGiven = false, framesGiven = false;
  double time = 0;
  long first = 0, last = 0;
  int width = 0, height = 0, jobs = defaultFramesInFlight();
  std::string out, opsOut;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 3; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--boxes") == 0) {
      boxes = true;
    } else if (std::strcmp(argv[i], "--time") == 0 && more) {
      if (const std::string mistake = timeMistake(argv[++i], time); !mistake.empty()) return renderUsage(mistake);
      timeGiven = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && more) {
      const std::string mistake = framesMistake(argv[++i], kMaxRenderFrames, first, last);
      if (!mistake.empty()) return renderUsage(mistake);
      framesGiven = true;
    } else if (std::strcmp(argv[i], "--size") == 0 && more) {
      if (const std::string mistake = sizeMistake(argv[++i], 1, kMaxRenderSide, width, height); !mistake.empty())
        return renderUsage(mistake);
    } else if (std::strcmp(argv[i], "--out") == 0 && more) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--ops") == 0 && more) {
      opsOut = argv[++i];
    } else if (std::strcmp(argv[i], "--look") == 0 && more) {
      if (!setFilmLookOption(look, argv[++i]))
        return renderUsage(std::string("--look ") + argv[i] + ": not a look option (or not its kind of value)");
      lookGiven = true;
    } else if (std::strcmp(argv[i], "--jobs") == 0 && more) {
      if (const std::string mistake = countMistake("--jobs", argv[++i], kMaxJobs, jobs); !mistake.empty())
        return renderUsage(mistake);
    } else if (std::strcmp(argv[i], "--resources") == 0 && more) {
      resources = argv[++i];
    } else {
      return unknownOption(argv[i], more, kRenderUsage);
    }
  }
  if (const std::string mistake = pngOutMistake(out); !mistake.empty()) return renderUsage(mistake);
  if (timeGiven && framesGiven) return renderUsage("--time and --frames: one or the other");
  timeGiven = !framesGiven;  // the film's start unless told
  const bool several = framesGiven && last > first;
  if (several && (out.find('#') == std::string::npos || (!opsOut.empty() && opsOut.find('#') == std::string::npos)))
    return renderUsage("--out and --ops need a # for the frame number when rendering several frames");
  // Files and folders it can't use, before the film is read.
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  for (const std::string& file : {out, opsOut})
    if (const std::string mistake = folderMistake(file); !mistake.empty()) return commandFailed(mistake);

  // The deduv photos come from <resources>/sheet, as in the effects.
  deduv::setAssetRoot(resources + "/tiles");
  const auto film = lookGiven ? loadWorld(argv[2], look) : loadWorldCached(argv[2], "", nullptr);
  if (const std::string mistake = kitOptionMistake(*film, look.kit); !mistake.empty()) return renderUsage(mistake);
  // A film with errors renders as the World effect shows it: every frame is
  // the problem panel. The pictures are written, and the exit says the film
  // itself did not render.
  const bool broken = !film->errors.empty();
  sayLines("E: ", film->errors);
  if (width == 0) {
    width = std::clamp(film->width, 1, kMaxRenderSide);
    height = std::clamp(film->height, 1, kMaxRenderSide);
  }
  const double fps = film->fps > 0 ? film->fps : 24;
  if (timeGiven) first = last = std::lround(time * fps);
  // No frame and no op list goes over a file the film reads (the film
  // itself, its pictures, sounds, words ...), whatever name leads there:
  // every name is looked at before the first frame is drawn.
  const platform::KeptFiles kept(filmReadFiles(filmSound(*film)));
  ListPictures listPictures(kept);
  for (long frame = first; frame <= last; ++frame) {
    for (const auto& [pattern, option] : {std::pair{&out, "--out"}, std::pair{&opsOut, "--ops"}})
      if (!pattern->empty()) {
        const std::string name = frameFileName(*pattern, frame);
        if (const std::string mistake = folderMistake(name); !mistake.empty()) return commandFailed(mistake);
        if (const std::string mistake = platform::cli::keptFileMistake(kept, name, option); !mistake.empty())
          return commandFailed(mistake);
      }
    if (!opsOut.empty())
      if (const std::string mistake = listPictures.mistake(frameFileName(opsOut, frame)); !mistake.empty())
        return commandFailed(mistake);
  }
  // A look's shot keeps its own times within the shot.
  if (!broken && look.shot <= 0)
    if (const std::string past = pastTheEnd(*film, fps, timeGiven, time, first, last); !past.empty()) {
      if (timeGiven || first > lastFrameOf(*film, fps)) return renderUsage(past);
      commandFailed(past);
    }

  // Frames are drawn several at once (each on its own thread, its raster on
  // the engine's threads) and encoded apart from the drawing; the files are
  // written and reported in frame order, and the first failure stops the run.
  FramesInFlight how;
  how.drawers = int(std::min<long>(jobs, last - first + 1));
  how.encoders = std::max(1, how.drawers / 2);
  // Room for a frame in every stage, so no drawer waits on an encoder.
  how.window = how.drawers + how.encoders;
  std::vector<FrameSlot> slots(std::size_t(how.window));
  auto slotOf = [&](long frame) -> FrameSlot& { return slots[std::size_t((frame - first) % long(slots.size()))]; };
  FrameStages stages;
  // The preps go one frame after another, in frame order, as one thread
  // would take them: the bake cache then sees the same frames in the same
  // order and keeps the same layers, so the pixels match a run of one.
  FrameTurns prepTurns(first);
  stages.draw = [&](long frame) {
    struct Pass {  // a frame that fails before its prep gives up its turn
      FrameTurns& turns;
      long frame;
      ~Pass() { turns.skip(frame); }
    } pass{prepTurns, frame};
    FrameSlot& s = slotOf(frame);
    const double t = timeGiven ? time : double(frame) / fps;
    s = FrameSlot{};
    try {
      if (broken) {
        drawProblemPanel(*film, width, height, s.list);
      } else {
        renderFilmFrame(*film, t, width, height, &look, s.list);
        if (boxes) appendLayerBoxes(*film, filmTimeAt(*film, t, &look), width, height, s.list);
      }
    } catch (const std::bad_alloc&) {
      s.list = DrawList{};
      s.error = frameMemoryText(filmShownAt(*film, filmTimeAt(*film, t, &look)), width, height);
      return;
    }
    // A frame drawn without some of its layers is no picture of the film.
    if (const std::string left = frameOpsProblem(s.list); !left.empty()) {
      s.error = left + ", no picture written";
      return;
    }
    s.drawn = drawListToRgba(s.list, s.list.view, width, height, 0, s.rgba, s.error, nullptr,
                             [&](const std::function<void()>& prep) { prepTurns.take(frame, prep); },
                             [&](std::int32_t tag) { return leftOutLayerName(*film, s.list, width, height, tag); });
  };
  stages.encode = [&](long frame) {
    FrameSlot& s = slotOf(frame);
    if (!s.drawn) return;
    s.encoded = codec::encodePng(s.rgba.data(), width, height, 4, 8, codec::kFastPngLevel, &s.png, &s.error);
    s.rgba = {};
  };
  std::string failure;  // the message of the write that stopped the run
  stages.write = [&](long frame) {
    FrameSlot& s = slotOf(frame);
    if (!opsOut.empty()) {
      const std::string opsPath = frameFileName(opsOut, frame);
      PictureFiles pictures(opsPath, kept);
      const std::string text = jsonText(drawListJson(s.list, s.list.view, std::ref(pictures)));
      // A list whose picture wasn't written would name nothing.
      failure = pictures.failure();
      if (!failure.empty() || !platform::writeFileAtomically(opsPath, text, &failure)) return false;
    }
    const std::string png = frameFileName(out, frame);
    if (s.encoded && !platform::writeFileAtomically(png, s.png.data(), s.png.size(), &s.error)) s.encoded = false;
    if (!s.encoded) {
      failure = naming(png, s.error);
      return false;
    }
    sayLine("render: ", png + " (" + std::to_string(s.list.ops.size()) + " ops)");
    s = FrameSlot{};
    return true;
  };
  try {
    if (!runFramesInFlight(first, last, how, stages)) return commandFailed(failure);
  } catch (const std::bad_alloc&) {
    return commandFailed(std::to_string(how.window) + " frames of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels in flight ran out of memory; try --jobs 1 or a smaller --size");
  } catch (const std::exception& e) {
    return commandFailed(e.what());
  }
  if (broken) return commandFailed(std::string(argv[2]) + " has errors; its frames show the problem panel");
  return 0;
}

}  // namespace sl
