// The drawing piece reader: the keys every drawing has, the line kinds in a
// fixed order, then the finishing steps (stroke order, pen path, draw-on
// plan). Refused drawings leave their errors and add nothing.
#include "scene/drawing_reader.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "scene/fields.h"
#include "scene/system.h"
#include "scene/times.h"

namespace deduv {

namespace {

// Keys that draw into parts. One of them being present sets up the base part and reads the drawing
// style, so a new kind needs an entry here as well as its own call in readSceneDrawing.
const char* const kPartKinds[] = {"build", "labels", "chart", "counter", "flow", "myth"};

// Without the key the flags stay as the scene's style set them. With it both are set again, so
// "kit" and "template" turn heavy lettering off even where the scene uses it.
void readDrawingLettering(World& w, DrawingReadContext& c, const JsonValue& d, const std::string& path) {
  std::string lettering;
  if (!readText(w, d, "lettering", lettering, path)) return;
  lettering = lowerCase(lettering);
  c.handLettering = lettering == "hand";
  c.heavyLettering = lettering == "heavy";
  if (lettering != "hand" && lettering != "heavy" && lettering != "kit" && lettering != "template")
    addError(w, path + ".lettering",
             "should be \"heavy\" (solid, bold type), \"kit\" (single-stroke capitals) or \"hand\"");
}

// The entrance's duration handed to the draw-on plan, or -1.
double readDrawingEntrance(World& w, Drawing& d, const JsonValue& description, const std::string& path) {
  const JsonValue* e = description.find("entrance");
  // An entrance given as a plain word carries no duration, so it is accepted here without checking
  // the word.
  if (!e || e->kind == JsonText) return -1;
  const std::string E = path + ".entrance";
  if (e->kind != JsonObject) {
    addError(w, E, "should be \"draw\" or {\"style\": \"draw\", \"duration\": 2}");
    return -1;
  }
  warnUnknownKeys(w, *e, E, keys::kDrawingEntrance);
  readNumber(w, *e, "duration", d.drawSeconds, E, 0.01, 600, " (seconds)");
  // An object without "duration" still gives -1, which leaves the time worked out from the
  // drawing's length in place.
  return e->find("duration") ? d.drawSeconds : -1;
}

void readTip(World& w, Drawing& d, const JsonValue& description, const std::string& path) {
  if (const JsonValue* tip = description.find("tip")) {
    // A value that is neither text nor true/false becomes an empty string and so ends in the error
    // below.
    const std::string text = tip->kind == JsonText ? lowerCase(tip->text) : "";
    if (tip->kind == JsonBool) d.tipGlow = tip->boolean;
    else if (text == "glow") d.tipGlow = true;
    else if (text == "none") d.tipGlow = false;
    else addError(w, path + ".tip", "should be \"glow\" or \"none\"");
  }
  readColour(w, description, "tipColor", d.tipColour, path);
}

}  // namespace

// Sorts strokes by start time while keeping together what belongs together. A stroke with a time
// opens a run, and the untimed ones after it stay with it. With no "appear", times of -1, 4, -1, 2
// make the runs {0}, {1, 2} and {3}, and the new order is 0, 3, 1, 2.
void orderDrawingStrokes(Drawing& d) {
  const std::size_t n = d.strokes.size();
  if (n < 2) return;
  auto atOf = [&](std::size_t i) { return i < d.strokeAt.size() ? d.strokeAt[i] : -1.0; };
  struct Run {
    std::size_t first, end;
    double start;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && atOf(i) < 0) continue;
    if (!runs.empty()) runs.back().end = i;
    double start = atOf(i);
    // Untimed strokes at the front start with the drawing; if that has no time either, a hugely
    // negative start keeps them first.
    if (i == 0 && start < 0) start = d.appear >= 0 ? d.appear : -1e30;
    runs.push_back({i, n, start});
  }
  if (runs.size() < 2) return;
  bool ordered = true;
  for (std::size_t k = 1; k < runs.size() && ordered; ++k) ordered = runs[k - 1].start <= runs[k].start;
  if (ordered) return;
  // Stable, so runs that start at the same time keep the order they were written in.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.start < b.start; });

  std::vector<std::size_t> order;
  order.reserve(n);
  for (const Run& r : runs)
    for (std::size_t i = r.first; i < r.end; ++i) order.push_back(i);
  // The inverse of `order`, from old to new position. In the example above stroke 3 moves to
  // position 1, so newIndex[3] is 1.
  std::vector<int32_t> newIndex(n);
  for (std::size_t k = 0; k < n; ++k) newIndex[order[k]] = int32_t(k);

  // Side lists may be shorter than the strokes, so missing entries are filled with the default.
  // With keepEmpty an empty list stays empty, which already means "default for all".
  auto reorder = [&](auto& list, auto fill, bool keepEmpty) {
    using T = typename std::decay_t<decltype(list)>::value_type;
    if (keepEmpty && list.empty()) return;
    std::vector<T> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back(order[k] < list.size() ? list[order[k]] : T(fill));
    list = std::move(out);
  };
  std::vector<DrawingLine> strokes;
  strokes.reserve(n);
  // Moving is sound because `order` names each stroke exactly once.
  for (std::size_t k = 0; k < n; ++k) strokes.push_back(std::move(d.strokes[order[k]]));
  d.strokes = std::move(strokes);
  reorder(d.strokeWidths, -1.0, true);
  reorder(d.strokeAt, -1.0, false);
  reorder(d.strokeSeconds, -1.0, false);
  reorder(d.strokePart, 0, true);
  reorder(d.strokeGroup, -1, true);
  // Parts and labels refer to strokes by index and must be renumbered along with them, or they
  // would point at some other stroke. The same goes for any index or per-stroke list added later.
  for (DrawingPart& part : d.parts)
    if (part.flowStroke >= 0 && std::size_t(part.flowStroke) < n)
      part.flowStroke = newIndex[std::size_t(part.flowStroke)];
  for (DrawingLabel& label : d.labels)
    if (label.stroke >= 0 && std::size_t(label.stroke) < n) label.stroke = newIndex[std::size_t(label.stroke)];
}

// Rewrites moment paths from a generated description to the one it was made from. The first
// mapping whose `from` begins the path wins and the rest of the path is kept: with build, 2 mapped
// to parts, 1, the path build, 2, at becomes parts, 1, at.
void mapMomentPaths(Drawing& drawing, const std::vector<SystemPathMapping>& mappings) {
  for (DrawingMoment& m : drawing.moments) {
    for (const SystemPathMapping& map : mappings) {
      if (map.from.size() > m.keyPath.size() || !std::equal(map.from.begin(), map.from.end(), m.keyPath.begin()))
        continue;
      std::vector<std::string> path = map.to;
      path.insert(path.end(), m.keyPath.begin() + std::ptrdiff_t(map.from.size()), m.keyPath.end());
      m.keyPath = std::move(path);
      break;
    }
  }
  // Several generated values can come from one source value, so paths may coincide after mapping.
  // The first moment of each path is kept, in the original order.
  std::vector<DrawingMoment> kept;
  for (DrawingMoment& m : drawing.moments) {
    const bool seen =
        std::any_of(kept.begin(), kept.end(), [&](const DrawingMoment& k) { return k.keyPath == m.keyPath; });
    if (!seen) kept.push_back(std::move(m));
  }
  drawing.moments = std::move(kept);
}

void readSceneDrawing(World& w, const JsonValue& description, const std::string& path, int32_t pieceIndex,
                      const std::string& name) {
  DrawingReadContext c;
  Drawing& d = c.drawing;
  d.name = name;
  d.pieceIndex = pieceIndex;
  d.lineWidth = w.markerWidth;
  d.colour = w.markerColor;
  c.heavyLettering = w.lettering == "heavy";
  // The inner min keeps the remainder from going below zero: a scene that has used up its points
  // leaves a limit of 0.
  c.pointLimit = std::min(kMaxDrawingPoints, kMaxSceneDrawingPoints - std::min(w.drawingPoints, kMaxSceneDrawingPoints));

  warnUnknownKeys(w, description, path, keys::kDrawing);
  readNumber(w, description, "x", d.x, path, -1000, 1000, " (screens)");
  readNumber(w, description, "y", d.y, path, -1000, 1000, " (screens)");
  readNumber(w, description, "width", d.lineWidth, path, 0.0005, 0.1, " (screen widths)");
  readColour(w, description, "color", d.colour, path);
  readDash(w, description.find("dash"), path + ".dash", c.dashPattern);
  readDrawingLettering(w, c, description, path);
  // Depends on the lettering just read, and the edge width below on the line width, so neither can
  // move further up.
  c.labelSize = c.heavyLettering ? 0.022 : 0.018;
  c.edgeWidth = d.lineWidth;

  if (const JsonValue* v = description.find("strokes")) {
    c.hasLines = true;
    if (!readStrokesKind(w, c, *v, path)) return;
  }
  if (description.find("svg")) {
    c.hasLines = true;
    if (!readSvgKind(w, c, description, path)) return;
  }
  if (const JsonValue* v = description.find("hatch")) {
    c.hasLines = true;
    readHatchKind(w, c, *v, path);
  }
  // "arrow": true is the flow's key in a generated description, not a line.
  if (const JsonValue* v = description.find("arrow"); v && v->kind != JsonBool) {
    c.hasLines = true;
    readArrowKind(w, c, *v, path);
  }
  if (const JsonValue* v = description.find("dimension")) {
    c.hasLines = true;
    readDimensionKind(w, c, *v, path);
  }
  if (const JsonValue* v = description.find("callout")) {
    c.hasLines = true;
    readCalloutKind(w, c, *v, path);
  }
  if (description.find("write")) {
    c.hasLines = true;
    readWriteKind(w, c, description, path);
  }
  if (const JsonValue* v = description.find("titleBlock")) {
    c.hasLines = true;
    readTitleBlockKind(w, c, *v, path);
  }
  bool partKinds = false;
  for (const char* k : kPartKinds) partKinds = partKinds || description.find(k);
  if (partKinds) {
    // Part 0 is the base part for strokes that belong to no named part, such as plain labels. It
    // must exist before the first named part is added, or that one would take its index.
    if (d.parts.empty()) d.parts.emplace_back();
    readDrawingStyle(w, c, description, path);
    if (const JsonValue* v = description.find("build")) readBuildKind(w, c, *v, path);
    if (const JsonValue* v = description.find("labels")) readLabelsKind(w, c, *v, path);
    if (const JsonValue* v = description.find("chart")) readChartKind(w, c, *v, path);
    if (const JsonValue* v = description.find("counter")) readCounterKind(w, c, *v, path);
    if (const JsonValue* v = description.find("flow")) readFlowKind(w, c, *v, path);
    if (const JsonValue* v = description.find("myth")) readMythKind(w, c, *v, path);
  }
  if (pointsOver(c)) return;  // its error is filed
  if ((!partKinds && !c.hasLines) || d.strokes.empty()) {
    addError(w, path, "has no lines to draw");
    return;
  }
  // Read before the ordering, which uses it as the start of untimed strokes at the front.
  readTime(w, description, "appear", d.appear, path);
  orderDrawingStrokes(d);
  // With the base part alone there is nothing to tell apart, so the part lists are dropped. The
  // groups and widths below likewise go when they hold nothing but defaults.
  if (d.parts.size() < 2) {
    d.parts.clear();
    d.strokePart.clear();
  }
  if (std::none_of(d.strokeGroup.begin(), d.strokeGroup.end(), [](int32_t g) { return g >= 0; }))
    d.strokeGroup.clear();
  if (std::none_of(d.strokeWidths.begin(), d.strokeWidths.end(), [](double x) { return x > 0; }))
    d.strokeWidths.clear();
  d.fitBounds();
  // Time at the scene's drawing speed, a default that the entrance may replace. The floor avoids a
  // division by zero: a length of 3 takes 2 seconds at speed 1.5 and 300 at speed 0.
  d.drawSeconds = d.totalLength / std::max(w.drawSpeed, 0.01);
  const double duration = readDrawingEntrance(w, d, description, path);
  readTime(w, description, "disappear", d.disappear, path);

  // The scene's hand is the default on a whiteboard alone, but a drawing may ask for one in any
  // look.
  d.hand = w.look == "whiteboard" ? w.hand : "none";
  std::string hand;
  if (readText(w, description, "hand", hand, path)) {
    hand = lowerCase(hand);
    if (hand == "right" || hand == "left" || hand == "none") {
      d.hand = hand;
    } else {
      addError(w, path + ".hand", "should be \"right\", \"left\" or \"none\"");
      d.hand = "none";
    }
  }
  readTip(w, d, description, path);
  w.planDrawOn(d, duration);
  // Points are charged for accepted drawings only; each one lowers the limit the next drawing
  // gets.
  w.drawingPoints += c.points;
  w.drawings.push_back(std::move(d));
}

// A piece with "system" is first turned into an ordinary description and then read by the same
// reader, so both forms obey the same rules.
void readDrawingPiece(World& w, const JsonValue& piece, const std::string& path, int32_t pieceIndex,
                      const std::string& name) {
  if (!piece.find("system")) {
    readSceneDrawing(w, piece, path, pieceIndex, name);
    return;
  }
  JsonValue description;
  SystemSourceMap map;
  readSystem(w, piece, path, description, map);
  const std::size_t before = w.drawings.size();
  readSceneDrawing(w, description, path, pieceIndex, name);
  // A refused drawing adds nothing, and back() would then be an earlier piece's drawing, or not
  // exist at all.
  if (w.drawings.size() == before) return;
  Drawing& d = w.drawings.back();
  mapMomentPaths(d, map.mappings);
  d.fromSystem = true;
  d.systemParts = std::move(map.parts);
}

}  // namespace deduv
