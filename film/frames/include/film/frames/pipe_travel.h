#pragma once
// Travel along links: a layer's "travel" joins the routes of the links it
// names into one path and is, at a time, somewhere along it, inside one of
// those links; pipes swell round a traveller wider than their bore and
// squeeze it.
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct Action;
struct World;

struct TravelSolve {
  bool ok = false;
  int link = -1;            // the link the traveller is in (index in the film's links)
  double inLink = 0;        // distance travelled inside it
  double linkLength = 0;    // its route's length
  double distance = 0;      // along the whole path
  double total = 0;         // the whole path's length
  double direction = 0;     // degrees, at the traveller's point
  V2 point;
  std::vector<int> links;   // the path's links in order
  std::vector<double> lengths;  // each one's route length
};

// The travel governing the layer at t: its latest "travel" along links,
// unless a later "move" to a point, "carry" by a layer or "drop" ended it.
const Action* currentTravelOf(const World& film, int layer, double t);

// The travel solved with link ends at tg and progress at tp: along a
// named flow at the flow's speed, else eased over "for" (2 s by default).
bool solveTravel(const World& film, const Action& travel, double tg, double tp, TravelSolve& out);

}  // namespace sl
