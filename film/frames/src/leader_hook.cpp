/*
 * Answers -1 for each layer and time, whatever the film.
 */
#include "film/frames/leader_hook.h"

namespace sl {

int leaderOf(const World&, int, double) { return -1; }

}  // namespace sl
