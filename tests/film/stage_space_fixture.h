#pragma once
// Small perspective films for the stage tests: a 1920 x 1080 stage with its
// ground line at 1000, surfaces and a rigged figure set in place.
#include <string>

#include "film/document/world.h"
#include "frames_fixture.h"

namespace stagetest {

inline sl::World stageFilm() {
  sl::World film;
  film.lens = 1;
  film.ground = 1000;
  film.groundGiven = true;
  return film;
}

// A 100 x 100 surface a figure can stand on, centred on (x, y).
inline int addTable(sl::World& film, const std::string& id, double x, double y) {
  filmtest::addLayer(film, id, x, y);
  film.supportLayers.push_back(int(film.layers.size()) - 1);
  return int(film.layers.size()) - 1;
}

// A rigged figure, 100 x 100, centred on (x, y).
inline int addFigure(sl::World& film, const std::string& id, double x, double y) {
  sl::Drawing& d = film.drawings["person"];
  d.rig = "person";
  filmtest::addLayer(film, id, x, y).draw = "person";
  return int(film.layers.size()) - 1;
}

}  // namespace stagetest
