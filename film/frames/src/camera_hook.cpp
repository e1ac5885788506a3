// The film camera until camera work arrives: the layout camera, the default
// stage's middle at full height.
#include "film/frames/pass_hooks.h"

namespace sl {

Camera cameraAt(const World&, double) { return Camera{}; }

}  // namespace sl
