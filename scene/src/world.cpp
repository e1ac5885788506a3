#include "scene/world.h"

namespace deduv {

World::World() {
  // A scene's lamp pool defaults to 0.6 screen heights (the bare flat frame
  // keeps its own smaller pool for the effects).
  frame.lightRadius = 0.6;
}

}  // namespace deduv
