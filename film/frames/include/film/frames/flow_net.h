#pragma once
// What both flow painters share about one flow at a time: how far its marks
// have moved and how visible it is, its links joined into one polyline, and
// its net of sampled links with the branches it spreads into.
#include <vector>

#include "film/frames/link_geometry.h"
#include "film/vector/geometry.h"

namespace sl {

struct Flow;
struct World;

// How far each link of the film has been revealed, indexed like the film's
// links: 1 whole, 0..1 drawn on so far, -1 hidden. The flows pass publishes
// it in this thread's render state while the rider painter runs.
struct FlowReveal {
  std::vector<double> entries;
};

struct FlowSegment {
  int link = -1;           // index in the film's links
  SampledRoute route;      // the link's sampled route at t
  std::vector<int> next;   // segments that continue this one
};

struct FlowNet {
  std::vector<FlowSegment> segments;
  double run = 0;          // length of the longest run from the first segment
  bool closed = false;
};

// The most segments a spreading flow's net grows to.
inline constexpr int kMaxFlowSegments = 64;

// Distance the marks have moved along the flow by t (negative after net
// backward travel; they keep moving 0.35 s after the stop while fading) and
// the flow's visibility 0..1 (0.35 s fades at the start and the stop). With
// heading: +1 while the reversals leave the marks going their first way,
// -1 while they go back.
void flowTravelAt(const World& film, const Flow& flow, double t, double& distance, double& visibility,
                  double* heading = nullptr);

// The flow's links joined into one polyline at t; closed when its first
// link leaves the layer its last link reaches. False under two points.
bool flowPathAt(const World& film, const Flow& flow, double t, std::vector<V2>& points, bool& closed);

// The flow's segments at t, with the links it spreads into when it is open
// and spreads, and the length of its longest run; net starts empty.
void flowNetAt(const World& film, const Flow& flow, double t, FlowNet& net);

// The flow's visibility at t; 0 for an index out of range.
double flowVisibilityAt(const World& film, int flow, double t);
// The link indices of the flow's net at t, appended to out.
void flowNetLinks(const World& film, int flow, double t, std::vector<int>& out);

// The point at distance s along a polyline and the direction of its segment
// in degrees: before the start the first point, past the end the last one.
// False under two points.
bool pointAtArcLength(const std::vector<V2>& points, double s, V2& point, double& direction);

// Publishes a reveal table in this thread's render state for its lifetime
// and puts back what was there on every way out.
class FlowRevealScope {
 public:
  explicit FlowRevealScope(const FlowReveal& reveal);
  ~FlowRevealScope();
  FlowRevealScope(const FlowRevealScope&) = delete;
  FlowRevealScope& operator=(const FlowRevealScope&) = delete;

 private:
  const FlowReveal* saved_;
};

}  // namespace sl
