#pragma once
// Scenes read over the test kit (kit/Resources/figures/figures.json): the
// kit's adult has 17 parts at rest (torso, neck, each side's leg, shin,
// shoe, arm, forearm and hand, then head, hair and face).
#include <memory>
#include <string>
#include <vector>

#include "scene/world.h"

namespace figtest {

// A scene with these pieces (the inside of the list) and top-level members
// (each followed by a comma), read from a folder that does not exist.
std::shared_ptr<deduv::World> readScene(const std::string& pieces, const std::string& top = "");

// The messages of the World, errors then warnings, one per line.
std::string messages(const deduv::World& world);

// The part pieces' names, in piece order.
std::vector<std::string> partNames(const deduv::World& world);

// The part piece named so, or null.
const deduv::Piece* partNamed(const deduv::World& world, const std::string& name);

}  // namespace figtest
