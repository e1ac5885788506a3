#pragma once
// Readers of the texts that films, kits and drawings carry: SVG path data
// and "#rgb", "#rrggbb", "#rrggbbaa" colours.
#include <string>
#include <string_view>

#include "film/vector/geometry.h"
#include "film/vector/path.h"

namespace sl {

// Appends the path data to path. True when the whole text was read; false at
// the first fault, with path holding what came before it and error (when
// given) one of "path data must start with M", "unknown path command 'X'",
// "path command 'X' is missing numbers (near character N)". Numbers that are
// not finite ("inf", "nan", "1e999") count as missing.
bool parsePathData(std::string_view text, Path& path, std::string* error = nullptr);

// The colour of "#" and 3, 6 or 8 hex digits; anything else is opaque black
// with ok (when given) false.
RGBA parseColor(std::string_view text, bool* ok = nullptr);

// The lettering kind of a font name: "hand" 1, "round" 2, "display" and
// "storybook" 3, anything else 0.
int fontKindByName(std::string_view name);

}  // namespace sl
