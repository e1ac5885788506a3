// The stage pass's shot camera, standing still until the stage pass arrives.
#include "film/frames/pass_hooks.h"

namespace sl {

ShotCamera shotCameraAt(const World&, double, int, int) { return ShotCamera{}; }

}  // namespace sl
