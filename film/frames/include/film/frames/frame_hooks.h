#pragma once
// What layer states take from the other parts of the film engine: carrying
// and walking figures, draw-on plans, link routes, grips, text measures and
// component boxes. Each is defined in a file of its own, so layer states
// need none of their headers.
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film/vector/geometry.h"

namespace sl {

struct World;

// A walking figure at a time: where it is and what its legs should do.
struct WalkState {
  double dx = 0, dy = 0;  // offset of the figure's centre from its "at"
  double vx = 0;          // film units a second while walking; the sign is the heading
  double distance = 0;    // walked so far, across walks (drives the stride)
  int gait = 0;           // 0 standing, 1 walking, 2 running or chasing
  std::string pose;       // "sit" or "kneel" while posed on something
  double poseStart = -1;  // start of the latest sit, kneel or stand
};

// True with the film point of the layer's centre when a carry or drop places
// it; carrier (when given) gets the carrying layer once a carry has landed,
// else -1.
bool carryPositionAt(const World& film, int layer, double t, V2& out, int* carrier);

// All zero for a layer that does not walk.
WalkState walkStateAt(const World& film, int layer, double t);

// Seconds the layer's draw-on plan takes; negative when it has none.
double drawPlanTotal(const World& film, int layer);

// A link's route on the film at t, in order; empty when it cannot be built.
std::vector<V2> linkRouteAt(const World& film, int link, double t);

// True with the layer-to-film transform of a prop held in a figure's hand at t.
bool gripTransformAt(const World& film, int layer, double t, Affine& out);

// Width of a text set in a lettering kind at a size, and the height of its
// block with a line gap of 0.55 (an empty text is one line high).
V2 measureTextBox(const World& film, const std::string& text, int font, double size, bool upper);

// Width and height of a component's own box: the catalogue's default box
// (600 x 400 for a name it lacks), then the dials' "w" and "h" numbers.
V2 componentBox(const std::string& component, const Json& dials);

}  // namespace sl

namespace sl {

// The layer holding this one at t (a figure's prop in its hand), -1 when none
// or when that is the layer itself.
int holderOf(const World& film, int layer, double t);

}  // namespace sl
