#pragma once
// The director's advice on a loaded stage: plain-English notes about
// shots, framing and timing that become warnings of the scene.
#include <string>
#include <vector>

#include "scene/world.h"

namespace deduv {

// The notes for the World's stage, in order, after each shot's "okay"
// list has silenced its own.
std::vector<std::string> runDirectorChecks(const World& world);

}  // namespace deduv
