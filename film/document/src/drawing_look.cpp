#include "film/document/drawing_look.h"

#include <algorithm>
#include <string_view>

namespace sl {

namespace {

bool inList(std::string_view value, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void readText(const Json& object, const char* key, std::string& field) {
  if (const Json* v = object.find(key); v && v->isString()) field = v->text;
}

void readNumber(const Json& object, const char* key, double& field) {
  if (const Json* v = object.find(key); v && v->isNumber()) field = v->number;
}

void readObject(const Json& object, DrawingLook& look, std::vector<std::string>* problems, const std::string& where) {
  if (problems) {
    for (const auto& [key, value] : object.members)
      if (!drawingLookKeys().count(key)) problems->push_back(where + ": unknown key \"" + key + "\"");
  }
  if (const Json* on = object.find("on")) look.on = on->kind == JsonKind::Bool ? on->boolean : true;
  readText(object, "tool", look.tool);
  readText(object, "toolArt", look.toolArt);
  readNumber(object, "toolSize", look.toolSize);
  look.toolSize = std::clamp(look.toolSize, 0.2, 4.0);
  readText(object, "toolSide", look.toolSide);
  readText(object, "ink", look.ink);
  readNumber(object, "darkness", look.darkness);
  look.darkness = std::clamp(look.darkness, 0.1, 2.0);
  readLookAmount(object, "grain", look.grain);
  readLookAmount(object, "seeThrough", look.seeThrough);
  readLookAmount(object, "pressure", look.pressure);
  readLookAmount(object, "buildUp", look.buildUp);
  readLookAmount(object, "blobs", look.blobs);
  readLookAmount(object, "streaks", look.streaks);
  readLookAmount(object, "dust", look.dust);
  readLookAmount(object, "construction", look.construction);
  readLookAmount(object, "ghost", look.ghost);
  readText(object, "fill", look.fill);
  readNumber(object, "pace", look.pace);
  look.pace = std::clamp(look.pace, 0.1, 10.0);
  readText(object, "surface", look.surface);
  if (const Json* sound = object.find("sound")) {
    if (sound->kind == JsonKind::Bool) {
      look.sound = sound->boolean ? 1 : 0;
    } else if (sound->isNumber()) {
      look.sound = std::clamp(sound->number, 0.0, 2.0);
    } else {
      look.sound = 1;
    }
  }
  if (const Json* hatch = object.find("hatch"); hatch && hatch->isObject()) {
    readNumber(*hatch, "angle", look.hatchAngle);
    readNumber(*hatch, "spacing", look.hatchSpacing);
    look.hatchSpacing = std::max(look.hatchSpacing, 0.0);
  }
  look.lettering = jsonBool(object, "lettering", look.lettering);

  if (!inList(look.fill, {"none", "surface", "solid", "hatch", "scribble"})) {
    if (problems)
      problems->push_back(where + ": fill \"" + look.fill + "\" (use none, surface, solid, hatch or scribble)");
    look.fill = "solid";
  }
  if (!inList(look.tool, {"pencil", "marker", "chalk", "brush", "none"})) {
    if (problems) problems->push_back(where + ": tool \"" + look.tool + "\" (use pencil, marker, chalk, brush or none)");
    look.tool = "none";
  }
  if (!inList(look.ink, {"graphite", "marker", "chalk", ""})) {
    if (problems) problems->push_back(where + ": ink \"" + look.ink + "\" (use graphite, marker or chalk)");
    look.ink.clear();
  }
}

}  // namespace

const std::set<std::string>& drawingLookKeys() {
  static const std::set<std::string> keys = {
      "tool",     "toolArt", "toolSize", "toolSide", "ink",     "darkness",     "grain", "seeThrough",
      "pressure", "buildUp", "blobs",    "streaks",  "dust",    "construction", "fill",  "pace",
      "surface",  "sound",   "hatch",    "ghost",    "lettering", "on",         "about"};
  return keys;
}

void readLookAmount(const Json& object, const char* key, double& field) {
  const Json* v = object.find(key);
  if (!v) return;
  field = std::clamp(v->isNumber() ? v->number : 0.0, 0.0, 1.0);
}

void readDrawingLook(const Json& value, DrawingLook& look, std::vector<std::string>* problems,
                     const std::string& where) {
  look.on = true;
  if (value.isString()) {
    // One word for both: the pencil draws in graphite.
    look.ink = value.text == "pencil" ? std::string("graphite") : value.text;
    look.tool = value.text == "graphite" ? std::string("pencil") : value.text;
  } else if (value.isObject()) {
    readObject(value, look, problems, where);
  }
}

void warnUnknownKeys(const Json& object, const std::set<std::string>& known, const std::string& where,
                     std::vector<std::string>& problems) {
  if (!object.isObject()) return;
  for (const auto& [key, value] : object.members)
    if (!known.count(key)) problems.push_back(where + ": unknown key \"" + key + "\" (ignored)");
}

}  // namespace sl
