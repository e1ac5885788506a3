#pragma once
// The built-in drawings a film may name without defining them. Stand-in
// library of a few plain records until the library's drawing texts arrive;
// the signature is its.
#include <map>
#include <string>

#include "film/document/drawing.h"

namespace sl {

// Built once, safe from any thread; a film's own drawings come first.
const std::map<std::string, Drawing>& drawingLibrary();

}  // namespace sl
