#pragma once
// Where the people of a "crowd" layer stand on the film and how deep the
// crowd reaches, for seating them on the 3D set.
#include <vector>

#include "film/document/json.h"
#include "film/vector/geometry.h"

namespace sl {

struct World;

// One person of a crowd.
struct CrowdSpot {
  double x = 0, y = 0;   // x and baseline y
  double depth = 0;      // 0 front to 1 back
  double height = 0;
};

// The crowd's people in its own box, from its dials, person I at index I
// (rows back to front). A person whose drawing the film and the library lack,
// or which is not rigged, has height 0.
std::vector<CrowdSpot> layoutCrowd(const World& film, const Json& dials, V2 box);

// The people in film coordinates at t; empty for a layer that is not a crowd.
std::vector<CrowdSpot> crowdLayout(const World& film, int layer, double t);

// (rows - 1) x 0.45 x box height x the layer's mean scale at 0; 0 for a bad
// index.
double crowdDepth(const World& film, int layer);

}  // namespace sl
