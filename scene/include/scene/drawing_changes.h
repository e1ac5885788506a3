#pragma once
// Timed changes of a drawing's parts while a drawing piece is read: times
// given as words, moments, shades, and the "leave", "dim", "changes" and
// "recolor" keys of a part.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/drawing.h"
#include "scene/drawing_strokes.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

// A time member, a bare text meaning the time that word is said. False
// when absent or refused.
bool readTimeOrWord(World& w, const JsonValue& object, const std::string& key, double& out, const std::string& path);
// A number member, or the name of a number in the world's "data"; false
// when absent or refused.
bool readChangeNumber(const JsonValue& object, World& w, const std::string& path, const std::string& key,
                      double& out);
// A moment when time >= 0.
void addMoment(Drawing& d, double time, const std::string& description, std::vector<std::string> keyPath);
// -1 black, 0 unchanged, 1 white.
std::array<double, 3> shadeColour(const std::array<double, 3>& colour, double shade);
// A copy of the change on each listed part past the base part 0.
void addPartChange(std::vector<DrawingPart>& parts, const std::vector<int32_t>& indices, const PartChange& change);

// A part whose ink a change sets, with the shade applied to it (NaN: none).
struct ColourTarget {
  int32_t part = 0;
  double shade = 0;
};
struct PartBounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// "leave", "dim" and "changes": ink changes go to the colour targets,
// speed changes to the marks part (-1: none, a "speed" is refused), the
// others to `parts`; size and level scale about the bounds.
void readPartChanges(World& w, DrawingReadContext& c, const JsonValue& object, const std::vector<ColourTarget>& colours,
                     const std::vector<int32_t>& parts, int32_t marksPart, const PartBounds& bounds,
                     const std::string& path, const std::string& name, const std::vector<std::string>& keyPath);
void readRecolor(World& w, DrawingReadContext& c, const JsonValue& object, int32_t part, const std::string& path,
                 const std::string& name, const std::vector<std::string>& keyPath);

}  // namespace deduv
