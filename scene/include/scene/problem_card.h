#pragma once
// The card the World effect draws instead of a scene it can't show: a plain
// sheet with the file name and the scene's errors in dark text.
#include <string>
#include <vector>

#include "deduv/flat_frame.h"
#include "scene/world.h"

namespace deduv {

// An empty path gives the no-scene-file card.
FlatFrame buildProblemCard(const World& world, int width, int height);
// One text line at height y (0 bottom .. 1 top), 6% from the left edge;
// nothing when the text can't be drawn.
void addCardLine(FlatFrame& frame, int width, int height, const std::string& text, double y, double size, double r,
                 double g, double b);
// Lines of at most 70 characters; continuations indented by four spaces.
void wrapProblemText(std::vector<std::string>& lines, const std::string& text);

}  // namespace deduv
