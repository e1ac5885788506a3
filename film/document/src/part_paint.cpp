// One part object into one DPart, in a fixed order of keys; see part_paint.h.
#include "film/document/part_paint.h"

#include <algorithm>
#include <memory>

#include "film/document/part_shapes.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

// A problem of this part: `<context> part "<name>": <what>`.
struct PartProblems {
  const std::string& context;
  const std::string& name;
  std::vector<std::string>& list;
  void add(const std::string& what) const {
    list.push_back(std::string(context).append(" part \"").append(name).append("\": ").append(what));
  }
};

double slot(const Json& array, std::size_t i) { return array.items[i].number; }

// Pressure of a hatch or scribble: at most 1, and a value not above 0.05 is 0.05.
double pressureWithin(double p) {
  p = std::min(p, 1.0);
  return p <= 0.05 ? 0.05 : p;
}

void readMarks(const Json& value, DPart& part, const PartProblems& problems) {
  const Json* marks = value.find("marks");
  if (!marks) return;
  if (marks->isString()) {
    part.marks = marks->text;
  } else if (marks->isObject()) {
    part.marks = jsonString(*marks, "kind", "leaves");
    part.marksAmount = jsonNumber(*marks, "amount", -1);
  }
  if (part.marks.empty()) return;
  const auto& kinds = partMarkKinds();
  if (std::find(kinds.begin(), kinds.end(), part.marks) != kinds.end()) return;
  problems.add("marks \"" + part.marks +
               "\" (use leaves, bark, hatch, stipple, moss, grass, grain, stone, rivets, tiles, brick, none)");
  part.marks.clear();
}

int drawFillStyle(const std::string& fill) {
  static const char* const kStyles[] = {"none", "surface", "solid", "hatch", "scribble"};
  for (int i = 0; i < 5; ++i)
    if (fill == kStyles[i]) return i;
  return -1;
}

// A draw-on record when "drawOn" or "hatch" is an object, or "scribble" an
// object or true; hatch and scribble set the fill style after "drawOn".
void readDrawOn(const Json& value, DPart& part, const PartProblems& problems) {
  const Json* drawOn = value.find("drawOn");
  const Json* hatch = value.find("hatch");
  const Json* scribble = value.find("scribble");
  const bool hasDrawOn = drawOn && drawOn->isObject();
  const bool hasHatch = hatch && hatch->isObject();
  const bool hasScribble = scribble && (scribble->isObject() || (scribble->kind == JsonKind::Bool && scribble->boolean));
  if (!hasDrawOn && !hasHatch && !hasScribble) return;
  auto d = std::make_shared<PartDraw>();
  if (hasDrawOn) {
    const Json& o = *drawOn;
    if (jsonHas(o, "order")) {
      d->orderGiven = true;
      d->order = jsonNumber(o, "order", 0);
    }
    d->start = jsonNumber(o, "start", -1);
    d->length = jsonNumber(o, "length", -1);
    d->pace = jsonNumber(o, "pace", 1);
    if (jsonHas(o, "speed")) d->pace = jsonNumber(o, "speed", d->pace);
    if (d->pace <= 0.05) d->pace = 0.05;
    d->reverse = jsonBool(o, "reverse", false) || jsonString(o, "direction", "") == "reverse";
    d->skip = jsonBool(o, "skip", false);
    if (jsonHas(o, "construction")) d->construction = jsonBool(o, "construction", true) ? 1 : 0;
    const std::string fill = jsonString(o, "fill", "");
    if (!fill.empty()) {
      d->fill = drawFillStyle(fill);
      if (d->fill < 0) problems.add("drawOn.fill \"" + fill + "\" (use none, surface, solid, hatch or scribble)");
    }
  }
  if (hasHatch) {
    d->fill = 3;
    d->angle = jsonNumber(*hatch, "angle", -1e9);
    d->spacing = std::max(jsonNumber(*hatch, "spacing", 0), 0.0);
    d->pressure = pressureWithin(jsonNumber(*hatch, "pressure", 0.65));
    d->cross = jsonBool(*hatch, "cross", false);
  }
  if (hasScribble) {
    d->fill = 4;
    if (scribble->isObject()) {
      d->angle = jsonNumber(*scribble, "angle", -1e9);
      d->spacing = std::max(jsonNumber(*scribble, "spacing", 0), 0.0);
      d->pressure = pressureWithin(jsonNumber(*scribble, "pressure", 0.8));
    }
  }
  part.draw = std::move(d);
}

Affine partTransform(const Json& value) {
  double x = 0, y = 0;
  jsonXY(value.find("at"), x, y);
  const double s = jsonNumber(value, "scale", 1);
  return Affine::translation(x, y) * Affine::rotation(jsonNumber(value, "turn", 0)) * Affine::scaling(s, s);
}

void readGear(const Json& value, const Json& gear, DPart& part, Path& path) {
  const double cx = slot(gear, 0), cy = slot(gear, 1);
  part.teeth = gearTeeth(slot(gear, 3));
  part.gearCenter = {cx, cy};
  part.gearRadius = std::max(slot(gear, 2), 1.0);
  path = gearOutline(cx, cy, part.gearRadius, part.teeth);
  if (!jsonHas(value, "pivot")) part.pivot = {cx, cy};
}

void readWheel(const Json& value, const Json& wheel, int kind, DPart& part, Path& path) {
  const double cx = slot(wheel, 0), cy = slot(wheel, 1);
  const double r = std::max(slot(wheel, 2), 1.0);
  part.wheelKind = kind;
  part.teeth = wheelBars(slot(wheel, 3));
  part.wheelCenter = {cx, cy};
  part.wheelRadius = r;
  part.wheelDepth = wheel.items.size() > 4 ? slot(wheel, 4) : (kind == 1 ? 1.2 * r : 0.25 * r);
  path = kind == 1 ? lanternOutline(cx, cy, r, part.wheelDepth) : crownOutline(cx, cy, r, part.wheelDepth);
  if (!jsonHas(value, "pivot")) part.pivot = {cx, cy};
}

bool isArrayOf(const Json* v, std::size_t n) { return v && v->isArray() && v->items.size() == n; }
bool isArrayAbove(const Json* v, std::size_t n) { return v && v->isArray() && v->items.size() > n; }

void readPoints(const Json& value, const Json& points, DPart& part, Path& path, const PartProblems& problems) {
  for (std::size_t i = 0; i < points.items.size(); ++i) {
    double x = 0, y = 0;
    if (!jsonXY(&points.items[i], x, y)) {
      problems.add("points must be [[x, y], ...]");
      break;
    }
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  if (jsonBool(value, "closed", false)) {
    if (!path.verbs.empty()) path.close();
  } else if (!jsonHas(value, "fill")) {
    part.fill = "none";
  }
}

// The first shape key that applies builds the outline.
void readShape(const Json& value, DPart& part, const PartProblems& problems) {
  Path path;
  const Json* lantern = value.find("lantern");
  const Json* wheel = lantern ? lantern : value.find("crown");
  if (const Json* d = value.find("d")) {
    std::string error;
    if (!d->isString() || !parsePathData(d->text, path, &error))
      problems.add("bad path data: " + (error.empty() ? std::string("not a string") : error));
  } else if (const Json* gear = value.find("gear"); isArrayAbove(gear, 3)) {
    readGear(value, *gear, part, path);
  } else if (isArrayAbove(wheel, 3)) {
    readWheel(value, *wheel, lantern ? 1 : 2, part, path);
  } else if (const Json* rect = value.find("rect")) {
    if (isArrayOf(rect, 4))
      path.addRoundRect(slot(*rect, 0), slot(*rect, 1), slot(*rect, 2), slot(*rect, 3), jsonNumber(value, "r", 0));
    else
      problems.add("rect needs [x, y, w, h]");
  } else if (const Json* circle = value.find("circle")) {
    if (isArrayOf(circle, 3))
      path.addEllipse(slot(*circle, 0), slot(*circle, 1), slot(*circle, 2), slot(*circle, 2));
    else
      problems.add("circle needs [cx, cy, r]");
  } else if (const Json* ellipse = value.find("ellipse")) {
    if (isArrayOf(ellipse, 4))
      path.addEllipse(slot(*ellipse, 0), slot(*ellipse, 1), slot(*ellipse, 2), slot(*ellipse, 3));
    else
      problems.add("ellipse needs [cx, cy, rx, ry]");
  } else if (const Json* points = value.find("points"); points && points->isArray()) {
    readPoints(value, *points, part, path, problems);
  }
  if (!path.verbs.empty()) part.path = std::make_shared<const Path>(std::move(path));
}

}  // namespace

const std::set<std::string>& partKeys() {
  static const std::set<std::string> keys = {
      "name",  "fill",  "stroke", "weight", "evenodd", "opacity", "role",    "spin",   "drive",
      "ratio", "tilt",  "bone",   "z",      "marks",   "hatch",   "drawOn",  "scribble", "thick",
      "section", "eye", "pivot",  "at",     "turn",    "scale",   "d",       "gear",   "lantern",
      "crown", "rect",  "r",      "circle", "ellipse", "points",  "closed",  "parts",  "about"};
  return keys;
}

const std::vector<std::string>& partMarkKinds() {
  static const std::vector<std::string> kinds = {"leaves", "bark",  "hatch", "stipple", "moss",  "grass",
                                                 "grain",  "stone", "rivets", "tiles",  "brick", "none"};
  return kinds;
}

void readPartPaint(const Json& value, DPart& part, const std::string& prefix, const std::string& context,
                   std::vector<std::string>& problems) {
  part.name = prefix + jsonString(value, "name", "");
  const PartProblems said{context, part.name, problems};
  part.fill = jsonString(value, "fill", part.fill);
  part.stroke = jsonString(value, "stroke", part.stroke);
  part.weight = jsonNumber(value, "weight", 1);
  part.evenodd = jsonBool(value, "evenodd", false);
  part.opacity = jsonNumber(value, "opacity", 1);
  part.role = jsonString(value, "role", "");
  part.spin = jsonNumber(value, "spin", 0);
  part.drive = jsonString(value, "drive", "");
  if (jsonHas(value, "ratio")) {
    part.ratio = jsonNumber(value, "ratio", 1);
    part.hasRatio = true;
  }
  part.tilt = std::clamp(jsonNumber(value, "tilt", 0), 0.0, 1.0);
  part.bone = jsonString(value, "bone", "");
  part.z = jsonNumber(value, "z", 0);
  readMarks(value, part, said);
  const Json* hatch = value.find("hatch");
  part.hatch = (hatch && hatch->isObject()) || jsonBool(value, "hatch", true);
  readDrawOn(value, part, said);
  part.thick = std::max(jsonNumber(value, "thick", 0), 0.0);
  if (const Json* section = value.find("section")) {
    part.section = section->isObject() || (section->kind == JsonKind::Bool && section->boolean);
    if (section->isObject()) part.eye = jsonNumber(*section, "eye", 0);
  }
  part.eye = jsonNumber(value, "eye", part.eye);
  jsonXY(value.find("pivot"), part.pivot.x, part.pivot.y);
  part.xform = partTransform(value);
  readShape(value, part, said);
  if (const Json* children = value.find("parts"); children && children->isArray()) {
    const std::string childPrefix = part.name.size() > prefix.size() ? part.name + "/" : prefix;
    for (const Json& child : children->items) {
      DPart made;
      readPartPaint(child, made, childPrefix, context, problems);
      part.children.push_back(std::move(made));
    }
  }
  if (value.isObject())
    for (const auto& [key, member] : value.members)
      if (!partKeys().count(key)) said.add("unknown key \"" + key + "\"");
}

}  // namespace sl
