// The drawing and picture commands: the readers' results printed and drawn
// by the vector engine, to look at a drawing or an outline by eye.
#include "drawing_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "film/document/drawing_budget.h"
#include "film/document/drawing_read.h"
#include "film/document/json.h"
#include "film/document/picture_cache.h"
#include "film/document/picture_source.h"
#include "film/vector/draw_op.h"
#include "frame_png.h"
#include "platform/command_line.h"
#include "platform/kept_files.h"
#include "platform/printable.h"

namespace sl {

namespace {

constexpr int kImageSide = 900;  // the long side of the PNG (three times that for a row of drawings)
constexpr double kMargin = 30;

const char* const kDrawingUsage =
    "usage: vellora-film drawing FILE.json [--view front|three-quarter|side|back] --out FILE.png\n"
    "       [--resources DIR]\n";
const char* const kPictureUsage = "usage: vellora-film picture PATH --out FILE.png\n";

// The name a film would give the drawing: the file name without ".json".
std::string stemOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return name;
}

std::string shapeOf(const DPart& p) {
  char text[96];
  if (p.wheelKind == 1 || p.wheelKind == 2)
    std::snprintf(text, sizeof text, "%s %d bars", p.wheelKind == 1 ? "lantern" : "crown", p.teeth);
  else if (p.teeth > 0)
    std::snprintf(text, sizeof text, "gear %d teeth", p.teeth);
  else if (p.path)
    std::snprintf(text, sizeof text, "outline %zu verbs", p.path->verbs.size());
  else
    std::snprintf(text, sizeof text, "no shape");
  return text;
}

void printTree(const std::vector<DPart>& parts, int depth) {
  for (const DPart& p : parts) {
    std::printf("%*s%d %s: %s", 2 + 2 * depth, "", p.index, p.name.empty() ? "(unnamed)" : platform::printable(p.name).c_str(),
                shapeOf(p).c_str());
    if (!p.drive.empty()) std::printf(", driven by %s", platform::printable(p.drive).c_str());
    if (p.spin != 0 || !p.drive.empty()) std::printf(", spin %g, phase %.1f", p.spin, p.spinPhase);
    std::printf("\n");
    printTree(p.children, depth + 1);
  }
}

// A light colour per part number, so neighbours differ.
RGBA indexColour(int index) {
  static const RGBA kColours[] = {{0.96f, 0.78f, 0.55f, 1}, {0.62f, 0.80f, 0.90f, 1}, {0.75f, 0.88f, 0.62f, 1},
                                  {0.95f, 0.66f, 0.66f, 1}, {0.80f, 0.72f, 0.92f, 1}, {0.98f, 0.90f, 0.55f, 1},
                                  {0.70f, 0.86f, 0.84f, 1}, {0.88f, 0.80f, 0.70f, 1}};
  return kColours[std::size_t(std::max(index, 0)) % (sizeof kColours / sizeof kColours[0])];
}

// A part with a colour role takes a colour per role (the same role, the same
// colour; "dark" dark), darker for a "shade" fill and lighter for "light".
RGBA partColour(const DPart& p) {
  RGBA c = indexColour(p.index);
  if (p.role == "dark") {
    c = {0.30f, 0.25f, 0.22f, 1};
  } else if (!p.role.empty()) {
    std::uint32_t h = 2166136261u;
    for (const char ch : p.role) h = (h ^ std::uint8_t(ch)) * 16777619u;
    c = indexColour(int(h % 8));
  }
  if (p.fill == "shade") {
    c.r *= 0.8f;
    c.g *= 0.8f;
    c.b *= 0.8f;
  } else if (p.fill == "light") {
    c.r = 0.5f + 0.5f * c.r;
    c.g = 0.5f + 0.5f * c.g;
    c.b = 0.5f + 0.5f * c.b;
  }
  return c;
}

// Each part placed in its parent; flat parts turned by their phase about
// their pivot (lantern and crown wheels turn about their upright axis, which
// a flat drawing does not show).
void addPartOps(const DPart& p, const Affine& parent, OpList& list) {
  const double turn = p.wheelKind == 0 ? p.spinPhase : 0;
  const Affine phase = Affine::translation(p.pivot.x, p.pivot.y) * Affine::rotation(turn) *
                       Affine::translation(-p.pivot.x, -p.pivot.y);
  const Affine placed = parent * p.xform;
  if (p.path) {
    DrawOp op;
    op.path = p.path;
    op.xf = placed * phase;
    op.evenOdd = p.evenodd;
    op.opacity = std::clamp(p.opacity, 0.0, 1.0);
    if (p.fill != "none") {
      op.color = partColour(p);
      list.ops.push_back(op);
    }
    if (p.stroke != "none") {
      op.stroke = true;
      op.width = 2 * std::max(p.weight, 0.25);
      op.color = {0.16f, 0.14f, 0.13f, 1};
      list.ops.push_back(op);
    }
  }
  for (const DPart& child : p.children) addPartOps(child, placed, list);
}

// Fits box (x, y, w, h) into an image of at most side pixels on its long side.
Affine fitBox(double x, double y, double w, double h, int side, int& width, int& height) {
  w = std::max(w, 1e-6);
  h = std::max(h, 1e-6);
  const double scale = (side - 2 * kMargin) / std::max(w, h);
  width = std::max(16, int(std::lround(w * scale + 2 * kMargin)));
  height = std::max(16, int(std::lround(h * scale + 2 * kMargin)));
  return Affine::translation(kMargin, kMargin) * Affine::scaling(scale, scale) * Affine::translation(-x, -y);
}

bool writeList(const OpList& list, const Affine& view, int width, int height, const std::string& out) {
  std::string error;
  if (drawListToPng(list, view, width, height, 0, out, error)) return true;
  commandFailed(error);
  return false;
}

// The stacking key of a rigged figure's part: its z truncated, plus 1000 for
// each group below it (legs 0, torso 1, anything else 2, head 3), the group
// chosen by the bone, or by the name up to its first "/".
double riggedPartKey(const DPart& p) {
  const std::string tested = !p.bone.empty() ? p.bone : p.name.substr(0, p.name.find('/'));
  const auto starts = [&](const char* word) { return tested.rfind(word, 0) == 0; };
  const int group = starts("thigh") || starts("shin") || starts("foot") ? 0
                    : tested == "torso"                                 ? 1
                    : tested == "head"                                  ? 3
                                                                        : 2;
  return std::trunc(p.z) + 1000.0 * group;
}

// Reads one drawing and prints its problems, warnings, box, views and parts
// tree. The drawings of one file share a budget, as those of a film do.
bool printDrawing(const std::string& name, const Json& value, DrawingBudget& budget, Drawing& drawing) {
  std::vector<std::string> problems, warnings;
  bool ok = readDrawingEntry(name, value, drawing, problems, &warnings);
  const std::size_t before = problems.size();
  budget.admit(drawing, problems);
  if (problems.size() > before) ok = false;
  std::printf("drawing \"%s\": %zu problem%s\n", platform::printable(drawing.name).c_str(), problems.size(),
              problems.size() == 1 ? "" : "s");
  for (const std::string& p : problems) std::printf("  %s\n", platform::printable(p).c_str());
  if (!warnings.empty()) std::printf("%zu warning%s\n", warnings.size(), warnings.size() == 1 ? "" : "s");
  for (const std::string& w : warnings) std::printf("  %s\n", platform::printable(w).c_str());
  std::printf("box %g %g %g %g%s%s\n", drawing.boxX, drawing.boxY, drawing.boxWidth, drawing.boxHeight,
              drawing.rig.empty() ? "" : ", rig ", drawing.rig.c_str());
  for (const auto& [view, v] : drawing.views)
    std::printf("view %s: %zu parts, %zu joints\n", view.c_str(), v.parts.size(), v.joints.size());
  std::printf("parts:\n");
  printTree(drawing.parts, 0);
  return ok;
}

}  // namespace

int drawingCommand(int argc, char** argv) {
  std::string out, view;
  if (argc < 3) return usageMistake("missing arguments to drawing", kDrawingUsage);
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kDrawingUsage);
    if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
    else if (std::strcmp(argv[i], "--view") == 0)
      view = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") != 0)
      return unknownOption(argv[i], true, kDrawingUsage);
  }
  const auto& views = drawingViewNames();
  if (!view.empty() && std::find(views.begin(), views.end(), view) == views.end())
    return usageMistake("--view " + view + ": front, three-quarter, side or back", kDrawingUsage);
  if (const int status = pngOutStatus(out, kDrawingUsage); status >= 0) return status;
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  if (const std::string mistake =
          platform::cli::keptFileMistake(platform::KeptFiles({{argv[2], "the drawing it reads"}}), out);
      !mistake.empty())
    return commandFailed(mistake);
  Json value;
  std::string error;
  if (!readJsonFile(argv[2], value, error)) {
    sayLine("", error);
    return 1;
  }
  // A file with a "drawings" object holds several, drawn side by side.
  std::vector<std::pair<std::string, const Json*>> entries;
  const Json* several = value.find("drawings");
  if (several && several->isObject())
    for (const auto& [name, entry] : several->members) entries.emplace_back(name, &entry);
  else
    entries.emplace_back(stemOf(argv[2]), &value);
  OpList list;
  list.background = {0.97f, 0.95f, 0.91f, 1};
  bool ok = true;
  double right = 0, top = 0, bottom = 0;
  DrawingBudget budget;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Drawing drawing;
    if (!printDrawing(entries[i].first, *entries[i].second, budget, drawing)) ok = false;
    const std::vector<DPart>* parts = &drawing.parts;
    if (!view.empty()) {
      if (const auto v = drawing.views.find(view); v != drawing.views.end()) parts = &v->second.parts;
    }
    // Lower parts first, as the painters stack them: a rigged figure by
    // legs, torso, arms and the rest, head, each by its whole z. A drawn
    // figure (one with a drawn face) keeps its list order, which its back
    // view changes (tails last); its posed hands ("hand.R~grip") are only
    // shown when a pose asks for them.
    const bool drawn = drawing.face != nullptr;
    const bool rigged = !drawing.rig.empty() && !drawn;
    std::vector<std::pair<double, const DPart*>> order;
    for (const DPart& p : *parts)
      if (!drawn || p.name.find('~') == std::string::npos) order.emplace_back(rigged ? riggedPartKey(p) : p.z, &p);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const double gap = i == 0 ? 0 : 0.1 * drawing.boxWidth;
    const Affine place = Affine::translation(right + gap - drawing.boxX, 0);
    // The picture shows the box and whatever reaches out of it (ears, tails).
    top = i == 0 ? drawing.boxY : std::min(top, drawing.boxY);
    bottom = i == 0 ? drawing.boxY + drawing.boxHeight : std::max(bottom, drawing.boxY + drawing.boxHeight);
    const std::size_t firstOp = list.ops.size();
    for (const auto& [key, p] : order) addPartOps(*p, place, list);
    for (std::size_t k = firstOp; k < list.ops.size(); ++k) {
      if (!list.ops[k].path || list.ops[k].path->points.empty()) continue;
      const PathBounds b = list.ops[k].path->bounds(list.ops[k].xf);
      top = std::min(top, b.minY);
      bottom = std::max(bottom, b.maxY);
    }
    right += gap + drawing.boxWidth;
  }
  int width = 0, height = 0;
  const int side = kImageSide * (entries.size() > 2 ? 3 : 1);
  const Affine fit = fitBox(0, top, right, bottom - top, side, width, height);
  if (!writeList(list, fit, width, height, out)) return 1;
  return ok ? 0 : 1;
}

int pictureCommand(int argc, char** argv) {
  std::string out;
  for (int i = 3; i < argc; i += 2) {
    if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
    else if (i + 1 >= argc || std::strcmp(argv[i], "--resources") != 0)
      return unknownOption(argv[i], i + 1 < argc, kPictureUsage);
  }
  if (const int status = pngOutStatus(out, kPictureUsage); status >= 0) return status;
  const std::string path = argv[2];
  if (const std::string mistake = inputMistake(path); !mistake.empty()) return commandFailed(mistake);
  if (const std::string mistake =
          platform::cli::keptFileMistake(platform::KeptFiles({{path, "the picture it traces"}}), out);
      !mistake.empty())
    return commandFailed(mistake);
  const std::shared_ptr<const ImageRGBA> picture = loadImageCached(path, kPictureLongSide);
  if (!picture) return commandFailed("can't read the picture \"" + path + "\" (a PNG or JPG)");
  const std::shared_ptr<const Path> outline = pictureOutline(*picture, false);
  int contours = 0;
  for (PathVerb v : outline->verbs) contours += v == PathVerb::Move;
  std::printf("picture %dx%d: %d contour%s, %zu points\n", picture->width, picture->height, contours,
              contours == 1 ? "" : "s", outline->points.size());
  OpList list;
  list.background = {0.86f, 0.88f, 0.90f, 1};
  auto frame = std::make_shared<Path>();
  frame->addRect(0, 0, picture->width, picture->height);
  DrawOp image;
  image.path = frame;
  image.paint = kPaintPicture;
  image.picture = picture;
  image.color = {1, 1, 1, 1};
  list.ops.push_back(image);
  DrawOp line;
  line.path = outline;
  line.stroke = true;
  line.color = {0.85f, 0.1f, 0.45f, 1};
  line.width = std::max(2.0, std::max(picture->width, picture->height) / 300.0);
  list.ops.push_back(line);
  int width = 0, height = 0;
  const Affine view = fitBox(0, 0, picture->width, picture->height, kImageSide, width, height);
  return writeList(list, view, width, height, out) ? 0 : 1;
}

}  // namespace sl
