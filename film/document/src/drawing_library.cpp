#include "film/document/drawing_library.h"

namespace sl {

namespace {

Drawing plain(const char* name, double w, double h) {
  Drawing d;
  d.name = name;
  d.boxX = -w / 2;
  d.boxY = -h;
  d.boxWidth = w;
  d.boxHeight = h;
  return d;
}

std::map<std::string, Drawing> makeLibrary() {
  std::map<std::string, Drawing> lib;
  for (Drawing d : {plain("box", 100, 100), plain("cup", 80, 100), plain("tree", 200, 320)}) lib[d.name] = d;
  // A stock person: rigged, without a drawn face.
  Drawing person = plain("person", 120, 360);
  person.rig = "person";
  person.age = "adult";
  lib[person.name] = person;
  return lib;
}

}  // namespace

const std::map<std::string, Drawing>& drawingLibrary() {
  static const std::map<std::string, Drawing> library = makeLibrary();
  return library;
}

}  // namespace sl
