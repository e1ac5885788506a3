#pragma once
// Crumpled paper as a photograph shows it: a height field of creases that
// run, bend and branch (valleys and ridges at every scale, fine ones between
// the large), lit from the side with a soft highlight on the faces turned to
// the light and darkened hollows. The surface between creases is curved, so
// no patch of it is a flat facet of one grey.

#include <cstdint>

#include "field.h"

namespace resgen {

struct CrumpleRecipe {
    uint32_t seed = 1;
    int cells = 4;          // largest creases: lattice cells across the tile
    int octaves = 5;        // each further octave halves the crease spacing
    float gain = 0.8f;      // slope of each octave relative to the one before
    float warp = 0.5f;      // how far crease lines bend, in cells of the first octave
    float ridges = 0.5f;    // share of creases that stand up (the rest are valleys)
    float flatten = 0;      // 0 crushed .. 1 smoothed out again: the big shapes relax
    float undulation = 0;   // broad waves of a sheet that does not lie flat
    int creases = 0;        // long, nearly straight creases across the crumpling, per tile
    float creaseSlope = 0;  // their bend, in units of the crumpling's slope
};

// Slopes (height per texel) of the crumpled surface on a w x h tile,
// seamless; `cells` counts across the width. The crumpling's slopes have a
// root mean square of 1 (the long creases add to it): callers scale them.
void crumpleSlopes(int w, int h, const CrumpleRecipe& r, Field& gx, Field& gy);

// Side-lit shading of a slope field: key light from the upper left, a weaker
// fill from the upper right, a soft specular sheen, and shadowed hollows
// (cavity). Zero-mean-ish brightness, about unit contrast before the caller
// maps it to grey.
Field lightCrumple(const Field& gx, const Field& gy, float slopeRms, float sheen);

// Periodic gradient noise in about [-1, 1]: x, y in lattice units, the
// lattice wraps after (px, py) cells.
float gradientNoise(float x, float y, int px, int py, uint32_t seed);

}  // namespace resgen
