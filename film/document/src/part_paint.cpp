// One part object into one DPart, in a fixed order of keys; see part_paint.h.
#include "film/document/part_paint.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "field_read.h"
#include "film/document/part_shapes.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

// A problem of this part: `<context> part "<name>": <what>`. The members of
// the part (or of an object inside it, `... part "<name>" drawOn`) are read
// with the wrong kind or a number out of range named; a refused value keeps
// its default.
struct PartProblems {
  std::string where;
  std::vector<std::string>& list;
  void add(const std::string& what) const { list.push_back(where + ": " + what); }
  void wrongKind(std::string_view key, const std::string& expected, const Json& found) const {
    list.push_back(wrongKindText(fieldPlace(where, key), expected, found));
  }
  PartProblems inside(std::string_view key) const { return {fieldPlace(where, key), list}; }

  double number(const Json& o, std::string_view key, double def, double min, double max) const {
    return fieldNumber(o, key, def, min, max, where, list);
  }
  std::string text(const Json& o, std::string_view key, const std::string& def) const {
    return fieldText(o, key, def, where, list);
  }
  bool flag(const Json& o, std::string_view key, bool def) const { return fieldBool(o, key, def, where, list); }
  // [x, y] within kFarUnits; anything else is named and leaves x and y alone.
  void point(const Json& o, std::string_view key, double& x, double& y) const {
    const Json* v = o.find(key);
    if (!v) return;
    double px = 0, py = 0;
    if (!jsonXY(v, px, py)) {
      wrongKind(key, "[x, y] of numbers", *v);
      return;
    }
    for (const double c : {px, py}) {
      if (!(std::fabs(c) <= kFarUnits)) {
        list.push_back(outOfRangeText(fieldPlace(where, key), c, -kFarUnits, kFarUnits));
        return;
      }
    }
    x = px, y = py;
  }
  // Items first..last-1 of a shape's list as numbers within kFarUnits (a count
  // among them is the caller's); false, with each fault named, when one is not.
  bool slots(const Json& array, std::string_view key, std::size_t first, std::size_t last) const {
    bool ok = true;
    for (std::size_t i = first; i < std::min(last, array.items.size()); ++i) {
      const Json& item = array.items[i];
      const std::string place = fieldPlace(where, key) + "[" + std::to_string(i) + "]";
      if (!item.isNumber()) {
        list.push_back(wrongKindText(place, "a number", item));
        ok = false;
      } else if (!(std::fabs(item.number) <= kFarUnits)) {
        list.push_back(outOfRangeText(place, item.number, -kFarUnits, kFarUnits));
        ok = false;
      }
    }
    return ok;
  }
  // A whole count in a shape's list (gear teeth, wheel bars): outside
  // [min, max] it is named; the caller still clamps it.
  bool count(const Json& array, std::string_view key, std::size_t i, double min, double max) const {
    const Json& item = array.items[i];
    const std::string place = fieldPlace(where, key) + "[" + std::to_string(i) + "]";
    if (!item.isNumber())
      list.push_back(wrongKindText(place, "a whole number", item));
    else if (!(item.number >= min && item.number <= max))
      list.push_back(outOfRangeText(place, item.number, min, max));
    return item.isNumber();
  }
};

double itemNumber(const Json& array, std::size_t i) { return array.items[i].number; }

// Pressure of a hatch or scribble: a value not above 0.05 is 0.05.
double pressureWithin(double p) { return p <= 0.05 ? 0.05 : p; }

// true, false or an object; anything else is named.
bool flagOrObject(const Json* v, std::string_view key, const PartProblems& problems) {
  if (!v || v->isObject() || v->kind == JsonKind::Bool) return true;
  problems.wrongKind(key, "true, false or an object", *v);
  return false;
}

void readMarks(const Json& value, DPart& part, const PartProblems& problems) {
  const Json* marks = value.find("marks");
  if (!marks) return;
  if (marks->isString()) {
    part.marks = marks->text;
  } else if (marks->isObject()) {
    const PartProblems in = problems.inside("marks");
    part.marks = in.text(*marks, "kind", "leaves");
    part.marksAmount = in.number(*marks, "amount", -1, 0, 100);
  } else {
    problems.wrongKind("marks", "text or an object {\"kind\": ..., \"amount\": ...}", *marks);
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

// Angle, spacing and pressure of a hatch or scribble object.
void readStrokes(const Json& o, const PartProblems& in, double pressure, PartDraw& d) {
  d.angle = in.number(o, "angle", -1e9, -kTurns, kTurns);
  d.spacing = in.number(o, "spacing", 0, 0, kFarUnits);
  d.pressure = pressureWithin(in.number(o, "pressure", pressure, 0, 1));
}

// A draw-on record when "drawOn" or "hatch" is an object, or "scribble" an
// object or true; hatch and scribble set the fill style after "drawOn".
void readPartDrawOn(const Json& value, DPart& part, const PartProblems& problems) {
  const Json* drawOn = value.find("drawOn");
  const Json* hatch = value.find("hatch");
  const Json* scribble = value.find("scribble");
  if (drawOn && !drawOn->isObject()) problems.wrongKind("drawOn", "an object", *drawOn);
  const bool hasDrawOn = drawOn && drawOn->isObject();
  const bool hasHatch = hatch && hatch->isObject();
  const bool hasScribble = scribble && (scribble->isObject() || (scribble->kind == JsonKind::Bool && scribble->boolean));
  if (!hasDrawOn && !hasHatch && !hasScribble) return;
  auto d = std::make_shared<PartDraw>();
  if (hasDrawOn) {
    const Json& o = *drawOn;
    const PartProblems in = problems.inside("drawOn");
    if (jsonHas(o, "order")) {
      d->orderGiven = true;
      d->order = in.number(o, "order", 0, -kFarUnits, kFarUnits);
    }
    d->start = in.number(o, "start", -1, -1, kFarUnits);
    d->length = in.number(o, "length", -1, -1, kFarUnits);
    d->pace = in.number(o, "pace", 1, 0, 100);
    if (jsonHas(o, "speed")) d->pace = in.number(o, "speed", d->pace, 0, 100);
    if (d->pace <= 0.05) d->pace = 0.05;
    d->reverse = in.flag(o, "reverse", false);
    if (in.text(o, "direction", "") == "reverse") d->reverse = true;
    d->skip = in.flag(o, "skip", false);
    if (jsonHas(o, "construction")) d->construction = in.flag(o, "construction", true) ? 1 : 0;
    const std::string fill = in.text(o, "fill", "");
    if (!fill.empty()) {
      d->fill = drawFillStyle(fill);
      if (d->fill < 0) problems.add("drawOn.fill \"" + fill + "\" (use none, surface, solid, hatch or scribble)");
    }
  }
  if (hasHatch) {
    d->fill = 3;
    const PartProblems in = problems.inside("hatch");
    readStrokes(*hatch, in, 0.65, *d);
    d->cross = in.flag(*hatch, "cross", false);
  }
  if (hasScribble) {
    d->fill = 4;
    if (scribble->isObject()) readStrokes(*scribble, problems.inside("scribble"), 0.8, *d);
  }
  part.draw = std::move(d);
}

Affine partTransform(const Json& value, const PartProblems& problems) {
  double x = 0, y = 0;
  problems.point(value, "at", x, y);
  const double s = problems.number(value, "scale", 1, -1000, 1000);
  return Affine::translation(x, y) * Affine::rotation(problems.number(value, "turn", 0, -kTurns, kTurns)) *
         Affine::scaling(s, s);
}

void readGear(const Json& value, const Json& gear, DPart& part, Path& path) {
  const double cx = itemNumber(gear, 0), cy = itemNumber(gear, 1);
  part.teeth = gearTeeth(itemNumber(gear, 3));
  part.gearCenter = {cx, cy};
  part.gearRadius = std::max(itemNumber(gear, 2), 1.0);
  path = gearOutline(cx, cy, part.gearRadius, part.teeth);
  if (!jsonHas(value, "pivot")) part.pivot = {cx, cy};
}

void readWheel(const Json& value, const Json& wheel, int kind, DPart& part, Path& path) {
  const double cx = itemNumber(wheel, 0), cy = itemNumber(wheel, 1);
  const double r = std::max(itemNumber(wheel, 2), 1.0);
  part.wheelKind = kind;
  part.teeth = wheelBars(itemNumber(wheel, 3));
  part.wheelCenter = {cx, cy};
  part.wheelRadius = r;
  part.wheelDepth = wheel.items.size() > 4 ? itemNumber(wheel, 4) : (kind == 1 ? 1.2 * r : 0.25 * r);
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
    if (!(std::fabs(x) <= kFarUnits && std::fabs(y) <= kFarUnits)) {
      problems.list.push_back(outOfRangeText(fieldPlace(problems.where, "points") + "[" + std::to_string(i) + "]",
                                             std::fabs(x) <= kFarUnits ? y : x, -kFarUnits, kFarUnits));
      break;
    }
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  if (problems.flag(value, "closed", false)) {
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
  const char* wheelKey = lantern ? "lantern" : "crown";
  if (const Json* d = value.find("d")) {
    std::string error;
    if (!d->isString() || !parsePathData(d->text, path, &error))
      problems.add("bad path data: " + (error.empty() ? std::string("not a string") : error));
  } else if (const Json* gear = value.find("gear")) {
    if (!isArrayOf(gear, 4)) {
      problems.add("gear needs [cx, cy, r, teeth]");
    } else {
      // Every fault named, not only the first.
      const bool placed = problems.slots(*gear, "gear", 0, 3);
      const bool counted = problems.count(*gear, "gear", 3, 4, 200);
      if (placed && counted) readGear(value, *gear, part, path);
    }
  } else if (wheel) {
    if (!isArrayAbove(wheel, 3) || wheel->items.size() > 5) {
      problems.add(std::string(wheelKey) + " needs [cx, cy, r, bars] or [cx, cy, r, bars, depth]");
    } else {
      const bool placed = problems.slots(*wheel, wheelKey, 0, 3);
      const bool counted = problems.count(*wheel, wheelKey, 3, 3, 60);
      const bool deep = problems.slots(*wheel, wheelKey, 4, 5);
      if (placed && counted && deep) readWheel(value, *wheel, lantern ? 1 : 2, part, path);
    }
  } else if (const Json* rect = value.find("rect")) {
    if (!isArrayOf(rect, 4))
      problems.add("rect needs [x, y, w, h]");
    else if (problems.slots(*rect, "rect", 0, 4))
      path.addRoundRect(itemNumber(*rect, 0), itemNumber(*rect, 1), itemNumber(*rect, 2), itemNumber(*rect, 3),
                        problems.number(value, "r", 0, 0, kFarUnits));
  } else if (const Json* circle = value.find("circle")) {
    if (!isArrayOf(circle, 3))
      problems.add("circle needs [cx, cy, r]");
    else if (problems.slots(*circle, "circle", 0, 3))
      path.addEllipse(itemNumber(*circle, 0), itemNumber(*circle, 1), itemNumber(*circle, 2), itemNumber(*circle, 2));
  } else if (const Json* ellipse = value.find("ellipse")) {
    if (!isArrayOf(ellipse, 4))
      problems.add("ellipse needs [cx, cy, rx, ry]");
    else if (problems.slots(*ellipse, "ellipse", 0, 4))
      path.addEllipse(itemNumber(*ellipse, 0), itemNumber(*ellipse, 1), itemNumber(*ellipse, 2), itemNumber(*ellipse, 3));
  } else if (const Json* points = value.find("points")) {
    if (points->isArray())
      readPoints(value, *points, part, path, problems);
    else
      problems.wrongKind("points", "a list of [x, y]", *points);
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
  if (!value.isObject()) {
    problems.push_back(wrongKindText(context + " part", "an object {\"name\": ..., ...}", value));
    part.name = prefix;
    return;
  }
  const PartProblems unnamed{context + " part \"" + prefix + "\"", problems};
  part.name = prefix + unnamed.text(value, "name", "");
  const PartProblems said{context + " part \"" + part.name + "\"", problems};
  part.fill = said.text(value, "fill", part.fill);
  part.stroke = said.text(value, "stroke", part.stroke);
  part.weight = said.number(value, "weight", 1, 0, 1000);
  part.evenodd = said.flag(value, "evenodd", false);
  part.opacity = said.number(value, "opacity", 1, 0, 1);
  part.role = said.text(value, "role", "");
  part.spin = said.number(value, "spin", 0, -kTurns, kTurns);
  part.drive = said.text(value, "drive", "");
  if (jsonHas(value, "ratio")) {
    part.ratio = said.number(value, "ratio", 1, -1000, 1000);
    part.hasRatio = true;
  }
  part.tilt = said.number(value, "tilt", 0, 0, 1);
  part.bone = said.text(value, "bone", "");
  part.z = said.number(value, "z", 0, -kFarUnits, kFarUnits);
  readMarks(value, part, said);
  const Json* hatch = value.find("hatch");
  part.hatch = !hatch || hatch->isObject() || (hatch->kind == JsonKind::Bool && hatch->boolean);
  flagOrObject(hatch, "hatch", said);
  flagOrObject(value.find("scribble"), "scribble", said);
  readPartDrawOn(value, part, said);
  part.thick = said.number(value, "thick", 0, 0, kFarUnits);
  if (const Json* section = value.find("section"); flagOrObject(section, "section", said) && section) {
    part.section = section->isObject() || section->boolean;
    if (section->isObject()) part.eye = said.inside("section").number(*section, "eye", 0, -kFarUnits, kFarUnits);
  }
  part.eye = said.number(value, "eye", part.eye, -kFarUnits, kFarUnits);
  said.point(value, "pivot", part.pivot.x, part.pivot.y);
  part.xform = partTransform(value, said);
  readShape(value, part, said);
  if (const Json* children = value.find("parts")) {
    if (!children->isArray()) said.wrongKind("parts", "a list of parts", *children);
    const std::string childPrefix = part.name.size() > prefix.size() ? part.name + "/" : prefix;
    if (children->isArray()) {
      for (const Json& child : children->items) {
        DPart made;
        readPartPaint(child, made, childPrefix, context, problems);
        part.children.push_back(std::move(made));
      }
    }
  }
  for (const auto& [key, member] : value.members)
    if (!partKeys().count(key)) said.add("unknown key \"" + key + "\"");
}

}  // namespace sl
