/*
 * Wraps piece text in a minimal world, parses it from memory, and turns the result into strings
 * and names a test can compare whole. Its main sets the asset root before the tests run, because
 * the figure kit is read once and kept.
 */
#include "figure_fixture.h"

#include <gtest/gtest.h>

#include "deduv/asset_root.h"
#include "scene/scene.h"

namespace figtest {

std::shared_ptr<deduv::World> readScene(const std::string& pieces, const std::string& top) {
  const std::string text = "{\"format\": \"velloraworld/0\", " + top + "\"pieces\": [" + pieces + "]}";
  return deduv::parseWorld(text, "/nonexistent-vellora-figures/scene.json");
}

std::string messages(const deduv::World& world) {
  std::string out;
  for (const auto& e : world.errors) out += "error: " + e + "\n";
  for (const auto& w : world.warnings) out += "warning: " + w + "\n";
  return out;
}

std::vector<std::string> partNames(const deduv::World& world) {
  std::vector<std::string> out;
  for (const deduv::Piece& p : world.pieces)
    if (p.part >= 0) out.push_back(p.objectPart().partName);
  return out;
}

// The pointer leads into world.pieces, so the World must outlive it; among several parts of one
// name the first wins.
const deduv::Piece* partNamed(const deduv::World& world, const std::string& name) {
  for (const deduv::Piece& p : world.pieces)
    if (p.part >= 0 && p.objectPart().partName == name) return &p;
  return nullptr;
}

}  // namespace figtest

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The figure kit lies beside the emoji folder, which lies beside the tiles.
  deduv::setAssetRoot(std::string(VELLORA_FIGURE_KIT) + "/tiles");
  return RUN_ALL_TESTS();
}
