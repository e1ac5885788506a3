#pragma once
// The drawings of a scene (or the one named) drawn whole into a PNG.
#include <string>

#include "scene/world.h"

namespace vellora_scene_tool {

// 0 when written; else the exit status, with its one line on stderr: 2 for a
// name that names no drawing, 1 otherwise.
int writeDrawingPicture(const deduv::World& world, const std::string& name, const std::string& out);

}  // namespace vellora_scene_tool
