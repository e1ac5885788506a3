// One drawing object into a Drawing; see drawing_read.h. The part objects
// themselves are part_paint.cpp's.
#include "film/document/drawing_read.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "field_read.h"
#include "film/document/drawn_figure.h"
#include "film/document/part_numbers.h"
#include "film/document/part_paint.h"
#include "film/document/stock_figure.h"

namespace sl {

namespace {

std::string drawingNamed(const std::string& name) { return std::string("drawing \"").append(name).append("\""); }

// Where one drawing's messages go: problems (the film's errors) and notes
// (its warnings; null when nobody reads them).
struct DrawingSaid {
  // An entry in problems makes the reading of a plain or rigged drawing fail, while one in notes
  // does not.
  std::vector<std::string>& problems;
  std::vector<std::string>* notes;
  void ignored(const std::string& place, const char* expected, const Json& found,
               const char* gives = "ignored") const {
    if (notes) notes->push_back(ignoredKindText(place, expected, found, gives));
  }
};

// Each element of an array read as a part; anything else is an empty list,
// without a word.
std::vector<DPart> readPartList(const Json* list, const std::string& context, const DrawingSaid& said) {
  std::vector<DPart> parts;
  if (!list || !list->isArray()) return parts;
  for (const Json& item : list->items) {
    DPart part;
    readPartPaint(item, part, "", context, said.problems, said.notes);
    parts.push_back(std::move(part));
  }
  return parts;
}

// Problems name the drawing (where); a "joints" of another kind is noted at
// its own place (inside a view, the view's).
void readJoints(const Json& owner, const std::string& where, const std::string& place,
                std::map<std::string, V2>& joints, const DrawingSaid& said) {
  // A bad joint costs only itself: it is reported and the loop goes on with the next.
  const Json* list = noteObject(owner, "joints", place, said.notes);
  if (!list) return;
  for (const auto& [key, value] : list->members) {
    V2 p;
    if (jsonXY(&value, p.x, p.y))
      joints[key] = p;
    else
      said.problems.push_back(where + ": joint \"" + key + "\" must be [x, y]");
  }
}

void readBox(const Json& value, const std::string& where, Drawing& d, const DrawingSaid& said) {
  // A box that is missing or has the wrong shape is a problem, and the drawing keeps the box
  // values it started with. Reading goes on afterwards, so later problems are reported in the same
  // run.
  const Json* box = value.find("box");
  if (!box) {
    said.problems.push_back(where + ": needs a \"box\": [x, y, w, h] (its own units)");
  } else if (box->isArray() && box->items.size() == 4) {
    noteSlots(*box, fieldPlace(where, "box"), 4, said.notes);
    d.boxX = box->items[0].number;
    d.boxY = box->items[1].number;
    d.boxWidth = box->items[2].number;
    d.boxHeight = box->items[3].number;
  } else {
    said.problems.push_back(where + ": box must be [x, y, w, h]");
  }
}

// "faces": {"name": [parts], ...}, each list read as parts under
// `<context> face "<name>"`. A face that is no list is an empty one at the
// top level and passed over in a view, without a word either way.
void readFaces(const Json& owner, const std::string& where, const std::string& context,
               std::map<std::string, std::vector<DPart>>& faces, const DrawingSaid& said, bool inView) {
  const Json* list = noteObject(owner, "faces", where, said.notes);
  if (!list) return;
  for (const auto& [face, parts] : list->members)
    if (!inView || parts.isArray()) faces[face] = readPartList(&parts, context + " face \"" + face + "\"", said);
}

// The front view made from the top-level parts, "joints" and "faces".
void readFrontView(const Json& value, const std::string& name, Drawing& d, const DrawingSaid& said) {
  const std::string where = drawingNamed(name);
  DrawingView front;
  // Copies the parts but shares their outlines, which hang on shared pointers. d.parts must
  // already be read when this runs.
  front.parts = d.parts;
  readJoints(value, where, where, front.joints, said);
  readFaces(value, where, where, front.faces, said, false);
  d.views["front"] = std::move(front);
}

// "face": [x, y, width] and an optional scale; a shorter list, or no list,
// leaves the view's face placement alone.
void readViewFace(const Json& value, const std::string& place, DrawingView& view, const DrawingSaid& said) {
  const Json* face = value.find("face");
  if (!face) return;
  // Three numbers are the least that place a face: [10, 20] is ignored as a whole, while [10, 20,
  // 30] sets x, y and width and leaves the scale as it was.
  if (!face->isArray() || face->items.size() <= 2) {
    said.ignored(fieldPlace(place, "face"), "[x, y, width] or [x, y, width, scale]", *face);
    return;
  }
  noteSlots(*face, fieldPlace(place, "face"), 4, said.notes);
  double* slots[] = {&view.faceX, &view.faceY, &view.faceWidth, &view.faceScale};
  // The slots follow the order of the JSON list; entries past the fourth are not read.
  for (std::size_t i = 0; i < std::min<std::size_t>(face->items.size(), 4); ++i) *slots[i] = face->items[i].number;
}

// Runs after readFrontView, so a "front" given under "views" replaces the lists made from the
// top-level parts.
void readViews(const Json& views, const std::string& name, Drawing& d, const DrawingSaid& said) {
  const std::string where = drawingNamed(name);
  const auto& names = drawingViewNames();
  for (const auto& [viewName, value] : views.members) {
    if (std::find(names.begin(), names.end(), viewName) == names.end()) {
      said.problems.push_back(where + ": view \"" + viewName + "\" (use front, three-quarter, side, back)");
      continue;
    }
    const std::string place = where + " view " + viewName;
    // Noted but not skipped: the reads below still run and the name gets its entry in d.views,
    // which then no longer counts as empty.
    if (!value.isObject()) said.ignored(place, "an object {\"parts\": [...], ...}", value, "an empty view");
    DrawingView view;
    view.parts = readPartList(value.find("parts"), place, said);
    readJoints(value, where, place, view.joints, said);
    readViewFace(value, place, view, said);
    readFaces(value, place, where + " " + viewName, view.faces, said, true);
    // The view's own lists replace those of a view already there; its back
    // flag, turn and face placement go with them.
    DrawingView& stored = d.views[viewName];
    // view started fresh and nothing above reads back or turn from the JSON, so these two return
    // to their initial values.
    stored.back = view.back;
    stored.turn = view.turn;
    stored.faceX = view.faceX;
    stored.faceY = view.faceY;
    stored.faceWidth = view.faceWidth;
    stored.faceScale = view.faceScale;
    stored.parts = std::move(view.parts);
    stored.joints = std::move(view.joints);
    stored.faces = std::move(view.faces);
  }
}

void readRig(const Json& value, const std::string& name, Drawing& d, const DrawingSaid& said) {
  const std::string where = drawingNamed(name);
  // An unknown rig is reported, but the views are read all the same, so one run brings out their
  // problems too.
  if (d.rig != "person" && d.rig != "animal")
    said.problems.push_back(where + ": rig \"" + d.rig + "\" (use person or animal)");
  // Either parts or joints at the top level are enough for a front view. It must be made before
  // "views" is read, because readViews writes over the view stored here.
  if (!d.parts.empty() || jsonHas(value, "joints")) readFrontView(value, name, d, said);
  if (const Json* views = noteObject(value, "views", where, said.notes)) readViews(*views, name, d, said);
  if (d.views.empty()) {
    said.problems.push_back(where + ": a rigged figure needs \"parts\" + \"joints\" or \"views\"");
    return;
  }
  // A figure given by views alone still needs top-level parts, as the drives and the part numbers
  // are worked out on those. They come from the front view, or from the first view in the map when
  // there is no front.
  if (d.parts.empty()) {
    const auto front = d.views.find("front");
    d.parts = (front != d.views.end() ? front->second : d.views.begin()->second).parts;
  }
}

// Drive resolution: a part whose "drive" names another part turns with it.
class Drives {
public:
  // Keeps pointers into parts and references to the other two arguments, so the vectors of parts
  // must not grow, shrink or move while this object is in use.
  Drives(std::vector<DPart>& parts, const std::string& name, std::vector<std::string>& problems)
      : name_(name), problems_(problems) {
    list(parts);
  }

  // The order of the parts in the drawing does not matter, since resolve works out a part's driver
  // before the part itself.
  void resolveAll() {
    for (DPart* p : order_) resolve(*p, 0);
  }

private:
  void list(std::vector<DPart>& parts) {
    for (DPart& p : parts) {
      order_.push_back(&p);
      table_[p.name] = &p;
      const auto slash = p.name.rfind('/');
      // A part named "arm/gear" can also be called "gear". When two parts share a name or a last
      // segment, the one listed later takes the entry.
      if (slash != std::string::npos) table_[p.name.substr(slash + 1)] = &p;
      list(p.children);
    }
  }

  void resolve(DPart& p, int depth) {
    // Marked before the recursion below, so a part is worked out at most once and a chain of
    // drives that comes back to it stops here.
    if (p.drive.empty() || !taken_.insert(&p).second) return;
    const auto found = table_.find(p.drive);
    // A part that names itself as its drive is treated like one that names no part at all.
    if (found == table_.end() || found->second == &p) {
      problems_.push_back(drawingNamed(name_) + " part \"" + p.name + "\": drive: no part \"" + p.drive + "\"");
      return;
    }
    if (depth > kMaxDriveDepth) {
      problems_.push_back(drawingNamed(name_) + ": drives go round in a circle at \"" + p.name + "\"");
      return;
    }
    DPart& d = *found->second;
    // The driver's own spin and phase must be final before they are multiplied below. In a chain
    // a, b, c this carries the spin from the first part to the last.
    resolve(d, depth + 1);
    // A ratio given outright wins over the teeth. Otherwise two toothed parts mesh and turn
    // opposite ways: a driver of 20 teeth with spin 30 gives a part of 10 teeth k = -2 and spin
    // -60. With neither, the part turns just as its driver does.
    const bool meshes = d.teeth > 0 && p.teeth > 0 && !p.hasRatio;
    const double k = meshes ? -(double(d.teeth) / p.teeth) : p.hasRatio ? p.ratio : 1.0;
    p.spin = k * d.spin;
    p.spinPhase = k * d.spinPhase;
    if (meshes) {
      // The direction from the driver's centre to this gear's centre; the phase depends on it
      // because that is where the teeth meet.
      const double a = std::atan2(p.gearCenter.y - d.gearCenter.y, p.gearCenter.x - d.gearCenter.x);
      // Half a tooth step, pi / p.teeth, sets a tooth against a gap, and the other terms allow for
      // the direction. With a = 0 and 10 teeth on this gear, the turn is 18 + 180 = 198 degrees.
      const double turn = std::numbers::pi / p.teeth + a + std::numbers::pi + d.teeth * a / p.teeth;
      p.spinPhase += turn * 180 / std::numbers::pi;
    }
    // A pivot at (0, 0) counts as not given, so the part swings about its driver's pivot. A part
    // with teeth keeps its own.
    if (p.pivot.x == 0 && p.pivot.y == 0 && p.teeth == 0) p.pivot = d.pivot;
  }

  const std::string& name_;
  std::vector<std::string>& problems_;
  // Parents come before their children, in drawing order.
  std::vector<DPart*> order_;
  // Holds full names and last segments side by side.
  std::map<std::string, DPart*> table_;
  std::set<const DPart*> taken_;
};

bool readPlainOrRigged(const std::string& name, const Json& value, Drawing& d, const DrawingSaid& said) {
  // Starts from an empty drawing, so nothing from an earlier reading stays behind, even when this
  // one fails.
  d = Drawing{};
  d.name = name;
  std::vector<std::string>& problems = said.problems;
  // The list may already hold problems of other drawings, so success is judged by whether it grew,
  // not by whether it is empty.
  const std::size_t before = problems.size();
  const std::string where = drawingNamed(name);
  if (!value.isObject()) {
    problems.push_back(where + " must be an object");
    return false;
  }
  d.about = noteText(value, "about", "", where, said.notes);
  readBox(value, where, d, said);
  d.rig = noteText(value, "rig", "", where, said.notes);
  d.age = noteText(value, "age", "adult", where, said.notes);
  const Json* parts = value.find("parts");
  if (!parts && !jsonHas(value, "views")) problems.push_back(where + ": needs \"parts\"");
  d.parts = readPartList(parts, where, said);
  // Must come before the drives: for a figure given by views alone it fills d.parts, which Drives
  // then points into.
  if (!d.rig.empty()) readRig(value, name, d, said);
  if (const Json* ports = noteObject(value, "ports", where, said.notes)) {
    for (const auto& [port, at] : ports->members) {
      V2 p;
      if (jsonXY(&at, p.x, p.y))
        d.ports[port] = p;
      else
        problems.push_back(where + ": port \"" + port + "\" must be [x, y]");
    }
  }
  readDrawingTags(value, where, d.tags, said.notes);
  // Last, because d.parts must not change any more once its parts are listed by address.
  Drives(d.parts, name, problems).resolveAll();
  return problems.size() == before;
}

}  // namespace

// The names accepted as keys of "views"; readViews reports any other. The message there spells out
// the same four and has to change with this list.
const std::vector<std::string>& drawingViewNames() {
  static const std::vector<std::string> names = {"front", "three-quarter", "side", "back"};
  return names;
}

// Picks one of three readers. "drawn" is tried first, then "figure"; either one counts only when
// it is an object, and otherwise the value goes to the plain reader.
bool readDrawing(const std::string& name, const Json& value, Drawing& drawing, std::vector<std::string>& problems,
                 std::vector<std::string>* notes) {
  // Drawn figures have a reader of their own (drawn_figure.h).
  if (const Json* drawn = value.find("drawn"); drawn && drawn->isObject()) {
    // Hands the ordinary part reader to the drawn-figure reader, so that parts written out there
    // follow the same rules and report to the same lists.
    const auto readPart = [&problems, notes](const Json& part, DPart& out, const std::string& context) {
      readPartPaint(part, out, "", context, problems, notes);
    };
    return readDrawingParts(name, value, *drawn, drawing, problems, readPart, notes);
  }
  // A "figure" beside "views" is an ordinary rigged drawing.
  if (const Json* figure = value.find("figure"); figure && figure->isObject() && !jsonHas(value, "views"))
    return readStockFigure(name, value, *figure, drawing, problems, notes);
  return readPlainOrRigged(name, value, drawing, DrawingSaid{problems, notes});
}

bool readDrawingEntry(const std::string& name, const Json& value, Drawing& drawing,
                      std::vector<std::string>& problems, std::vector<std::string>* notes) {
  const bool ok = readDrawing(name, value, drawing, problems, notes);
  // The parts are numbered from a fresh counter even when the reading failed, so a drawing with
  // problems has its numbers too.
  int counter = 0;
  numberParts(drawing.parts, counter);
  return ok;
}

// Adds to tags without clearing them first. An entry that is no text is left out and noted by its
// position, counted from 0, so the third is "tags[2]".
void readDrawingTags(const Json& value, const std::string& where, std::vector<std::string>& tags,
                     std::vector<std::string>* notes) {
  const Json* list = value.find("tags");
  if (!list) return;
  if (!list->isArray()) {
    if (notes) notes->push_back(ignoredKindText(fieldPlace(where, "tags"), "a list of texts", *list));
    return;
  }
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const Json& tag = list->items[i];
    if (tag.isString())
      tags.push_back(tag.text);
    else if (notes)
      notes->push_back(ignoredKindText(fieldPlace(where, "tags") + "[" + std::to_string(i) + "]", "text", tag));
  }
}

}  // namespace sl
