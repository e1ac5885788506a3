#pragma once
// The records a film's drawings are read into: the drawing, the views of a
// rigged figure, the parts with their draw-on settings, and a drawn
// character's face. Copies of a drawing copy its parts deeply; paths, part
// draw settings, pictures and the face are immutable once read and shared.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "film/vector/geometry.h"
#include "film/vector/image_rgba.h"
#include "film/vector/path.h"

namespace sl {

class FrameFolder;  // frame_folder.h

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

// One part of a drawing: what the part reader reads from one part object,
// what drive resolution sets, a drawn figure's points and a picture source's
// picture. Children are owned by value.
struct DPart {
  std::string name;                       // "parent/child" for a child
  std::shared_ptr<const Path> path;       // may be null
  std::string fill = "body";              // colour role; "none": no fill
  std::string stroke = "line";            // colour role; "none": no outline
  double weight = 1.0;
  bool evenodd = false;
  double opacity = 1.0;
  std::string role;
  std::vector<DPart> children;
  Affine xform;                           // translate(at) · rotate(turn) · scale(scale)
  double spin = 0;                        // degrees per second
  V2 pivot;
  std::string drive;                      // the part this one turns with
  double ratio = 0;
  bool hasRatio = false;
  double spinPhase = 0;                   // degrees
  double tilt = 0;                        // 0..1
  std::int32_t teeth = 0;                 // gear teeth 4..200, wheel bars 3..60
  V2 gearCenter;
  double gearRadius = 0;
  std::string marks;                      // surface marks kind
  double marksAmount = -1;                // -1: not given
  bool hatch = true;
  std::int32_t wheelKind = 0;             // 0 none, 1 lantern, 2 crown
  V2 wheelCenter;
  double wheelRadius = 0;
  double wheelDepth = 0;
  double thick = 0;
  std::string bone;
  double z = 0;
  std::shared_ptr<const ImageRGBA> picture;   // a still picture
  std::shared_ptr<const FrameFolder> frames;  // a moving picture
  double fps = 24.0;
  bool loop = true;
  std::vector<V2> pts;                    // a drawn part's points
  std::vector<std::uint8_t> corners;      // per point: 1 sharp
  std::vector<std::string> pointBones;    // per point; "" the part's bone
  bool closed = true;
  double fluff = 0;
  double fluffLength = 6.0;
  double fluffFrom = 0;
  double fluffTo = 1.0;
  std::string clip;
  bool section = false;
  double eye = 0;
  int index = -1;                         // depth-first number; -1 none
  std::shared_ptr<const PartDraw> draw;   // may be null
};

// One view of a rigged figure.
struct DrawingView {
  bool back = false;
  double turn = 0;              // how far the view is turned from the front
  double faceX = 0, faceY = 0, faceWidth = 0;  // where the character's face sits
  double faceScale = 1.0;
  std::vector<DPart> parts;
  std::map<std::string, V2> joints;
  std::map<std::string, std::vector<DPart>> faces;  // named part sets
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
