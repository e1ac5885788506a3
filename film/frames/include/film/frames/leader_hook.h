#pragma once
// The figure that leads a layer at a time (by the hand or on a lead): the
// first "lead" up to that time whose "with" is the layer.
namespace sl {

struct World;

// The leading figure's index, -1 when none.
int leaderOf(const World& film, int layer, double t);

}  // namespace sl
