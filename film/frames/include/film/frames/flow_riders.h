#pragma once
// Flows drawn as riders: marks or drawings placed one by one in lanes along
// a flow's net, choosing branches, fitting the link's width, passing round a
// room and taking on the colour a pipe's contents change to; and the painter
// that draws them.
#include <cstdint>
#include <string>
#include <vector>

#include "film/vector/geometry.h"

namespace sl {

struct Flow;
struct PaintContext;
struct World;

struct FlowRider {
  V2 position;             // film units, the rider's centre
  double angle = 0;        // degrees
  double opacity = 1;      // before the flow's own
  double blend = 0;        // from role towards blendRole, 0..1
  std::string role;
  std::string blendRole;
  std::int32_t number = 0; // lane + 131 x slot
  int lane = 0;
};

// A box on the film riders are wanted in; riders far outside it are not placed.
struct FlowWindow {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The least slot pitch, whatever "spacing", "size" and "count" say.
inline constexpr double kMinRiderPitch = 1.0;
// Slots tried per flow at most, all lanes together.
inline constexpr long long kMaxFlowRiders = 20000;
// Branch choices one rider may make.
inline constexpr int kMaxRiderChoices = 40;

// Appends the flow's riders at t for the travelled distance, in lane order
// and within a lane in slot order. With a window only slots whose stretch of
// the net passes near it are placed. Reads the reveal table this thread's
// render state publishes (every link whole without one).
void flowRidersAt(const World& film, const Flow& flow, double t, double distance, std::vector<FlowRider>& out,
                  const FlowWindow* window = nullptr);

// Draws the flow's riders into the context's list: drawings through the
// parts painter, else mark shapes. opacity is the flow's; width and height
// the frame's pixels; outside a layout run riders off the view are skipped.
void drawFlowRiders(const PaintContext& context, const Flow& flow, double distance, double opacity, int layout,
                    int width, int height);

// The sine hash frac(sin(12.9898 x) x 43758.5453).
double flowHash(double x);

}  // namespace sl
