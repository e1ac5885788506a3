#pragma once
// A film layer's look and place at a film time: the film's actions aimed at
// it, walked in start order, then carrying, idle motions and walking. A pure
// function of the read-only film and the time; nothing is cached.
#include <map>
#include <string>

#include "film/document/json.h"
#include "film/vector/geometry.h"

namespace sl {

struct Action;
struct Layer;
struct World;

// A colour change of a layer or of one of its parts.
struct RecolorEntry {
  std::string from;       // a colour or role; empty: the part's own colour
  std::string to;
  double start = 0;       // seconds
  double duration = 0.5;  // seconds
  bool scribble = false;  // scribbled in rather than faded
};

struct LayerState {
  bool visible = true;
  double appear = 1.0;    // progress of the latest appear
  std::string appearHow;
  double appearFor = 0.5;
  double leave = 0;       // progress of the latest leave
  std::string leaveHow;
  double dim = 1.0;       // brightness factor
  double dx = 0, dy = 0;  // offset from the layer's "at"
  double turn = 0;        // degrees added to the layer's own turn
  double scale = 1.0;
  double pulse = 0;
  std::string text;
  bool textSet = false;
  std::map<std::string, RecolorEntry> recolor;  // part name; "" the whole layer
  std::map<std::string, double> cutaway;        // part name -> opening 0..1
  Json dials;
};

// dials: the layer's component "dials" (null for a layer without one).
LayerState layerStateAt(const World& film, const Layer& layer, double t, const Json* dials = nullptr);

// t on the kit's motion steps (floor(steps x t) / steps); t itself without steps.
double quantizeTime(const World& film, double t);

// 1 - (1 - x)^3 of x clamped to 0..1.
double easeOutCubic(double x);
double clamp01(double x);

// Seconds to write the layer's text by hand: 0.12 s a letter (UTF-8 letters,
// spaces left out) at the layer's draw-on speed times the drawing pace; at
// least 0.5 s.
double textWriteDuration(const World& film, const Layer& layer);

// The layer is a rigged figure that walks, runs, chases, sits, kneels, stands
// or is led in the film.
bool isWalkingFigure(const World& film, int layer);

// Where a layer travelling along links stands at t (geometry) and tq
// (progress); may recolour the state for pipes it passes. False when the
// route cannot be followed.
bool travelPositionAt(const World& film, const Action& action, double t, double tq, const std::string& layerId,
                      LayerState& state, V2& out);

}  // namespace sl
