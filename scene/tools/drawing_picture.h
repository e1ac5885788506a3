#pragma once
// The drawings of a scene (or the one named) drawn whole into a PNG.
#include <string>

#include "scene/world.h"

namespace vellora_scene_tool {

// 0 when written; 1, with a message on stderr, otherwise.
int writeDrawingPicture(const deduv::World& world, const std::string& name, const std::string& out);

}  // namespace vellora_scene_tool
