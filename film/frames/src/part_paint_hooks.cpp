// The part steps that later work fills in; see part_paint_hooks.h.
#include "film/frames/part_paint_hooks.h"

namespace sl {

}  // namespace sl
