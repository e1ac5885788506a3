#pragma once
// The files a scene reads, which no picture a command writes may replace.
#include <string>

#include "platform/kept_files.h"
#include "scene/world.h"

namespace vellora_scene_tool {

// The scene file, its words and voice-over, the pictures its pieces show and
// the frames of its clips, its stage's scenes' alike.
platform::KeptFiles sceneReads(const deduv::World& world);

}  // namespace vellora_scene_tool
