#pragma once
// The figure that leads a layer at a time (by the hand or on a lead): none
// until leading arrives.
namespace sl {

struct World;

// The leading figure's index, -1 when none.
int leaderOf(const World& film, int layer, double t);

}  // namespace sl
