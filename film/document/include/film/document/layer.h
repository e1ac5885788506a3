#pragma once
// A film layer: one drawing, component, text, picture or video on the stage,
// with its place, motion, 3D placement, look and character settings; and its
// draw-on settings, shared between copies.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

// A layer's "drawOn".
struct LayerDraw {
  std::vector<std::string> order;  // part names in drawing order
  double pace = 1.0;               // above 0.05
  int fill = -1;                   // 0 none, 1 surface, 2 solid, 3 hatch, 4 scribble; -1 not given
  int reserved = 0;                // not read from films
  std::string ink;                 // a colour or kit role
  bool ghost = false;
};

struct Layer {
  std::string id;
  int number = 0;                  // position in "layers", or among the label items
  std::string draw;                // a drawing name, or a picture source's key
  std::string component;
  std::string text;
  Json dials;
  std::string style = "label";
  std::string leader;              // what a label points at
  double x = 960, y = 540;
  double size = 400;               // width in stage units
  double turn = 0;                 // degrees
  double depth = 0;
  bool flip = false;
  std::string parent;
  int parentIndex = -1;            // -1: none, or the parents loop
  std::string role;
  std::map<std::string, std::string> roles;  // part -> kit role
  double opacity = 1;
  bool hidden = false;
  bool zGiven = false;
  double z = 0;
  double tilt = 0;
  double yaw = 0;
  int pivot = 0;                   // 0 bottom, 1 center, 2 top
  bool stand = false;
  bool lie = false;
  std::string material;
  double blur = -1;                // -1: none
  int page = 0;
  bool popup = false;
  double facing = 0;               // degrees
  std::string view;
  std::string face;                // the face's mood
  std::map<std::string, double> fix;
  std::string signStyle;
  int leaderTarget = -1;
  int labelItem = 0;               // 1 for "labels"."items"
  bool textLabel = false;
  bool show = true;
  std::string kind;                // what a label names
  int side = 0;                    // 1 right, 2 left, 3 above, 4 below, 5 auto
  bool atGiven = false;
  bool sidePlaced = false;
  double anchorX = 0, anchorY = 0;
  bool screenFixed = false;
  double screenX = 0.5, screenY = 0.1;  // shares of the frame
  std::string numberText;
  bool flash = false;
  double edge = -1;
  std::string image;
  std::string video;
  bool diecut = true;
  bool deduv = false;
  double fps = 24;
  bool loop = true;
  std::string on;                  // the layer this one sits on
  int onIndex = -1;
  std::string clock;
  int clockIndex = -1;
  double magnifyZoom = 0;
  double magnifyX = 0, magnifyY = 0;
  std::string magnifyOn;
  double halo = -1;                // -1: none
  double lineBoil = -1, lineRestate = -1, lineFillBoil = -1;  // -1: the film's
  std::string glow;
  std::string letters;
  std::string eyes;
  bool feetGiven = false;
  int shadow = -1;                 // 0 or 1; -1 not given
  double speed = 1;
  bool character = false;
  double characterX = 0.5, characterY = 0.46;  // shares of the layer
  double characterSize = 0.5;
  bool arms = false;
  double armY = 0.6;
  double armLength = 0.26;
  bool blush = false;
  std::string idle;
  double idleAmount = 1;
  int squash = -1;                 // -1 not given
  bool hingeGiven = false;
  double hingeX = 0.5, hingeY = 0.5;
  std::string slotsAt = "below";
  bool squeeze = true;
  int slots = 5;
  bool placeColor = true;
  std::string burst;
  double count = 0;
  std::shared_ptr<const LayerDraw> drawOn;  // null without "drawOn"
  bool depthScale = true;
  bool fixedTextScale = false;     // in a drawing look: the text keeps its own scale
};

// Placed in shares of the frame by its "screen" instead of on the stage; a
// layer with a parent moves with its parent instead.
inline bool pinnedToScreen(const Layer& l) { return l.screenFixed && l.parentIndex < 0 && l.parent.empty(); }

// The keys an entry of "layers", of "labels"."items", a layer's "drawOn" and
// its "character" accept; any other key is warned about.
const std::set<std::string>& layerKeys();
const std::set<std::string>& labelItemKeys();
const std::set<std::string>& layerDrawKeys();
const std::set<std::string>& layerCharacterKeys();

}  // namespace sl
