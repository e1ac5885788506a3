/*
 * Reads the look of a drawing from JSON, either a bare tool name or an object, into a DrawingLook
 * that may already carry values. readDrawingLook turns the look on and picks the form; for an
 * object, readObject goes through the keys with LookMessages, which holds numbers to their limits
 * and words the warnings. A field whose key is absent keeps the caller's value, though some are
 * still held to their limits, so defaults must be set before the call. A null problems drops the
 * warnings and changes nothing in what is read.
 */
#include "film/document/drawing_look.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "field_read.h"
#include "platform/number_text.h"

namespace sl {

namespace {

bool inList(std::string_view value, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Where the messages of one object go. Nothing here is refused: a key of
// the wrong kind keeps the field (an amount becomes 0, "on" true, "sound"
// 1) and a number beyond its limits is held there, each with a warning.
struct LookMessages {
  const Json& object;
  const std::string& where;
  std::vector<std::string>* problems;

  void wrongKind(const char* key, const char* expected, const Json& found, const char* gives) const {
    if (problems) problems->push_back(wrongKindText(fieldPlace(where, key), expected, found) + " (" + gives + ")");
  }
  // The member when it has the kind; one of another kind is pointed out.
  const Json* find(const char* key, bool ok(const Json&), const char* expected) const {
    // Null means either that the key is absent or that it has the wrong kind. Callers keep the
    // field in both cases, but only the second gives a warning.
    const Json* v = object.find(key);
    if (!v || ok(*v)) return v;
    wrongKind(key, expected, *v, "ignored");
    return nullptr;
  }
  // Held within [lo, hi], with a warning when it had to be.
  double held(const char* key, double value, double lo, double hi) const {
    // For example, a darkness of 3 with the limits 0.1 and 2 is kept as 2.
    const double kept = std::clamp(value, lo, hi);
    if (kept == value || !problems) return kept;
    const std::string place = fieldPlace(where, key);
    // An infinite hi means there is just a lower limit, so the text names that one alone: a hatch
    // spacing of -1 "is below 0, held at 0".
    problems->push_back((std::isinf(hi) ? place + ": " + platform::numberText(value) + " is below " +
                                              platform::numberText(lo)
                                        : outOfRangeText(place, value, lo, hi)) +
                        ", held at " + platform::numberText(kept));
    return kept;
  }
  void text(const char* key, std::string& field) const {
    if (const Json* v = find(key, [](const Json& j) { return j.isString(); }, "text in quotes")) field = v->text;
  }
  void number(const char* key, double& field, double lo = -HUGE_VAL, double hi = HUGE_VAL) const {
    if (const Json* v = find(key, [](const Json& j) { return j.isNumber(); }, "a number"))
      field = held(key, v->number, lo, hi);
  }
  void flag(const char* key, bool& field) const {
    if (const Json* v = find(key, [](const Json& j) { return j.kind == JsonKind::Bool; }, "true or false"))
      field = v->boolean;
  }
  // readLookAmount, with what it did said.
  void amount(const char* key, double& field) const {
    if (const Json* v = object.find(key)) {
      // The value returned by held is dropped on purpose. The call is there for its warning;
      // readLookAmount below clamps again and sets the field, so both must use the limits 0 and 1.
      if (v->isNumber())
        held(key, v->number, 0, 1);
      else
        wrongKind(key, "a number from 0 to 1", *v, "taken as 0");
    }
    readLookAmount(object, key, field);
  }
};

void readObject(const Json& object, DrawingLook& look, std::vector<std::string>* problems, const std::string& where) {
  if (problems) {
    for (const auto& [key, value] : object.members)
      if (!drawingLookKeys().count(key)) problems->push_back(where + ": unknown key \"" + key + "\"");
  }
  const LookMessages in{object, where, problems};
  if (const Json* on = object.find("on")) {
    // Only a plain false turns the look off. A 0 or a text in its place counts as true, with a
    // warning.
    look.on = on->kind != JsonKind::Bool || on->boolean;
    if (on->kind != JsonKind::Bool) in.wrongKind("on", "true or false", *on, "taken as true");
  }
  in.text("tool", look.tool);
  in.text("toolArt", look.toolArt);
  in.number("toolSize", look.toolSize, 0.2, 4.0);
  // A size the kit gave is held too.
  look.toolSize = std::clamp(look.toolSize, 0.2, 4.0);
  in.text("toolSide", look.toolSide);
  in.text("ink", look.ink);
  in.number("darkness", look.darkness, 0.1, 2.0);
  look.darkness = std::clamp(look.darkness, 0.1, 2.0);
  for (const auto& [key, field] : {std::pair<const char*, double*>{"grain", &look.grain},
                                   {"seeThrough", &look.seeThrough},
                                   {"pressure", &look.pressure},
                                   {"buildUp", &look.buildUp},
                                   {"blobs", &look.blobs},
                                   {"streaks", &look.streaks},
                                   {"dust", &look.dust},
                                   {"construction", &look.construction},
                                   {"ghost", &look.ghost}})
    in.amount(key, *field);
  in.text("fill", look.fill);
  in.number("pace", look.pace, 0.1, 10.0);
  look.pace = std::clamp(look.pace, 0.1, 10.0);
  in.text("surface", look.surface);
  // A switch and a volume share this key: true gives 1, false gives 0, and a number is held within
  // 0 to 2, so 3 becomes 2.
  if (const Json* sound = object.find("sound")) {
    if (sound->kind == JsonKind::Bool) {
      look.sound = sound->boolean ? 1 : 0;
    } else if (sound->isNumber()) {
      look.sound = in.held("sound", sound->number, 0.0, 2.0);
    } else {
      in.wrongKind("sound", "true, false or a number", *sound, "taken as 1");
      look.sound = 1;
    }
  }
  if (const Json* hatch = in.find("hatch", [](const Json& j) { return j.isObject(); }, "an object")) {
    const std::string at = fieldPlace(where, "hatch");
    // A second set of messages, so that warnings about the nested keys name the hatch object as
    // their place.
    const LookMessages h{*hatch, at, problems};
    h.number("angle", look.hatchAngle);
    h.number("spacing", look.hatchSpacing, 0);
  }
  in.flag("lettering", look.lettering);

  // The three word checks look at the finished fields rather than at the JSON, so a bad word that
  // was in look before the call is replaced as well. They come after the keys are read for that
  // reason.
  if (!inList(look.fill, {"none", "surface", "solid", "hatch", "scribble"})) {
    if (problems)
      problems->push_back(where + ": fill \"" + look.fill + "\" (use none, surface, solid, hatch or scribble)");
    look.fill = "solid";
  }
  if (!inList(look.tool, {"pencil", "marker", "chalk", "brush", "none"})) {
    if (problems) problems->push_back(where + ": tool \"" + look.tool + "\" (use pencil, marker, chalk, brush or none)");
    look.tool = "none";
  }
  // The empty word is allowed here, unlike for fill and tool, and is also what a bad ink falls
  // back to.
  if (!inList(look.ink, {"graphite", "marker", "chalk", ""})) {
    if (problems) problems->push_back(where + ": ink \"" + look.ink + "\" (use graphite, marker or chalk)");
    look.ink.clear();
  }
}

}  // namespace

// The keys that pass without an "unknown key" warning. A key newly read in readObject must be
// added here too. "about" is listed though readObject takes nothing from it, so a remark in the
// object stays quiet.
const std::set<std::string>& drawingLookKeys() {
  static const std::set<std::string> keys = {
      "tool",     "toolArt", "toolSize", "toolSide", "ink",     "darkness",     "grain", "seeThrough",
      "pressure", "buildUp", "blobs",    "streaks",  "dust",    "construction", "fill",  "pace",
      "surface",  "sound",   "hatch",    "ghost",    "lettering", "on",         "about"};
  return keys;
}

// An absent key leaves the field alone, while one of another kind sets it to 0. A number is
// clamped, so 1.7 becomes 1.
void readLookAmount(const Json& object, const char* key, double& field) {
  const Json* v = object.find(key);
  if (!v) return;
  field = std::clamp(v->isNumber() ? v->number : 0.0, 0.0, 1.0);
}

void readDrawingLook(const Json& value, DrawingLook& look, std::vector<std::string>* problems,
                     const std::string& where) {
  // Set before the kind is looked at, so a value of any kind turns the look on; only "on": false
  // inside an object can turn it off again.
  look.on = true;
  if (value.isString()) {
    // One word for both: the pencil draws in graphite.
    look.ink = value.text == "pencil" ? std::string("graphite") : value.text;
    // "pencil" and "graphite" thus end in the same pair, tool pencil with ink graphite. Any other
    // word goes unchanged into both fields, without the list checks of the object form.
    look.tool = value.text == "graphite" ? std::string("pencil") : value.text;
  } else if (value.isObject()) {
    readObject(value, look, problems, where);
  } else if (problems) {
    problems->push_back(ignoredKindText(where, "a tool's name or an object", value, "the look is on, nothing else read"));
  }
}

void warnUnknownKeys(const Json& object, const std::set<std::string>& known, const std::string& where,
                     std::vector<std::string>& problems) {
  // A value that is no object is passed over without a word; reporting its kind is left to the
  // caller.
  if (!object.isObject()) return;
  for (const auto& [key, value] : object.members)
    if (!known.count(key)) problems.push_back(where + ": unknown key \"" + key + "\" (ignored)");
}

}  // namespace sl
