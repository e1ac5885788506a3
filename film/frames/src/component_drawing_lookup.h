#pragma once
// A drawing a component names: the film's own first, then the built-in
// library's (for worlds built without the film reader's copy of it).
#include <string>

#include "film/document/drawing_library.h"
#include "film/document/world.h"

namespace sl {

inline const Drawing* componentDrawing(const World& film, const std::string& name) {
  if (const auto own = film.drawings.find(name); own != film.drawings.end()) return &own->second;
  const auto& library = drawingLibrary();
  if (const auto found = library.find(name); found != library.end()) return &found->second;
  return nullptr;
}

}  // namespace sl
