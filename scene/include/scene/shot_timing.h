#pragma once
// Shot timing: fills each shot's derived fields (its seconds when not
// given, move start and end, when it gives way, its cut time, a rack's
// carried direction, the depth of field) once, after the shots are read.
#include "scene/stage.h"

namespace deduv {

void planShots(StageDef& stage, double sceneSeconds);

}  // namespace deduv
