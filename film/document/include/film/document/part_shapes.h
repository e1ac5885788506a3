#pragma once
// The outlines of the machine parts a drawing names by numbers: a toothed
// gear and the lantern and crown wheels it meshes with.
#include <cstdint>

#include "film/vector/path.h"

namespace sl {

// The teeth a gear takes from a number: truncated, limited to 4..200; a
// number past the 32-bit range counts as below 4. Wheels: 3..60.
std::int32_t gearTeeth(double n);
std::int32_t wheelBars(double n);

// A closed gear of n teeth (4..200) around (cx, cy) with pitch radius r
// (at least 1): tips 0.34 of a step wide, rounded roots.
Path gearOutline(double cx, double cy, double r, std::int32_t n);

// lantern: the rims at the top and bottom of the wheel; crown: the rims and
// the drum between them. depth is the wheel's height, centred on cy.
Path lanternOutline(double cx, double cy, double r, double depth);
Path crownOutline(double cx, double cy, double r, double depth);

}  // namespace sl
