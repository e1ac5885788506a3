/*
 * Gives -1 as the plan total whatever film and number come in.
 */
#include "film/frames/frame_hooks.h"


namespace sl {


double drawPlanTotal(const World&, int) { return -1; }

}  // namespace sl
