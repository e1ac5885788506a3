// The component dispatcher and the frame code's view of a component's box.
#include <algorithm>

#include "film/document/components.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/draw_list.h"
#include "film/frames/frame_hooks.h"

namespace sl {

V2 componentBox(const std::string& component, const Json& dials) {
  V2 box;
  componentBox(component, dials, box.x, box.y);
  return box;
}

void drawComponent(const std::string& name, const Json& params, double t, const ComponentCanvas& canvas) {
  const ComponentInfo* info = findComponent(name);
  if (!info) return;
  // Films may set a dial to any number ("set" ramps it at render time);
  // painters loop and allocate by dials, so they see them in range only.
  Json held;
  const Json& p = componentParamsInRange(*info, params, held) ? params : held;
  ComponentCanvas c = canvas;
  c.opLimit = std::min({canvas.opLimit, canvas.list.ops.size() + kComponentOpLimit,
                        std::max(kMaxFrameOps, canvas.list.ops.size())});
  std::uint64_t lettered = 0;
  if (!c.lettered) c.lettered = &lettered;

  if (name == "fill-dots") drawFillDots(p, t, c);
  else if (name == "burst") drawBurst(p, t, c);
  else if (name == "motion-arrow") drawMotionArrow(p, t, c);
  else if (name == "clock") drawClock(p, t, c);
  else if (name == "heap") drawHeap(p, t, c);
  else if (name == "pop-word") drawPopWord(p, t, c);
  else if (name == "stream") drawStream(p, c);
  else if (name == "water") drawWater(p, c);
  else if (name == "chart") drawChart(p, t, c);
  else if (name == "counter") drawCounter(p, t, c);
  else if (name == "crowd") drawCrowd(p, t, c);
  else if (name == "diagram") drawDiagram(p, t, c);
  else if (name == "loop") drawLoop(p, t, c);
  else if (name == "myth-truth") drawMythTruth(p, t, c);
  else if (name == "gauge") drawGauge(p, t, c);
}

}  // namespace sl
