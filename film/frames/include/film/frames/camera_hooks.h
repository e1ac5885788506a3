#pragma once
// What the film camera takes from the camera's other parts: riding a route
// after the move, and the length of a shot's entering transition.
#include "film/frames/draw_list.h"

namespace sl {

struct Shot;
struct World;

// The camera after riding the shot's route at time x, the move having ended
// at moveEnd; the camera as given before moveEnd, without a route or when the
// route can't be followed.
Camera rideCamera(const World& film, const Shot& shot, const Camera& camera, double x, double moveEnd);

// Seconds the shot's entering transition lasts: its "enterFor" when above 0,
// else the transition's own length.
double transitionLength(const Shot& shot);

}  // namespace sl
