#pragma once
// A read kit shown whole: every field as JSON, and its colours as a grid of
// squares.
#include <string>

#include "film/document/json.h"
#include "film/document/kit.h"

namespace sl {

// Every field in declaration order under its field name; colours as
// [r, g, b, a] in the shortest text that reads back as the same float.
Json kitJson(const Kit& kit);

// Roles the swatch shows; a kit with more says so and shows these.
constexpr std::size_t kSwatchMaxRoles = 256;

// Top row: page top and bottom, ink, accent, deduv; then each role (in name
// order) as darker, base and lighter, four roles a row. Squares are drawn
// over a grey page, so a colour's alpha shows.
bool writeKitSwatch(const Kit& kit, const std::string& path, std::string& error);

}  // namespace sl
