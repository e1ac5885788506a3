#include "scene/shot_timing.h"

namespace deduv {

// The shots keep what the reader gave them until their timing is planned.
void planShots(StageDef&, double) {}

}  // namespace deduv
