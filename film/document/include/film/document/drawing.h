#pragma once
// The records a film's drawings are read into: the drawing, the views of a
// rigged figure, the parts with their draw-on settings, and a drawn
// character's face. Copies of a drawing copy its parts deeply; paths, part
// draw settings and the face are immutable once read and shared.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// Draw-on settings of one part, from its "drawOn", "hatch" and "scribble".
struct PartDraw {
  bool orderGiven = false;
  double order = 0;          // place in the drawing order
  double start = -1;         // -1: automatic
  double length = -1;        // -1: automatic
  double pace = 1.0;         // above 0.05
  bool reverse = false;
  bool skip = false;
  int fill = -1;             // 0 none, 1 surface, 2 solid, 3 hatch, 4 scribble; -1 not given
  double angle = -1e9;       // degrees; -1e9: automatic
  double spacing = 0;        // 0: automatic
  double pressure = 0.65;    // 0.05..1
  bool cross = false;
  int construction = -1;     // 0 or 1; -1 not given
};

// One part of a drawing.
struct DPart {
  std::string name;
  std::vector<DPart> children;
  int index = 0;                          // depth-first number
  std::shared_ptr<const Path> path;       // may be null
  std::shared_ptr<const PartDraw> draw;   // may be null
};

// One view of a rigged figure.
struct DrawingView {
  bool reservedFlag = false;    // not read from films
  double reservedNumber = 0;    // not read from films
  double faceX = 0, faceY = 0, faceWidth = 0;  // where the character's face sits
  double faceScale = 1.0;
  std::vector<DPart> parts;
  std::map<std::string, V2> joints;
  std::map<std::string, std::array<double, 3>> faces;  // x, y, width
};

// The face of a drawn character, in drawing units.
struct DrawnFace {
  double eyesX = 0, eyesY = -200;  // centre between the eyes
  double apart = 30;
  double size = 6;
  double width = 18;               // of the mouth
  double slide = 24;
  double eyeSlide = -1;            // -1: automatic
  bool shine = true;
  bool brows = true;
  double mouthX = 0, mouthY = -170;
  bool blush = false;
  double blushX = 50, blushY = -170;
  double blushSize = 15, blushSpread = 11;
  std::string eyeRole;             // kit roles
  std::string lineRole;
  double tailJointX = 0, tailJointY = 0;
  double tailSway = 0;
  bool tail = false;
  double earTwitch = 0;
  bool mouths = false;             // the drawing has its own mouth shapes
  std::map<std::string, V2> earPoints;  // hinge points of "ear.L" and "ear.R"
};

struct Drawing {
  std::string name;
  std::string about;
  double boxX = 0, boxY = 0, boxWidth = 100, boxHeight = 100;
  std::vector<DPart> parts;
  std::map<std::string, V2> ports;
  std::vector<std::string> tags;
  bool reservedFlag = false;       // not read from films
  std::string rig;                 // "person" or "animal"; empty for a plain drawing
  std::map<std::string, DrawingView> views;
  std::string age;
  std::string eyes;
  std::shared_ptr<const DrawnFace> face;
  std::map<std::string, std::map<std::string, double>> poses;  // pose -> bone -> angle
};

}  // namespace sl
