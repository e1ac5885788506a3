#pragma once
// The scenery of a depth scene at a scene time: a sky, and for every layer
// an endless row of cut-out shapes sliding past at the speed its depth
// gives, standing shapes set on the ground beneath them and deduv strips
// filling each ground down to the frame's bottom. Pure functions of the
// World, the scene and the time: any render thread may call them at once.
#include <cstdint>
#include <vector>

#include "deduv/flat_frame.h"
#include "scene/world.h"

namespace deduv {

// One scenery item before it becomes a frame item.
struct DepthPlacement {
  int32_t layer = 0;  // place in the scene's layers
  int32_t item = 0;   // number in the layer's repeat (a strip's own number)
  int32_t shape = 0;  // which of the layer's shapes; 0 for a strip
  bool strip = false;
  double x = 0, y = 0;  // centre, screens (+y up), absolute
  double size = 0;      // longest side of the picture, screen widths
  double rotation = 0;  // degrees
  double depth = 0;
  std::array<double, 3> colour{1, 1, 1};
  int32_t id = 0;  // drawing order within one depth
};

// An item of an active depth scene, laid into the frame by (key, id).
struct DepthEntry {
  double key = 0;
  int32_t id = 0;
  FlatItem item;
};

// The deduv band under a ground layer: 400 units wide, its top edge waving
// around 144. Made once per process.
std::vector<ShapePolygon> makeWavyStrip();
const std::vector<ShapePolygon>& wavyStrip();

// Where every scenery item is at scene time t (seconds) for a frame of the
// given aspect; none when the scene's stop is not one of the World's.
std::vector<DepthPlacement> depthSceneLayout(const World& world, const DepthScene& scene, double t, double aspect);

// Appends the sky and the scenery's frame items to a scene's list.
void addDepthSceneItems(const World& world, const DepthScene& scene, double t, double aspect, bool deduvLook,
                        std::vector<DepthEntry>& list);

}  // namespace deduv
