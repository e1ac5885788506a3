#pragma once
// A hand-drawn film's draw-on plans and its one timeline of draw steps:
// every plan stroke of a drawing drawn on, every written character, link
// drawn on, erase, scribbled recolour and rigged drawing drawn whole, in film
// seconds. The film reader builds them through the builder this library
// installs (draw_plans.h) before the film is shared.
#include "film/document/draw_plans.h"

namespace sl {

// Builds the plans of every drawn layer and the steps, and stores them on
// the film in place of any it had.
void buildDrawPlans(World& film);

// Seconds the layer's plan takes at its natural pace; negative without one.
double drawPlanTotal(const World& film, int layer);

}  // namespace sl
