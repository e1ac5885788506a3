// One part object into one DPart, in a fixed order of keys; see part_paint.h.
#include "film/document/part_paint.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "field_read.h"
#include "film/document/part_shapes.h"
#include "film/vector/path_data.h"

namespace sl {

namespace {

// What one part says: problems as `<context> part "<name>": <what>`; a
// member of the wrong kind keeps its default and is pointed out in notes at
// its place (`... part "<name>" weight`, `... part "<name>" drawOn.pace`).
struct PartSaid {
  std::string where;
  // Both lists belong to the caller and must outlive this object. A null notes drops the notes,
  // while problems are still recorded.
  std::vector<std::string>& problems;
  std::vector<std::string>* notes;

  void add(const std::string& what) const { problems.push_back(where + ": " + what); }
  PartSaid inside(std::string_view key) const { return {fieldPlace(where, key), problems, notes}; }
  void ignored(std::string_view key, const char* expected, const Json& found, const char* gives = "ignored") const {
    if (notes) notes->push_back(ignoredKindText(fieldPlace(where, key), expected, found, gives));
  }
  double number(const Json& o, std::string_view key, double def) const { return noteNumber(o, key, def, where, notes); }
  std::string text(const Json& o, std::string_view key, const std::string& def) const {
    return noteText(o, key, def, where, notes);
  }
  bool flag(const Json& o, std::string_view key, bool def) const { return noteBool(o, key, def, where, notes); }
  // Items of a shape's list, each counting as 0 when not a number.
  void slots(const Json& list, std::string_view key, std::size_t count) const {
    noteSlots(list, fieldPlace(where, key), count, notes);
  }
  // [x, y] into x and y; anything else leaves them.
  void point(const Json& o, std::string_view key, double& x, double& y) const {
    // A missing key is silent; only a value that is present and unreadable makes a note.
    const Json* v = o.find(key);
    if (v && !jsonXY(v, x, y)) ignored(key, "[x, y] of numbers", *v);
  }
};

// A number slot of a shape's list; one that is not a number counts as 0.
double slot(const Json& array, std::size_t i) { return array.items[i].number; }

// Pressure of a hatch or scribble: at most 1, and a value not above 0.05 is 0.05.
double pressureWithin(double p) {
  p = std::min(p, 1.0);
  return p <= 0.05 ? 0.05 : p;
}

// Takes a bare kind or an object; an object without "kind" means leaves, and an amount left out is
// stored as -1. An unknown kind is reported and cleared, so the part ends up with no marks.
void readMarks(const Json& value, DPart& part, const PartSaid& said) {
  const Json* marks = value.find("marks");
  if (!marks) return;
  if (marks->isString()) {
    part.marks = marks->text;
  } else if (marks->isObject()) {
    const PartSaid in = said.inside("marks");
    part.marks = in.text(*marks, "kind", "leaves");
    part.marksAmount = in.number(*marks, "amount", -1);
  } else {
    said.ignored("marks", "text or an object {\"kind\": ..., \"amount\": ...}", *marks);
  }
  if (part.marks.empty()) return;
  const auto& kinds = partMarkKinds();
  // "none" is in the list, so it stays as that word and is not turned into empty text.
  if (std::find(kinds.begin(), kinds.end(), part.marks) != kinds.end()) return;
  said.add("marks \"" + part.marks +
           "\" (use leaves, bark, hatch, stipple, moss, grass, grain, stone, rivets, tiles, brick, none)");
  part.marks.clear();
}

// The position in the list is the number stored in PartDraw::fill. readPartDrawOn writes 3 for
// hatch and 4 for scribble directly, so reordering the words would break it.
int drawFillStyle(const std::string& fill) {
  static const char* const kStyles[] = {"none", "surface", "solid", "hatch", "scribble"};
  for (int i = 0; i < 5; ++i)
    if (fill == kStyles[i]) return i;
  return -1;
}

// Angle, spacing and pressure of a hatch or scribble object.
void readStrokes(const Json& o, const PartSaid& in, double pressure, PartDraw& d) {
  // A missing angle is kept as -1e9, apart from an angle of 0 that was really given.
  d.angle = in.number(o, "angle", -1e9);
  d.spacing = std::max(in.number(o, "spacing", 0), 0.0);
  // The fallback pressure comes from the caller: 0.65 for a hatch and 0.8 for a scribble.
  d.pressure = pressureWithin(in.number(o, "pressure", pressure));
}

// A draw-on record when "drawOn" or "hatch" is an object, or "scribble" an
// object or true; hatch and scribble set the fill style after "drawOn".
void readPartDrawOn(const Json& value, DPart& part, const PartSaid& said) {
  const Json* drawOn = value.find("drawOn");
  const Json* hatch = value.find("hatch");
  const Json* scribble = value.find("scribble");
  if (drawOn && !drawOn->isObject()) said.ignored("drawOn", "an object", *drawOn);
  if (scribble && !scribble->isObject() && scribble->kind != JsonKind::Bool)
    said.ignored("scribble", "true, false or an object", *scribble);
  const bool hasDrawOn = drawOn && drawOn->isObject();
  const bool hasHatch = hatch && hatch->isObject();
  const bool hasScribble = scribble && (scribble->isObject() || (scribble->kind == JsonKind::Bool && scribble->boolean));
  // With none of the three in force, part.draw is left as it was and no record is allocated.
  if (!hasDrawOn && !hasHatch && !hasScribble) return;
  auto d = std::make_shared<PartDraw>();
  if (hasDrawOn) {
    const Json& o = *drawOn;
    const PartSaid in = said.inside("drawOn");
    if (jsonHas(o, "order")) {
      // Tells an order given as 0 from one left out.
      d->orderGiven = true;
      d->order = in.number(o, "order", 0);
    }
    d->start = in.number(o, "start", -1);
    d->length = in.number(o, "length", -1);
    d->pace = in.number(o, "pace", 1);
    // "speed" wins over "pace" when both are given; one of the wrong kind falls back to the pace
    // already read.
    if (jsonHas(o, "speed")) d->pace = in.number(o, "speed", d->pace);
    // Keeps the pace above zero: 0 and negative values become 0.05.
    if (d->pace <= 0.05) d->pace = 0.05;
    d->reverse = in.flag(o, "reverse", false);
    // Either spelling turns reverse on, and no other direction turns it off again.
    if (in.text(o, "direction", "") == "reverse") d->reverse = true;
    d->skip = in.flag(o, "skip", false);
    if (const Json* construction = o.find("construction")) {
      // Only a plain false gives 0. Without the key, the default of PartDraw stays.
      d->construction = construction->kind != JsonKind::Bool || construction->boolean ? 1 : 0;
      if (construction->kind != JsonKind::Bool)
        in.ignored("construction", "true or false", *construction, "taken as true");
    }
    const std::string fill = in.text(o, "fill", "");
    if (!fill.empty()) {
      d->fill = drawFillStyle(fill);
      // The unknown word leaves fill at -1 unless hatch or scribble below replaces it.
      if (d->fill < 0) said.add("drawOn.fill \"" + fill + "\" (use none, surface, solid, hatch or scribble)");
    }
  }
  if (hasHatch) {
    // Replaces whatever style drawOn.fill asked for.
    d->fill = 3;
    const PartSaid in = said.inside("hatch");
    readStrokes(*hatch, in, 0.65, *d);
    d->cross = in.flag(*hatch, "cross", false);
  }
  if (hasScribble) {
    // Comes last, so scribble beats hatch when both are given. A bare true keeps the angle,
    // spacing and pressure the hatch has read, while an object replaces them.
    d->fill = 4;
    if (scribble->isObject()) readStrokes(*scribble, said.inside("scribble"), 0.8, *d);
  }
  part.draw = std::move(d);
}

// With no keys this is the identity: no shift, no turn and a scale of 1. One scale serves both
// axes.
Affine partTransform(const Json& value, const PartSaid& said) {
  double x = 0, y = 0;
  said.point(value, "at", x, y);
  const double s = said.number(value, "scale", 1);
  return Affine::translation(x, y) * Affine::rotation(said.number(value, "turn", 0)) * Affine::scaling(s, s);
}

// The list is [cx, cy, radius, teeth]. slot() does no bounds check, so the caller must have made
// sure of four items, as readShape does.
void readGear(const Json& value, const Json& gear, DPart& part, Path& path) {
  const double cx = slot(gear, 0), cy = slot(gear, 1);
  part.teeth = gearTeeth(slot(gear, 3));
  part.gearCenter = {cx, cy};
  // The outline is drawn from this stored radius, so the part's fields and its path agree.
  part.gearRadius = std::max(slot(gear, 2), 1.0);
  path = gearOutline(cx, cy, part.gearRadius, part.teeth);
  // A pivot in the JSON was read before the shape and must not be overwritten by the centre.
  if (!jsonHas(value, "pivot")) part.pivot = {cx, cy};
}

// Kind 1 is a lantern and kind 2 a crown. As with a gear, the caller must have checked for at
// least four items; the fifth is optional.
void readWheel(const Json& value, const Json& wheel, int kind, DPart& part, Path& path) {
  const double cx = slot(wheel, 0), cy = slot(wheel, 1);
  const double r = std::max(slot(wheel, 2), 1.0);
  part.wheelKind = kind;
  part.teeth = wheelBars(slot(wheel, 3));
  part.wheelCenter = {cx, cy};
  part.wheelRadius = r;
  // Without a fifth item the depth follows the radius: for r = 50 it is 60 on a lantern and 12.5
  // on a crown.
  part.wheelDepth = wheel.items.size() > 4 ? slot(wheel, 4) : (kind == 1 ? 1.2 * r : 0.25 * r);
  path = kind == 1 ? lanternOutline(cx, cy, r, part.wheelDepth) : crownOutline(cx, cy, r, part.wheelDepth);
  if (!jsonHas(value, "pivot")) part.pivot = {cx, cy};
}

// Both tests accept null, so the result of find() can be passed in directly.
bool isArrayOf(const Json* v, std::size_t n) { return v && v->isArray() && v->items.size() == n; }
bool isArrayAbove(const Json* v, std::size_t n) { return v && v->isArray() && v->items.size() > n; }

// The first point starts the path and the others add straight lines. A bad point is reported and
// ends the reading, but the points before it stay: with the third of five bad, a line of two
// points remains.
void readPoints(const Json& value, const Json& points, DPart& part, Path& path, const PartSaid& said) {
  for (std::size_t i = 0; i < points.items.size(); ++i) {
    double x = 0, y = 0;
    if (!jsonXY(&points.items[i], x, y)) {
      said.add("points must be [[x, y], ...]");
      break;
    }
    if (i == 0)
      path.moveTo(x, y);
    else
      path.lineTo(x, y);
  }
  if (said.flag(value, "closed", false)) {
    // An empty list has no outline to close.
    if (!path.verbs.empty()) path.close();
  } else if (!jsonHas(value, "fill")) {
    // An open line is left unfilled unless the part names a fill, even an empty one.
    part.fill = "none";
  }
}

// The first shape key that applies builds the outline. A gear, wheel or
// "points" that is not a list long enough is passed over without a word.
void readShape(const Json& value, DPart& part, const PartSaid& said) {
  Path path;
  // A "lantern" key hides "crown" entirely, even when the lantern's list is too short to use.
  const Json* lantern = value.find("lantern");
  const Json* wheel = lantern ? lantern : value.find("crown");
  // "d" comes first and settles the matter: a part with bad path data does not fall back to a
  // "rect" beside it. A short gear list, by contrast, lets the later keys have their turn.
  if (const Json* d = value.find("d")) {
    std::string error;
    if (!d->isString() || !parsePathData(d->text, path, &error))
      said.add("bad path data: " + (error.empty() ? std::string("not a string") : error));
  } else if (const Json* gear = value.find("gear"); isArrayAbove(gear, 3)) {
    said.slots(*gear, "gear", 4);
    readGear(value, *gear, part, path);
  } else if (isArrayAbove(wheel, 3)) {
    said.slots(*wheel, lantern ? "lantern" : "crown", 5);
    readWheel(value, *wheel, lantern ? 1 : 2, part, path);
  } else if (const Json* rect = value.find("rect")) {
    if (!isArrayOf(rect, 4)) {
      said.add("rect needs [x, y, w, h]");
    } else {
      said.slots(*rect, "rect", 4);
      path.addRoundRect(slot(*rect, 0), slot(*rect, 1), slot(*rect, 2), slot(*rect, 3), said.number(value, "r", 0));
    }
  } else if (const Json* circle = value.find("circle")) {
    if (!isArrayOf(circle, 3)) {
      said.add("circle needs [cx, cy, r]");
    } else {
      said.slots(*circle, "circle", 3);
      // The one radius serves both axes.
      path.addEllipse(slot(*circle, 0), slot(*circle, 1), slot(*circle, 2), slot(*circle, 2));
    }
  } else if (const Json* ellipse = value.find("ellipse")) {
    if (!isArrayOf(ellipse, 4)) {
      said.add("ellipse needs [cx, cy, rx, ry]");
    } else {
      said.slots(*ellipse, "ellipse", 4);
      path.addEllipse(slot(*ellipse, 0), slot(*ellipse, 1), slot(*ellipse, 2), slot(*ellipse, 3));
    }
  } else if (const Json* points = value.find("points"); points && points->isArray()) {
    readPoints(value, *points, part, path, said);
  }
  // A part that only groups others draws nothing, so its path is left unset and readers of
  // part.path must expect that.
  if (!path.verbs.empty()) part.path = std::make_shared<const Path>(std::move(path));
}

}  // namespace

// readPartPaint reports keys missing from this set as unknown, even if some code reads them, so a
// new key must be added here as well.
const std::set<std::string>& partKeys() {
  static const std::set<std::string> keys = {
      "name",  "fill",  "stroke", "weight", "evenodd", "opacity", "role",    "spin",   "drive",
      "ratio", "tilt",  "bone",   "z",      "marks",   "hatch",   "drawOn",  "scribble", "thick",
      "section", "eye", "pivot",  "at",     "turn",    "scale",   "d",       "gear",   "lantern",
      "crown", "rect",  "r",      "circle", "ellipse", "points",  "closed",  "parts",  "about"};
  return keys;
}

// readMarks repeats these words by hand in its message, so change both together.
const std::vector<std::string>& partMarkKinds() {
  static const std::vector<std::string> kinds = {"leaves", "bark",  "hatch", "stipple", "moss",  "grass",
                                                 "grain",  "stone", "rivets", "tiles",  "brick", "none"};
  return kinds;
}

// Reads one part and, through "parts", everything below it. Order matters: the name comes first
// because messages carry it, and the pivot comes before the shape, which may supply a default one.
// A problem is recorded and reading goes on with the remaining keys.
void readPartPaint(const Json& value, DPart& part, const std::string& prefix, const std::string& context,
                   std::vector<std::string>& problems, std::vector<std::string>* notes) {
  if (!value.isObject()) {
    // Nothing to read: an empty part, still in its place.
    if (notes) notes->push_back(ignoredKindText(context + " part", "an object {\"name\": ..., ...}", value));
    part.name = prefix;
    return;
  }
  // The name is not known yet, so a note about the name itself is placed under the prefix alone.
  part.name = prefix + PartSaid{context + " part \"" + prefix + "\"", problems, notes}.text(value, "name", "");
  const PartSaid said{context + " part \"" + part.name + "\"", problems, notes};
  // Fill and stroke fall back to what the part already holds, unlike the keys below with fixed
  // defaults.
  part.fill = said.text(value, "fill", part.fill);
  part.stroke = said.text(value, "stroke", part.stroke);
  part.weight = said.number(value, "weight", 1);
  part.evenodd = said.flag(value, "evenodd", false);
  part.opacity = said.number(value, "opacity", 1);
  part.role = said.text(value, "role", "");
  part.spin = said.number(value, "spin", 0);
  part.drive = said.text(value, "drive", "");
  if (const Json* ratio = value.find("ratio")) {
    part.ratio = ratio->isNumber() ? ratio->number : 1;
    if (!ratio->isNumber()) said.ignored("ratio", "a number", *ratio, "taken as 1");
    // Set even when the value was not a number, in which case the ratio counts as given and equal
    // to 1.
    part.hasRatio = true;
  }
  part.tilt = std::clamp(said.number(value, "tilt", 0), 0.0, 1.0);
  part.bone = said.text(value, "bone", "");
  part.z = said.number(value, "z", 0);
  readMarks(value, part, said);
  if (const Json* hatch = value.find("hatch")) {
    part.hatch = hatch->kind != JsonKind::Bool || hatch->boolean;
    if (!hatch->isObject() && hatch->kind != JsonKind::Bool) said.ignored("hatch", "true, false or an object", *hatch);
  }
  readPartDrawOn(value, part, said);
  part.thick = std::max(said.number(value, "thick", 0), 0.0);
  if (const Json* section = value.find("section")) {
    // Only true or an object turns the section on; other kinds leave it off.
    part.section = section->isObject() || (section->kind == JsonKind::Bool && section->boolean);
    if (section->isObject())
      part.eye = said.inside("section").number(*section, "eye", 0);
    else if (section->kind != JsonKind::Bool)
      said.ignored("section", "true, false or an object", *section, "taken as false");
  }
  // An "eye" on the part itself wins over the one in "section": with 2 inside and 5 outside the
  // result is 5.
  part.eye = said.number(value, "eye", part.eye);
  said.point(value, "pivot", part.pivot.x, part.pivot.y);
  part.xform = partTransform(value, said);
  readShape(value, part, said);
  if (const Json* children = value.find("parts")) {
    if (!children->isArray()) said.ignored("parts", "a list of parts", *children);
    // With prefix "body/" and name "arm" the children begin with "body/arm/". An unnamed part
    // passes on its own prefix, so it adds no level to the path.
    const std::string childPrefix = part.name.size() > prefix.size() ? part.name + "/" : prefix;
    if (children->isArray()) {
      for (const Json& child : children->items) {
        // Children are appended in list order, and an entry that is not an object still takes its
        // place.
        DPart made;
        readPartPaint(child, made, childPrefix, context, problems, notes);
        part.children.push_back(std::move(made));
      }
    }
  }
  // Covers the part's own keys, not those inside nested objects such as drawOn.
  for (const auto& [key, member] : value.members)
    if (!partKeys().count(key)) said.add("unknown key \"" + key + "\"");
}

}  // namespace sl
