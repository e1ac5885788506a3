#pragma once
// Rigged figures built in place for the figure tests: a person with four
// views (box -50..50 x 0..200, arms hanging straight down), an animal, and
// films holding them placed one drawing unit to one film unit.
#include <string>

#include "film/document/world.h"
#include "frames_fixture.h"

namespace figuretest {

// Joints of a person seen from the front (its left at positive x); the back
// view swaps the sides, the side view has them nearly on one line.
inline std::map<std::string, sl::V2> personJoints(double spread, double flipLeft = 1) {
  std::map<std::string, sl::V2> j{{"neck", {0, 45}}, {"waist", {0, 100}}};
  for (const auto& [side, s] : {std::pair<const char*, double>{"L", flipLeft}, {"R", -flipLeft}}) {
    const std::string x = side;
    j["shoulder." + x] = {s * 18 * spread, 50};
    j["elbow." + x] = {s * 18 * spread, 80};
    j["wrist." + x] = {s * 18 * spread, 106};
    j["hip." + x] = {s * 9 * spread, 104};
    j["knee." + x] = {s * 9 * spread, 150};
    j["ankle." + x] = {s * 9 * spread, 194};
  }
  return j;
}

inline sl::Drawing personDrawing(const std::string& name = "walker") {
  sl::Drawing d;
  d.name = name;
  d.rig = "person";
  d.age = "adult";
  d.boxX = -50;
  d.boxY = 0;
  d.boxWidth = 100;
  d.boxHeight = 200;
  d.views["front"].joints = personJoints(1);
  d.views["back"].joints = personJoints(1, -1);
  d.views["three-quarter"].joints = personJoints(0.6);
  d.views["side"].joints = personJoints(0.1);
  for (auto& [viewName, view] : d.views) view.parts.push_back(filmtest::rectPart("torso", -20, 45, 40, 60));
  return d;
}

inline sl::Drawing animalDrawing(bool withFront) {
  sl::Drawing d;
  d.name = "dog";
  d.rig = "animal";
  d.boxX = -80;
  d.boxY = 0;
  d.boxWidth = 160;
  d.boxHeight = 100;
  d.views["side"].joints = {{"hips", {-40, 40}}, {"neck", {40, 35}}, {"head", {55, 20}}};
  if (withFront) d.views["front"].joints = {{"hips", {0, 40}}};
  d.views["back"].joints = {{"hips", {0, 40}}};
  return d;
}

// A film of one figure "p" standing at (0, 100) with size 100: drawing
// units are film units.
inline sl::World personFilm(const sl::Drawing& drawing = personDrawing()) {
  sl::World film;
  film.captionsMode = 0;
  film.drawings[drawing.name] = drawing;
  sl::Layer& p = filmtest::addLayer(film, "p", 0, 100, drawing.boxWidth);
  p.draw = drawing.name;
  return film;
}

inline sl::Action& toText(sl::Action& a, const std::string& text) {
  a.toText = text;
  a.toValue = sl::Json(text);
  return a;
}

}  // namespace figuretest
