#pragma once
// A layer's own clock: machines run faster or slower than the film, ramped
// by "speed" actions and shared through a layer's "clock". Pure functions of
// the read-only film.
namespace sl {

struct World;

// Seconds on the layer's clock at film time t; t itself for an index out of
// range. The clock is continuous: every ramp starts from the rate reached so
// far.
double layerLocalTime(const World& film, int layer, double t);

// How fast the layer's clock runs around t, averaged over t - 0.05 (not
// before 0) .. t + 0.05.
double layerTimeRate(const World& film, int layer, double t);

}  // namespace sl
