#pragma once
// The light of the day on a perspective film's stage: one directional light
// from the kit's time of day, changed over time by "light" actions, with the
// tint it casts and the sky behind the set; and how a lit colour and a
// surface's shading follow from it.
#include <string_view>

#include "deduv/v3.h"
#include "film/vector/geometry.h"

namespace sl {

struct World;

struct StageLight {
  deduv::V3 direction;  // unit, the way the light travels in stage space (y down)
  RGBA tint{1, 1, 1, 1};
  double intensity = 1;
  RGBA skyTop{0, 0, 0, 1};
  RGBA skyBottom{0, 0, 0, 1};
};

// The light of a named time of day ("morning", "afternoon", "dawn", "dusk"
// or "evening", "night", "lamp"; any other name is plain daylight), its sky
// made from the kit's background colours.
StageLight lightPreset(const World& film, std::string_view name);

// The light at film time t: the kit's time of day, blended towards each
// started "light" action's time over its "for" (1.5 s without one), then
// warmed towards the kit's key colour.
StageLight stageLightAt(const World& film, double t);

// colour's r, g and b times factor times the tint's, each at most 1; alpha
// as it was.
RGBA litColor(const RGBA& colour, double factor, const RGBA& tint);

// How strongly a flat surface of the given normal is lit, seen along the
// camera's forward axis; shade is the kit's light "shade". A surface facing
// away is shaded as its front.
double shadeFactor(const deduv::V3& normal, const deduv::V3& forward, const StageLight& light, double shade);

}  // namespace sl
