// The later passes, doing nothing until their parts of the engine arrive.
#include "film/frames/pass_hooks.h"

namespace sl {}  // namespace sl
