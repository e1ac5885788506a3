#pragma once
// How a film's drawings are drawn on: tool, ink, stroke textures, fill,
// pace, sound and hatching. A kit sets it with its "drawing" key and a film
// may adjust it with its own; the later reading wins key by key. Also the
// warning every film section gives for keys it does not know.
#include <set>
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

struct DrawingLook {
  bool on = false;                 // any drawing look turns it on; "on" can turn it off
  std::string tool = "none";       // pencil, marker, chalk, brush or none
  std::string toolArt;             // picture of the tool
  double toolSize = 1;             // 0.2..4
  std::string toolSide = "right";
  std::string ink;                 // graphite, marker, chalk or empty
  double darkness = 1;             // 0.1..2
  // Stroke textures in 0..1; -1 = not set (the tool's own).
  double grain = -1;
  double seeThrough = -1;
  double pressure = -1;
  double buildUp = -1;
  double blobs = -1;
  double streaks = -1;
  double dust = -1;
  double construction = 0;
  std::string fill = "solid";      // none, surface, solid, hatch or scribble
  double pace = 1;                 // 0.1..10
  std::string surface;
  double sound = 1;                // 0..2
  double hatchAngle = 45;          // degrees
  double hatchSpacing = 0;         // at least 0
  double ghost = 0.12;
  bool lettering = true;
};

// The keys of the object form ("about" is accepted and not read).
const std::set<std::string>& drawingLookKeys();

// A text names tool and ink together ("pencil" and "graphite" both give the
// pencil with graphite); an object adjusts the fields it names, clamps, and
// replaces a tool, ink or fill outside its list; any other value only turns
// the look on. Nothing is refused. Messages go to problems when given:
// unknown keys (without "(ignored)"), values outside the lists, numbers held
// within their range ("<where>.pace: 11 is out of range (0.1 to 10), held at
// 10") and keys of the wrong kind with what they give ("<where>.grain: should
// be a number from 0 to 1, not text (taken as 0)"). The fix-ups happen either
// way.
void readDrawingLook(const Json& value, DrawingLook& look, std::vector<std::string>* problems,
                     const std::string& where);

// A present key replaces field: a number as it is, anything else 0, then
// clamped to 0..1. An absent key keeps field.
void readLookAmount(const Json& object, const char* key, double& field);

// "<where>: unknown key \"<key>\" (ignored)" for each member, in order, whose
// key is not known; nothing for a value that is not an object.
void warnUnknownKeys(const Json& object, const std::set<std::string>& known, const std::string& where,
                     std::vector<std::string>& problems);

}  // namespace sl
