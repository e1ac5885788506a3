#pragma once
// The end steps that read a scene's stages: its own "stage" or the named
// chapters of "stages", the draft switches of their sub-worlds, the stage
// each stop shows, and the pieces the stages' cards take off the sheet.
#include "scene/camera.h"
#include "scene/json.h"
#include "scene/world.h"

namespace deduv {

void readStages(World& world, const JsonValue& root, const CameraReading& camera);

// Marks every piece a stage card shows as on a card, for the World's own
// stage and each named one.
void markCardContents(World& world);

}  // namespace deduv
