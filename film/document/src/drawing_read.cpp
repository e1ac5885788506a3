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

// Each element of an array read as a part; anything else is named (at
// `<context> parts`) and gives an empty list.
std::vector<DPart> readPartList(const Json* list, const std::string& context, std::vector<std::string>& problems) {
  std::vector<DPart> parts;
  if (!list) return parts;
  if (!list->isArray()) {
    problems.push_back(wrongKindText(fieldPlace(context, "parts"), "a list of parts", *list));
    return parts;
  }
  for (const Json& item : list->items) {
    DPart part;
    readPartPaint(item, part, "", context, problems);
    parts.push_back(std::move(part));
  }
  return parts;
}

void readJoints(const Json& owner, const std::string& where, std::map<std::string, V2>& joints,
                std::vector<std::string>& problems) {
  const Json* list = owner.find("joints");
  if (!list) return;
  if (!list->isObject()) {
    problems.push_back(wrongKindText(fieldPlace(where, "joints"), "an object {\"name\": [x, y], ...}", *list));
    return;
  }
  for (const auto& [key, value] : list->members) {
    V2 p;
    if (jsonXY(&value, p.x, p.y))
      joints[key] = p;
    else
      problems.push_back(where + ": joint \"" + key + "\" must be [x, y]");
  }
}

void readBox(const Json& value, const std::string& where, Drawing& d, std::vector<std::string>& problems) {
  const Json* box = value.find("box");
  if (!box) {
    problems.push_back(where + ": needs a \"box\": [x, y, w, h] (its own units)");
  } else if (box->isArray() && box->items.size() == 4) {
    double* fields[] = {&d.boxX, &d.boxY, &d.boxWidth, &d.boxHeight};
    for (std::size_t i = 0; i < 4; ++i) {
      const Json& item = box->items[i];
      const std::string place = fieldPlace(where, "box") + "[" + std::to_string(i) + "]";
      if (!item.isNumber())
        problems.push_back(wrongKindText(place, "a number", item));
      else if (!(std::fabs(item.number) <= kFarUnits))
        problems.push_back(outOfRangeText(place, item.number, -kFarUnits, kFarUnits));
      else
        *fields[i] = item.number;
    }
  } else {
    problems.push_back(where + ": box must be [x, y, w, h]");
  }
}

// "faces": {"name": [parts], ...}, each list read as parts under
// `<context> face "<name>"`.
void readFaces(const Json& owner, const std::string& where, const std::string& context,
               std::map<std::string, std::vector<DPart>>& faces, std::vector<std::string>& problems) {
  const Json* list = owner.find("faces");
  if (!list) return;
  if (!list->isObject()) {
    problems.push_back(wrongKindText(fieldPlace(where, "faces"), "an object {\"name\": [parts], ...}", *list));
    return;
  }
  for (const auto& [face, parts] : list->members) {
    const std::string faceContext = context + " face \"" + face + "\"";
    if (!parts.isArray()) {
      problems.push_back(wrongKindText(faceContext, "a list of parts", parts));
      continue;
    }
    std::vector<DPart>& set = faces[face];
    for (const Json& item : parts.items) {
      DPart part;
      readPartPaint(item, part, "", faceContext, problems);
      set.push_back(std::move(part));
    }
  }
}

// The front view made from the top-level parts, "joints" and "faces".
void readFrontView(const Json& value, const std::string& name, Drawing& d, std::vector<std::string>& problems) {
  const std::string where = drawingNamed(name);
  DrawingView front;
  front.parts = d.parts;
  readJoints(value, where, front.joints, problems);
  readFaces(value, where, where, front.faces, problems);
  d.views["front"] = std::move(front);
}

void readViews(const Json& views, const std::string& name, Drawing& d, std::vector<std::string>& problems) {
  const std::string where = drawingNamed(name);
  const auto& names = drawingViewNames();
  for (const auto& [viewName, value] : views.members) {
    if (std::find(names.begin(), names.end(), viewName) == names.end()) {
      problems.push_back(where + ": view \"" + viewName + "\" (use front, three-quarter, side, back)");
      continue;
    }
    const std::string place = where + " view " + viewName;
    if (!value.isObject()) {
      problems.push_back(wrongKindText(place, "an object {\"parts\": [...], ...}", value));
      continue;
    }
    DrawingView view;
    view.parts = readPartList(value.find("parts"), place, problems);
    readJoints(value, where, view.joints, problems);
    if (const Json* face = value.find("face")) {
      // [x, y, width] and an optional scale.
      if (!face->isArray() || face->items.size() < 3 || face->items.size() > 4) {
        problems.push_back(wrongKindText(fieldPlace(place, "face"), "[x, y, width] or [x, y, width, scale]", *face));
      } else {
        double* slots[] = {&view.faceX, &view.faceY, &view.faceWidth, &view.faceScale};
        for (std::size_t i = 0; i < face->items.size(); ++i) {
          const Json& item = face->items[i];
          const std::string at = fieldPlace(place, "face") + "[" + std::to_string(i) + "]";
          if (!item.isNumber())
            problems.push_back(wrongKindText(at, "a number", item));
          else if (!(std::fabs(item.number) <= kFarUnits))
            problems.push_back(outOfRangeText(at, item.number, -kFarUnits, kFarUnits));
          else
            *slots[i] = item.number;
        }
      }
    }
    readFaces(value, place, where + " " + viewName, view.faces, problems);
    // The view's own lists replace those of a view already there; its back
    // flag, turn and face placement go with them.
    DrawingView& stored = d.views[viewName];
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

void readRig(const Json& value, const std::string& name, Drawing& d, std::vector<std::string>& problems) {
  const std::string where = drawingNamed(name);
  if (d.rig != "person" && d.rig != "animal")
    problems.push_back(where + ": rig \"" + d.rig + "\" (use person or animal)");
  if (!d.parts.empty() || jsonHas(value, "joints")) readFrontView(value, name, d, problems);
  if (const Json* views = value.find("views")) {
    if (views->isObject())
      readViews(*views, name, d, problems);
    else
      problems.push_back(wrongKindText(fieldPlace(where, "views"), "an object {\"front\": {...}, ...}", *views));
  }
  if (d.views.empty()) {
    problems.push_back(where + ": a rigged figure needs \"parts\" + \"joints\" or \"views\"");
    return;
  }
  if (d.parts.empty()) {
    const auto front = d.views.find("front");
    d.parts = (front != d.views.end() ? front->second : d.views.begin()->second).parts;
  }
}

// Drive resolution: a part whose "drive" names another part turns with it.
class Drives {
public:
  Drives(std::vector<DPart>& parts, const std::string& name, std::vector<std::string>& problems)
      : name_(name), problems_(problems) {
    list(parts);
  }

  void resolveAll() {
    for (DPart* p : order_) resolve(*p, 0);
  }

private:
  void list(std::vector<DPart>& parts) {
    for (DPart& p : parts) {
      order_.push_back(&p);
      table_[p.name] = &p;
      const auto slash = p.name.rfind('/');
      if (slash != std::string::npos) table_[p.name.substr(slash + 1)] = &p;
      list(p.children);
    }
  }

  void resolve(DPart& p, int depth) {
    if (p.drive.empty() || !taken_.insert(&p).second) return;
    const auto found = table_.find(p.drive);
    if (found == table_.end() || found->second == &p) {
      problems_.push_back(drawingNamed(name_) + " part \"" + p.name + "\": drive: no part \"" + p.drive + "\"");
      return;
    }
    if (depth > kMaxDriveDepth) {
      problems_.push_back(drawingNamed(name_) + ": drives go round in a circle at \"" + p.name + "\"");
      return;
    }
    DPart& d = *found->second;
    resolve(d, depth + 1);
    const bool meshes = d.teeth > 0 && p.teeth > 0 && !p.hasRatio;
    const double k = meshes ? -(double(d.teeth) / p.teeth) : p.hasRatio ? p.ratio : 1.0;
    p.spin = k * d.spin;
    p.spinPhase = k * d.spinPhase;
    if (meshes) {
      const double a = std::atan2(p.gearCenter.y - d.gearCenter.y, p.gearCenter.x - d.gearCenter.x);
      const double turn = std::numbers::pi / p.teeth + a + std::numbers::pi + d.teeth * a / p.teeth;
      p.spinPhase += turn * 180 / std::numbers::pi;
    }
    if (p.pivot.x == 0 && p.pivot.y == 0 && p.teeth == 0) p.pivot = d.pivot;
  }

  const std::string& name_;
  std::vector<std::string>& problems_;
  std::vector<DPart*> order_;
  std::map<std::string, DPart*> table_;
  std::set<const DPart*> taken_;
};

bool readPlainOrRigged(const std::string& name, const Json& value, Drawing& d, std::vector<std::string>& problems) {
  d = Drawing{};
  d.name = name;
  const std::size_t before = problems.size();
  const std::string where = drawingNamed(name);
  if (!value.isObject()) {
    problems.push_back(where + " must be an object");
    return false;
  }
  d.about = fieldText(value, "about", "", where, problems);
  readBox(value, where, d, problems);
  d.rig = fieldText(value, "rig", "", where, problems);
  d.age = fieldText(value, "age", "adult", where, problems);
  const Json* parts = value.find("parts");
  if (!parts && !jsonHas(value, "views")) problems.push_back(where + ": needs \"parts\"");
  d.parts = readPartList(parts, where, problems);
  if (!d.rig.empty()) readRig(value, name, d, problems);
  const Json* ports = value.find("ports");
  if (ports && !ports->isObject())
    problems.push_back(wrongKindText(fieldPlace(where, "ports"), "an object {\"name\": [x, y], ...}", *ports));
  if (ports && ports->isObject()) {
    for (const auto& [port, at] : ports->members) {
      V2 p;
      if (jsonXY(&at, p.x, p.y))
        d.ports[port] = p;
      else
        problems.push_back(where + ": port \"" + port + "\" must be [x, y]");
    }
  }
  if (const Json* tags = value.find("tags")) {
    if (!tags->isArray()) {
      problems.push_back(wrongKindText(fieldPlace(where, "tags"), "a list of texts", *tags));
    } else {
      for (std::size_t i = 0; i < tags->items.size(); ++i) {
        const Json& tag = tags->items[i];
        if (tag.isString())
          d.tags.push_back(tag.text);
        else
          problems.push_back(wrongKindText(fieldPlace(where, "tags") + "[" + std::to_string(i) + "]", "text", tag));
      }
    }
  }
  Drives(d.parts, name, problems).resolveAll();
  return problems.size() == before;
}

}  // namespace

const std::vector<std::string>& drawingViewNames() {
  static const std::vector<std::string> names = {"front", "three-quarter", "side", "back"};
  return names;
}

bool readDrawing(const std::string& name, const Json& value, Drawing& drawing, std::vector<std::string>& problems) {
  // Drawn figures have a reader of their own (drawn_figure.h).
  if (const Json* drawn = value.find("drawn"); drawn && drawn->isObject()) {
    const auto readPart = [&problems](const Json& part, DPart& out, const std::string& context) {
      readPartPaint(part, out, "", context, problems);
    };
    return readDrawingParts(name, value, *drawn, drawing, problems, readPart);
  }
  // A "figure" beside "views" is an ordinary rigged drawing.
  if (const Json* figure = value.find("figure"); figure && figure->isObject() && !jsonHas(value, "views"))
    return readStockFigure(name, value, *figure, drawing, problems);
  return readPlainOrRigged(name, value, drawing, problems);
}

bool readDrawingEntry(const std::string& name, const Json& value, Drawing& drawing,
                      std::vector<std::string>& problems) {
  const bool ok = readDrawing(name, value, drawing, problems);
  int counter = 0;
  numberParts(drawing.parts, counter);
  return ok;
}

}  // namespace sl
