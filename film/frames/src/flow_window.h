#pragma once
// Where a flow can be seen: the frame's view as a box on the film, and the
// stretches of a polyline that pass through such a box, so that marks and
// riders are placed only where they can show.
#include <vector>

#include "film/frames/draw_list.h"
#include "film/frames/flow_riders.h"
#include "film/vector/geometry.h"

namespace sl {

// A range of distances along a polyline.
struct Stretch {
  double from = 0, to = 0;
};

// The box on the film that a width x height frame of the list shows, its
// four corners mapped back through the view.
FlowWindow frameWindow(const DrawList& list, int width, int height);

// The box grown by margin on every side and by share of its own width and
// height, for views that later passes zoom out or pan.
FlowWindow grownWindow(const FlowWindow& box, double margin, double share);

// The stretches of the polyline inside the box, in order and merged;
// distances holds the distance along the polyline at each point.
std::vector<Stretch> stretchesInWindow(const std::vector<V2>& points, const std::vector<double>& distances,
                                       const FlowWindow& box);

}  // namespace sl
