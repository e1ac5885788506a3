#pragma once
// Scenes for the card picture tests: a drawn "flag" of three coloured
// squares (red top left, green top right, blue bottom right, as its file
// draws them) on stage cards of each deduv, and small helpers.
#include <memory>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "scene/world.h"

namespace cardtest {

// A scene with these pieces (the inside of the list) and stage cards.
std::shared_ptr<deduv::World> readScene(const std::string& pieces, const std::string& cards);
// The flag scene: cards "flag" (collage), "sticker", "printed", "moving"
// (sticker, its "green" part swaying) and "caption" (the text "Hello" on the
// screen).
std::shared_ptr<deduv::World> flagScene();
const deduv::StageCard& card(const deduv::World& world, const std::string& name);

// Mean position (x right, y up, in pixels) of the pixels of a colour
// family in an RGBA buffer with rows bottom-up; count gets how many.
struct Spot {
  double x = 0, y = 0;
  int count = 0;
};
enum class Hue { red, green, blue };
Spot spotOf(const float* rgba, int width, int height, Hue hue);
Spot spotOf(const deduv::Picture& picture, Hue hue);

}  // namespace cardtest
