#pragma once
// Drawing primitives shared by the paper generators. All of them wrap at the
// field's edges, so anything painted across an edge continues on the other side.

#include "field.h"
#include "noise.h"

namespace resgen {

// A fold line in a sheet: the surface bends along a (slightly curved) line.
// It is painted as a slope field (gx, gy) so that lighting gives one bright
// and one dark side, the way a side-lit photograph shows a crease.
struct Crease {
    float cx = 0, cy = 0;  // centre, texels
    float angle = 0;       // direction of the line, radians
    float halfLength = 0;  // texels; the crease fades out over its outer half
    float band = 0;        // how far from the line the bend reaches, texels
    float strength = 0;    // slope change across the line; the sign picks ridge or valley
    float soft = 1;        // width of the bend itself, texels (sharp crease ~1.5)
    float curve = 0;       // sideways bow at the ends, as a fraction of halfLength
};
void addCrease(Field& gx, Field& gy, const Crease& c);

// A crumple: within a round patch the sheet is bent along a line through the
// centre, so the two sides are facets tilted opposite ways; the tilt fades
// out towards the rim, (1 - (r/R)^2)^2. Painted as slopes, so overlapping
// patches build a mosaic of facets whose edges are straight crease lines.
struct FoldPatch {
    float cx = 0, cy = 0;
    float angle = 0;    // direction of the crease line, radians
    float radius = 0;   // texels
    float slope = 0;    // tilt of the facets; negative makes a ridge instead of a valley
    float soft = 1;     // rounding of the crease, texels
    float lineWidth = 0;  // when > 0, valleys darken and ridges brighten `lines` this close to the crease
};
void addFoldPatch(Field& gx, Field& gy, const FoldPatch& p, Field* lines = nullptr);

// A straight fold across the whole tile, horizontal or vertical (periodic by itself).
void addStraightFold(Field& gx, Field& gy, bool horizontal, float at, float band, float strength, float soft);

// A thin curly fibre, drawn as a random walk of splats.
struct Fibre {
    float x = 0, y = 0, angle = 0;
    float length = 0;   // texels
    float amount = 0;   // added per texel of length
    float curl = 0.05f; // random turn per step, radians
    float width = 1;    // texels; wider fibres are drawn as several parallel strands
};
void addFibre(Field& f, Rng& rng, const Fibre& fibre);

// A soft round speck (dirt, flecks of dyed fibre).
void addSpeck(Field& f, float x, float y, float radius, float amount);

// Slopes of a height field by central differences (wrapping).
void slopesOf(const Field& height, Field& gx, Field& gy);

// Lambert shading of a slope field under a light from direction (lx, ly, lz)
// (image axes: x right, y down, z towards the viewer).
Field shade(const Field& gx, const Field& gy, float lx, float ly, float lz);

}  // namespace resgen
