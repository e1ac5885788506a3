#include "scene/looks.h"

#include "scene/fields.h"

namespace deduv {

bool readCaptionStyle(World& world, const JsonValue& object, const std::string& path, int32_t& style, int32_t& tape,
                      int32_t& tapeAt, std::array<double, 3>& colour) {
  const JsonValue* v = object.find("captionStyle");
  if (!v) return false;
  const std::string kp = keyPath(path, "captionStyle");
  std::string name, deduvName = "plain", tapeName = "clear", placeName = "top";
  bool isObject = false;
  if (v->kind == JsonText) {
    name = lowerCase(v->text);
  } else if (v->kind == JsonObject) {
    isObject = true;
    warnUnknownKeys(world, *v, kp, {"style", "deduv", "tape", "tapeAt", "color", "tail"});
    readText(world, *v, "style", name, kp);
    name = lowerCase(name);
    if (name.empty()) name = "card";
    if (readText(world, *v, "deduv", deduvName, kp)) deduvName = lowerCase(deduvName);
    if (readText(world, *v, "tape", tapeName, kp)) tapeName = lowerCase(tapeName);
    if (readText(world, *v, "tapeAt", placeName, kp)) placeName = lowerCase(placeName);
    readColour(world, *v, "color", colour, kp);
  } else {
    addError(world, kp,
             "should be \"plain\", \"card\" or { \"style\": \"card\", \"deduv\", \"tape\", \"tapeAt\", \"color\" }");
    return false;
  }

  if (name == "plain" || name == "text") {
    style = 0;
    return true;
  }
  if (name == "bubble" || name == "speech") {
    std::string tail = "left";
    if (isObject && readText(world, *v, "tail", tail, kp)) tail = lowerCase(tail);
    if (tail != "left" && tail != "right") {
      addError(world, kp + ".tail", "should be \"left\" or \"right\" (the tail at the bubble's bottom left or right)");
      tail = "left";
    }
    style = tail == "right" ? 8 : 7;
    tape = 0;
    if (!(isObject && v->find("color"))) colour = {1, 1, 1};
    return true;
  }
  if (name == "card") {
    static const char* const kDeduvs[] = {"plain", "ruled", "grid", "fibre", "blue-lined", "notepad"};
    int number = 0;
    for (int i = 0; i < 6; ++i)
      if (deduvName == kDeduvs[i]) number = i + 1;
    if (deduvName == "fiber") number = 4;
    if (number == 0) {
      addError(world, kp + ".deduv",
               "\"" + deduvName +
                   "\" isn't a card deduv; use \"plain\", \"fibre\", \"ruled\", \"blue-lined\", \"grid\" or \"notepad\"");
      number = 1;
    }
    style = number;
    if (tapeName == "none") tape = 0;
    else if (tapeName == "clear") tape = 1;
    else if (tapeName == "masking") tape = 2;
    else {
      addError(world, kp + ".tape", "should be \"clear\", \"masking\" or \"none\"");
      tape = 1;
    }
    if (placeName == "top") tapeAt = 0;
    else if (placeName == "corners") tapeAt = 1;
    else if (placeName == "ends") tapeAt = 2;
    else {
      addError(world, kp + ".tapeAt", "should be \"top\", \"corners\" or \"ends\"");
      tapeAt = 0;
    }
    return true;
  }
  addError(world, kp, "\"" + name + "\" isn't a caption style; use \"plain\", \"card\" or \"bubble\"");
  return false;
}

bool readFold(World& world, const JsonValue& object, const std::string& path, int32_t& out) {
  std::string name;
  if (!readText(world, object, "fold", name, path)) return false;
  const std::string low = lowerCase(name);
  if (low == "crinkle" || low == "clean") {
    out = low == "clean" ? 1 : 0;
    return true;
  }
  addError(world, keyPath(path, "fold"), "\"" + name + "\" isn't a fold style; use \"crinkle\" or \"clean\"");
  return false;
}

}  // namespace deduv
