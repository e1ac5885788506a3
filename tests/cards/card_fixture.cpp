/*
 * Builds small worlds from JSON text for the card tests and finds where a colour lies in a drawn
 * card. A test gets its world from flagScene or readScene, looks up a stage card by name, draws
 * it, and passes the pixels to spotOf, which averages the positions of those that isHue accepts.
 */
#include "card_fixture.h"

#include <gtest/gtest.h>

#include "deduv/asset_root.h"
#include "scene/scene.h"

namespace cardtest {

// Both strings are pasted unescaped between list brackets, so each must be comma-separated JSON
// objects without the outer brackets.
std::shared_ptr<deduv::World> readScene(const std::string& pieces, const std::string& cards) {
  const std::string text = "{\"format\": \"velloraworld/0\", \"pieces\": [" + pieces +
                           "], \"stage\": {\"surfaces\": [{\"kind\": \"table\", \"name\": \"desk\"}], \"cards\": [" +
                           cards + "]}}";
  return deduv::parseWorld(text, "/nonexistent-vellora-cards/scene.json");
}

std::shared_ptr<deduv::World> flagScene() {
  static const std::string pieces =
      R"({ "name": "flag", "x": 0.1, "y": 0.05, "size": 0.3, "parts": [
           { "name": "red", "shape": "M 0 0 L 40 0 L 40 40 L 0 40 Z", "color": "#d42a2a" },
           { "name": "green", "shape": "M 60 0 L 100 0 L 100 40 L 60 40 Z", "color": "#2aa04a" },
           { "name": "blue", "shape": "M 60 60 L 100 60 L 100 100 L 60 100 Z", "color": "#2a4ad4" } ] },
         { "name": "hello", "text": "Hello", "x": -0.2, "y": -0.2 })";
  static const std::string cards =
      R"({ "name": "flag", "on": "desk", "at": [-0.5, 0] },
         { "name": "sticker", "piece": "flag", "on": "desk", "deduv": "sticker" },
         { "name": "printed", "piece": "flag", "on": "desk", "at": [0.5, 0], "deduv": "printed" },
         { "name": "moving", "piece": "flag", "on": "desk", "at": [0.9, 0], "deduv": "sticker",
           "motion": { "part": "green", "kind": "sway", "amount": 20 } },
         { "name": "caption", "piece": "hello", "on": "screen", "at": [0, -0.3] })";
  return readScene(pieces, cards);
}

// The reference points into the world, which must outlive it. ADD_FAILURE doesn't end the test, so
// an unknown name still returns the first card, and the stage needs at least one.
const deduv::StageCard& card(const deduv::World& world, const std::string& name) {
  for (const deduv::StageCard& c : world.stage->cards)
    if (c.name == name) return c;
  ADD_FAILURE() << "no card " << name;
  return world.stage->cards.front();
}

namespace {

bool isHue(double r, double g, double b, double a, Hue hue) {
  // Rejecting thin coverage first also keeps the division below away from zero. Dividing undoes
  // premultiplied alpha: red 0.42 at alpha 0.5 gives 0.84, past the 0.6 limit.
  if (a < 0.5) return false;
  r /= a, g /= a, b /= a;
  switch (hue) {
    case Hue::red: return r > 0.6 && g < 0.35 && b < 0.35;
    case Hue::green: return g > 0.45 && r < 0.35 && b < 0.45;
    case Hue::blue: return b > 0.6 && r < 0.35 && g < 0.45;
  }
  return false;
}

}  // namespace

Spot spotOf(const float* rgba, int width, int height, Hue hue) {
  Spot s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* p = rgba + (std::size_t(y) * width + x) * 4;
      if (!isHue(p[0], p[1], p[2], p[3], hue)) continue;
      s.x += x, s.y += y, ++s.count;
    }
  // Turns the sums into means; with no match the spot stays at 0, 0, so check count before
  // trusting a position.
  if (s.count > 0) s.x /= s.count, s.y /= s.count;
  return s;
}

Spot spotOf(const deduv::Picture& picture, Hue hue) {
  std::vector<float> px(std::size_t(picture.width) * picture.height * 4);
  // Drops any row padding, as the float overload expects rows exactly width * 4 apart.
  for (int y = 0; y < picture.height; ++y)
    for (int i = 0; i < picture.width * 4; ++i)
      px[std::size_t(y) * picture.width * 4 + i] = picture.pixels[std::size_t(y) * picture.stride + i] / 255.0f;
  return spotOf(px.data(), picture.width, picture.height, hue);
}

}  // namespace cardtest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Must come before RUN_ALL_TESTS so that every test sees this root.
  deduv::setAssetRoot(std::string(VELLORA_RESOURCES) + "/tiles");
  return RUN_ALL_TESTS();
}
