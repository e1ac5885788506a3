#pragma once
// Where the drawing tool of a hand-drawn film is at a time, whether it
// touches the page, whether it erases and which ink it carries; and the state
// of a layer's latest erase. Everything is worked out afresh from the film's
// draw steps on each call.
#include <cstdint>
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct DrawList;
struct DrawStep;
struct World;

struct HandPose {
  bool shown = false;
  bool drawing = false;  // the tool touches the page
  bool erasing = false;
  V2 tip;                // film units
  double hover = 0;      // height above the page, art units
  double lift = 1.0;     // 0 on the page, 1 gone
  RGBA ink{0, 0, 0, 1};
  std::int32_t layer = -1;
};

struct EraseState {
  bool active = false;
  double progress = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // film units
  std::string tool;
};

// list: the frame's list, whose layer boxes place written characters; may be null.
HandPose handPoseAt(const World& film, double t, const DrawList* list);
// The tool's tip for step with its progress at progressTime and layers
// placed at t; false when the step has no point.
bool stepTipAt(const World& film, const DrawStep& step, double progressTime, double t, const DrawList* list, V2& out);
// The latest erase of the layer started by t.
EraseState eraseAt(const World& film, int layer, double t);
// The colour the tool draws the step with.
RGBA stepInkColor(const World& film, const DrawStep& step);

}  // namespace sl
